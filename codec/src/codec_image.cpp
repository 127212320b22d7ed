// The codec object: holds one decoded picture and hands it out in DIB layout.
#include "imgcodec/codec_image.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dib_output.h"
#include "encoders.h"
#include "file_work.h"
#include "format_table.h"
#include "kept_file.h"
#include "platform/pending_file.h"

namespace imgcodec {
namespace {

std::string LowerExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    if (!dot || (slash && slash > dot)) return {};
    std::string extension = dot + 1;
    for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

const FormatEntry* ByExtension(const std::string& extension) {
    for (const auto& entry : Formats())
        for (const char* known : entry.extensions)
            if (known && extension == known) return &entry;
    return nullptr;
}

const FormatEntry* ByType(uint32_t type) {
    for (const auto& entry : Formats())
        if (entry.memoryType == type) return &entry;
    return nullptr;
}

// Content decides; the hint only chooses which signature is tried first.
const FormatEntry* Recognise(Input in, const FormatEntry* hint) {
    if (hint && hint->recognise(in)) return hint;
    for (const auto& entry : Formats())
        if (&entry != hint && entry.recognise(in)) return &entry;
    return nullptr;
}

const FormatEntry* RecogniseFile(Input in, const char* path) {
    return Recognise(in, ByExtension(LowerExtension(path)));
}

// A format that cannot reduce decodes the whole picture whatever `atLeast` says.
// Colours leave as the file stores them (gamma, ICC profiles and nclx primaries
// untouched): this is the one place where a colour profile would be applied.
bool Decode(const FormatEntry* format, Input in, std::optional<MinimumSize> atLeast, DecodedImage& out) {
    if (!format) return false;
    DecodedImage image;
    Tally(FileWork::Decode);
    try {
        const bool reduce = atLeast && format->decodeReduced;
        if (!(reduce ? format->decodeReduced(in, *atLeast, image) : format->decode(in, DecodeWhat::Image, image)))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    out = std::move(image);
    return true;
}

// A thumbnail larger than the picture it stands for (either way round) is none:
// a fit would deliver it in place of the picture. Its own header is held against
// its data as any picture's is, so one claiming more than it holds is never decoded.
bool NoLarger(const BITMAPINFOHEADER& thumbnail, const BITMAPINFOHEADER& picture) {
    const auto [thumbnailShort, thumbnailLong] =
        std::minmax({int64_t{thumbnail.biWidth}, std::abs(int64_t{thumbnail.biHeight})});
    const auto [pictureShort, pictureLong] = std::minmax({int64_t{picture.biWidth}, std::abs(int64_t{picture.biHeight})});
    return thumbnailShort <= pictureShort && thumbnailLong <= pictureLong;
}

class CodecImageImpl final : public CodecImage {
public:
    ~CodecImageImpl() override { Destroy(); }

    int DecodeImage(const char* path) override {
        const std::optional<MinimumSize> atLeast = std::exchange(sizeHint_, std::nullopt);
        Reset();
        if (!file_.Keep(path, RecogniseFile)) return 0;
        if (file_.format() && file_.format()->start) {
            pending_ = Pending{file_.mapping(), file_.format(), atLeast, nullptr};
            return Adopt(StartPending());
        }
        const bool decoded = Decode(file_.format(), file_.input(), atLeast, image_);
        // The pixels are the object's own now: the pages the decode read would stay
        // resident beside them.
        file_.Release();
        return Adopt(decoded);
    }

    int DecodeImage(const uint8_t* data, uint32_t size, uint32_t type) override {
        Reset();
        const Input in{data, data ? size : 0u};
        const FormatEntry* format = type == kTypeAuto ? Recognise(in, nullptr) : ByType(type);
        if (format && !format->recognise(in)) format = nullptr;
        return Adopt(Decode(format, in, std::nullopt, image_));
    }

    int DecodeThumbnail(const char* path) override {
        Reset();
        if (!file_.Keep(path, RecogniseFile) || !file_.format() || !file_.format()->decodeThumbnail) return 0;
        const BITMAPINFO* picture = file_.Header();
        if (!picture) return 0;
        DecodedImage thumbnail;
        try {
            if (!file_.format()->decodeThumbnail(file_.input(), thumbnail)) return 0;
        } catch (const std::bad_alloc&) {
            return 0;
        }
        if (!NoLarger(thumbnail.info.bmiHeader, picture->bmiHeader)) return 0;
        image_ = std::move(thumbnail);
        return Adopt(true);
    }

    int DecodeImageHeader(const char* path) override {
        Reset();
        if (!file_.Keep(path, RecogniseFile)) return 0;
        const BITMAPINFO* header = file_.Header();
        if (header) image_.info = *header;
        return Adopt(header != nullptr);
    }

    int DecodeExif(const char* path, JPGEXIFINFO* info) override {
        if (!path || !info) return 0;
        *info = JPGEXIFINFO{};
        if (!file_.Keep(path, RecogniseFile)) return 0;
        const FormatEntry* format = file_.format();
        if (!format || !format->readExif) return 0;
        try {
            return format->readExif(file_.input(), *info) ? 1 : 0;
        } catch (const std::bad_alloc&) {
            *info = JPGEXIFINFO{};
            return 0;
        }
    }

    int GetBITMAPINFO(BITMAPINFO* info) override {
        if (!info || !described_) return 0;
        *info = image_.info;
        return 1;
    }

    uint32_t GetImgBitsBufSize() override {
        return image_.bits || pending_ ? static_cast<uint32_t>(OutputStride(image_) * Height()) : 0;
    }

    int SetTopDownBottomUp(int bottomUp) override {
        const bool wanted = bottomUp != 0;
        if (wanted != bottomUp_ && image_.alpha) FlipAlpha();
        bottomUp_ = wanted;
        return 1;
    }

    int GetImgBitsBuffer(uint8_t* buffer) override {
        if (!buffer) return 0;
        const size_t stride = OutputStride(image_);
        const size_t height = Height();
        if (pending_) return FetchPending(RowTarget{buffer, stride, height, bottomUp_}) ? 1 : 0;
        if (!image_.bits) return 0;
        for (size_t row = 0; row < height; ++row) {
            const size_t from = bottomUp_ ? height - 1 - row : row;
            std::memcpy(buffer + row * stride, image_.bits.data() + from * stride, stride);
        }
        return 1;
    }

    int EncodeImage(const char* path, const BITMAPINFO* header, const uint8_t* bits) override {
        const auto source = SourceOf(header, bits, HeightOrder::Signed);
        if (!path || !source) return 0;
        const FormatEntry* format = ByExtension(LowerExtension(path));
        std::vector<uint8_t> bytes;
        if (!Encode(format, *source, makerValues_, bytes)) return 0;
        return platform::ReplaceFile(path, bytes) ? 1 : 0;
    }

    int EncodeImage(uint8_t** out, int32_t* outSize, uint32_t type, const BITMAPINFO* header,
                    const uint8_t* bits) override {
        auto source = SourceOf(header, bits, HeightOrder::Positive);
        if (!out || !outSize || !source) return 0;
        source->topDown = true;
        const FormatEntry* format = ByType(type);
        std::vector<uint8_t> bytes;
        if (!Encode(format, *source, std::nullopt, bytes)) return 0;
        if (bytes.size() > static_cast<size_t>(INT32_MAX)) return 0;
        encoded_ = std::move(bytes);
        *out = encoded_.data();
        *outSize = static_cast<int32_t>(encoded_.size());
        return 1;
    }

    int SetQukaExifFlag(int index, uint16_t value) override {
        if (index < 0 || index > 9) return 0;
        if (!makerValues_) makerValues_.emplace();
        (*makerValues_)[static_cast<size_t>(index)] = value;
        return 1;
    }

    int SetDecodeSizeHint(int32_t width, int32_t height) override {
        sizeHint_.reset();
        if (width == 0 && height == 0) return 1;
        if (width <= 0 || height <= 0) return 0;
        const auto [smaller, larger] = std::minmax(width, height);
        sizeHint_ = MinimumSize{static_cast<uint32_t>(larger), static_cast<uint32_t>(smaller)};
        return 1;
    }

    int SetAlphaPlaneWanted(int wanted) override {
        alphaWanted_ = wanted != 0;
        return 1;
    }

    void Destroy() override {
        Reset();
        file_.Release();
        sizeHint_.reset();
        alphaWanted_ = true;
        encoded_.clear();
        encoded_.shrink_to_fit();
        makerValues_.reset();
    }

private:
    // A picture whose decoder writes into the caller's rows keeps its file mapped
    // and its decode started until the pixels are fetched.
    struct Pending {
        std::shared_ptr<const platform::MappedFile> file;
        const FormatEntry* format;
        std::optional<MinimumSize> atLeast;
        std::unique_ptr<RowProducer> rows;  // used up by a fetch
    };

    bool StartPending() {
        DecodedImage header;
        Tally(FileWork::Decode);
        try {
            const MinimumSize* atLeast = pending_->atLeast ? &*pending_->atLeast : nullptr;
            pending_->rows = pending_->format->start(InputOf(*pending_->file), atLeast, header);
        } catch (const std::bad_alloc&) {
            pending_->rows.reset();
        }
        if (!pending_->rows) return false;
        image_.info = header.info;
        return true;
    }

    // A second fetch decodes again from the file. The alpha plane comes with the
    // rows, in their order.
    bool FetchPending(RowTarget rows) {
        image_.alpha = PixelBuffer{};
        alphaPlane = nullptr;
        if (!pending_->rows && !StartPending()) return false;
        rows.alpha = alphaWanted_ ? &image_.alpha : nullptr;
        bool produced = false;
        try {
            produced = std::exchange(pending_->rows, nullptr)->Produce(rows);
        } catch (const std::bad_alloc&) {
        }
        if (!produced) image_.alpha = PixelBuffer{};
        alphaPlane = image_.alpha ? image_.alpha.data() : nullptr;
        return produced;
    }

    int Adopt(bool ok) {
        described_ = ok;
        if (!ok) {
            image_ = DecodedImage{};
            pending_.reset();
        }
        alphaPlane = ok && image_.alpha ? image_.alpha.data() : nullptr;
        return ok ? 1 : 0;
    }

    void Reset() {
        pending_.reset();
        image_ = DecodedImage{};
        described_ = false;
        bottomUp_ = false;
        alphaPlane = nullptr;
    }

    size_t Height() const { return static_cast<size_t>(image_.info.bmiHeader.biHeight); }

    void FlipAlpha() {
        const size_t width = static_cast<size_t>(image_.info.bmiHeader.biWidth);
        uint8_t* plane = image_.alpha.data();
        for (size_t top = 0, bottom = Height(); top + 1 < bottom; ++top, --bottom)
            std::swap_ranges(plane + top * width, plane + (top + 1) * width, plane + (bottom - 1) * width);
    }

    // Signed: a negative biHeight gives the rows top row first; Positive: it is refused.
    enum class HeightOrder { Signed, Positive };

    // Rows are DIB rows unless biSizeImage says they lie elsewhere (a raster with
    // an even stride handed over as it is); a size that cannot hold the rows is
    // refused, so no encoder reads past the caller's buffer.
    static std::optional<EncodeSource> SourceOf(const BITMAPINFO* header, const uint8_t* bits, HeightOrder order) {
        if (!header || !bits) return std::nullopt;
        const auto& h = header->bmiHeader;
        const bool topDown = order == HeightOrder::Signed && h.biHeight < 0;
        const int64_t rows = topDown ? -int64_t{h.biHeight} : int64_t{h.biHeight};
        if (h.biBitCount != 24 || h.biWidth <= 0 || rows <= 0) return std::nullopt;
        const size_t dibSize = CheckedDibSize(h.biWidth, rows, 24);
        if (dibSize == 0) return std::nullopt;
        const auto height = static_cast<size_t>(rows);
        const size_t stride = h.biSizeImage == 0 || h.biSizeImage == dibSize ? dibSize / height : h.biSizeImage / height;
        if (h.biSizeImage % height != 0 || stride < static_cast<size_t>(h.biWidth) * 3) return std::nullopt;
        return EncodeSource{header, bits, stride, topDown};
    }

    bool Encode(const FormatEntry* format, const EncodeSource& source,
                const std::optional<std::array<uint16_t, 10>>& makerValues, std::vector<uint8_t>& bytes) {
        if (!format || !format->encode) return false;
        try {
            return format->encode(source, {jpegQuality, makerValues}, bytes);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    KeptFile file_;  // the file last read by path
    DecodedImage image_;
    std::optional<Pending> pending_;
    std::optional<MinimumSize> sizeHint_;  // for the next DecodeImage of a file only
    bool described_ = false;
    bool bottomUp_ = false;
    bool alphaWanted_ = true;
    std::optional<std::array<uint16_t, 10>> makerValues_;
    std::vector<uint8_t> encoded_;
};

}  // namespace
}  // namespace imgcodec

std::unique_ptr<CodecImage> CreateCodecImage(int type) {
    if (type != 0) return nullptr;
    return std::unique_ptr<CodecImage>(new (std::nothrow) imgcodec::CodecImageImpl);
}
