// libtiff's RGBA reader, one strip or row of tiles at a time, for the layouts no
// other route reads: its buffer holds a whole strip at 4 bytes a pixel. Colours
// are delivered unassociated (not premultiplied) so that the 24-bit rows show
// the picture's own colours.
#include <algorithm>
#include <vector>

#include "dib_output.h"
#include "tiff_rows.h"
#include "tiff_routes.h"

namespace imgcodec {
namespace {

// Owns what TIFFRGBAImageBegin sets up.
class RgbaImage {
public:
    explicit RgbaImage(TIFF* tiff) {
        char message[1024];
        begun_ = TIFFRGBAImageBegin(&image_, tiff, 0, message) == 1;
    }
    ~RgbaImage() {
        if (begun_) TIFFRGBAImageEnd(&image_);
    }
    RgbaImage(const RgbaImage&) = delete;
    RgbaImage& operator=(const RgbaImage&) = delete;
    // Begun, with a routine that can put the file's pixels.
    explicit operator bool() const { return begun_ && image_.put.any; }
    TIFFRGBAImage& get() { return image_; }

private:
    TIFFRGBAImage image_{};
    bool begun_ = false;
};

// libtiff premultiplies unassociated alpha. Declaring it associated makes libtiff
// pass the stored samples through; returns whether the stored colours are
// premultiplied, which is how libtiff reads every other kind of alpha.
bool KeepStoredSamples(TIFF* tiff) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || !kinds) return true;
    if (kinds[0] != EXTRASAMPLE_UNASSALPHA) return true;
    std::vector<uint16_t> associated(kinds, kinds + count);
    associated[0] = EXTRASAMPLE_ASSOCALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, associated.data());
    return false;
}

void PutBatch(const uint32_t* raster, uint32_t firstRow, uint32_t rows, bool alpha, bool unpremultiply,
              TiffRows& out) {
    std::vector<uint8_t> bgr(size_t{out.width()} * 3);
    std::vector<uint8_t> opacity(out.width());
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < out.width(); ++x) {
            const uint32_t pixel = raster[size_t{y} * out.width() + x];
            const uint32_t a = TIFFGetA(pixel);
            const uint32_t colours[3] = {TIFFGetB(pixel), TIFFGetG(pixel), TIFFGetR(pixel)};
            for (int c = 0; c < 3; ++c)
                bgr[size_t{x} * 3 + c] = unpremultiply ? Unpremultiply(colours[c], a) : static_cast<uint8_t>(colours[c]);
            opacity[x] = static_cast<uint8_t>(a);
        }
        out.Put(firstRow + y, 0, out.width(), bgr.data(), alpha ? opacity.data() : nullptr);
    }
}

// The first batch is read when the decode starts: a picture whose first batch
// cannot be read fails there. A later batch that cannot be read (a file cut
// short) leaves its rows black.
class RgbaRows final : public TiffDecode {
public:
    RgbaRows(TIFF* tiff, const TiffLayout& layout)
        : layout_(layout), premultiplied_(KeepStoredSamples(tiff)), image_(tiff) {}

    bool Start() {
        if (!image_) return false;
        // Rows as stored; TiffRows turns them, so that a batch needs no other rows.
        image_.get().req_orientation = image_.get().orientation;
        buffer_ = PixelBuffer::Allocate(size_t{layout_.width} * layout_.blockHeight * 4);
        return buffer_ && Read(0);
    }

    bool Produce(const TiffOutput& out) override {
        const bool alpha = image_.get().alpha != 0;
        TiffRows rows(out, alpha);
        if (!rows.Open()) return false;
        const uint32_t batch = layout_.blockHeight;
        for (uint32_t first = 0; first < layout_.height; first += batch) {
            const uint32_t count = std::min(batch, layout_.height - first);
            if (first == 0 || Read(first))
                PutBatch(Raster(), first, count, alpha, alpha && premultiplied_, rows);
            else
                rows.Clear(first, count);
            rows.Finish(first, count);
        }
        return true;
    }

private:
    uint32_t* Raster() const { return static_cast<uint32_t*>(static_cast<void*>(buffer_.data())); }

    bool Read(uint32_t first) {
        TIFFRGBAImage& rgba = image_.get();
        rgba.row_offset = static_cast<int>(first);
        rgba.col_offset = 0;
        const uint32_t count = std::min(layout_.blockHeight, layout_.height - first);
        return TIFFRGBAImageGet(&rgba, Raster(), layout_.width, count) != 0;
    }

    const TiffLayout& layout_;
    bool premultiplied_;
    RgbaImage image_;
    PixelBuffer buffer_;
};

}  // namespace

bool RgbaAccepts(TIFF* tiff, const TiffLayout&) {
    char message[1024];
    if (!TIFFRGBAImageOK(tiff, message)) return false;
    return static_cast<bool>(RgbaImage(tiff));
}

std::unique_ptr<TiffDecode> StartRgba(TIFF* tiff, const TiffLayout& layout, Input) {
    auto rows = std::make_unique<RgbaRows>(tiff, layout);
    if (!rows->Start()) return nullptr;
    return rows;
}

}  // namespace imgcodec
