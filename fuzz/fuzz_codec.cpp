// One codec format through every way a host reaches it: the header read from a
// file, the in-memory decode with the follow-up calls, a JPEG or WebP file decoded
// reduced for a host that scales it down, the thumbnail and EXIF reads, and the
// module's own DecodeFromMemory.
// Built once per format: IMAGEIO3_FUZZ_TYPE is the in-memory type code (0
// recognises by content), IMAGEIO3_FUZZ_FILE the scratch file name, whose
// extension is the hint a path gives.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "component/image_io.h"
#include "fuzz_target.h"
#include "harness.h"

namespace {

constexpr uint32_t kType = IMAGEIO3_FUZZ_TYPE;

std::unique_ptr<CodecImage> MakeCodec() {
    auto codec = CreateCodecImage(0);
    if (!codec) fuzz::Fail("no codec object");
    return codec;
}

std::optional<BITMAPINFOHEADER> ReadHeaderFromFile(const std::string& path) {
    auto codec = MakeCodec();
    if (!codec->DecodeImageHeader(path.c_str())) return std::nullopt;
    BITMAPINFO info{};
    if (!codec->GetBITMAPINFO(&info)) fuzz::Fail("GetBITMAPINFO fails after a successful header read");
    return info.bmiHeader;
}

// The module gives the host the header's size, then delivers the decoded pixels
// into a raster of that size.
void DecodeInMemory(const uint8_t* data, size_t size, const std::optional<BITMAPINFOHEADER>& header) {
    auto codec = MakeCodec();
    if (!codec->DecodeImage(data, static_cast<uint32_t>(size), kType)) return;
    BITMAPINFO info{};
    if (header && codec->GetBITMAPINFO(&info) &&
        (info.bmiHeader.biWidth != header->biWidth ||
         std::abs(info.bmiHeader.biHeight) != std::abs(header->biHeight) ||
         info.bmiHeader.biBitCount != header->biBitCount))
        fuzz::Fail("the header read and the decode describe different pictures");
    fuzz::DriveDecoded(*codec);
}

// Only JPEG and WebP honour the size hint; `divisor` (1 to 8) sets how far each side shrinks.
void DecodeReducedFromFile(const std::string& path, const BITMAPINFOHEADER& header, int32_t divisor) {
    auto codec = MakeCodec();
    const int32_t width = std::max(1, header.biWidth / divisor);
    const int32_t height = std::max(1, std::abs(header.biHeight) / divisor);
    if (!codec->SetDecodeSizeHint(width, height)) fuzz::Fail("SetDecodeSizeHint refuses a picture's own size");
    if (!codec->DecodeImage(path.c_str())) return;
    BITMAPINFO info{};
    if (codec->GetBITMAPINFO(&info) && (info.bmiHeader.biWidth > header.biWidth ||
                                        std::abs(info.bmiHeader.biHeight) > std::abs(header.biHeight)))
        fuzz::Fail("a reduced decode larger than the picture");
    fuzz::DriveDecoded(*codec);
}

void ReadThumbnailAndExif(const std::string& path) {
    auto codec = MakeCodec();
    JPGEXIFINFO info{};
    codec->DecodeExif(path.c_str(), &info);
    if (codec->DecodeThumbnail(path.c_str())) fuzz::DriveDecoded(*codec);
}

void DecodeThroughModule(const uint8_t* data, size_t size) {
    using namespace imageio3;
    ImageIO io(nullptr, Services::Default());
    ImageDesc* result = nullptr;
    if (!CallSlot<DecodeFromMemoryFn>(&io, kSlotDecodeFromMemory, data, static_cast<uint32_t>(size), kType,
                                      &result))
        return;
    if (!result || !result->bits || result->height <= 0 || result->width <= 0)
        fuzz::Fail("DecodeFromMemory succeeds without a raster");
    if (result->stride < int64_t{result->width} * 3) fuzz::Fail("DecodeFromMemory rows shorter than their pixels");
    fuzz::Touch(result->bits, static_cast<size_t>(result->stride) * static_cast<size_t>(result->height));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    fuzz::PageBalance balance;
    const std::string path = fuzz::WriteScratchFile(IMAGEIO3_FUZZ_FILE, data, size);
    const auto header = ReadHeaderFromFile(path);
    // As a host does: no pixels for a picture it could not hold.
    if (header && fuzz::DibBytes(*header) > fuzz::kLargestHostBuffer) return 0;
    DecodeInMemory(data, size, header);
    const bool jpeg = size > 2 && data[0] == 0xFF && data[1] == 0xD8;
    const bool webp = size > 12 && std::equal(data, data + 4, "RIFF");
    if (header && (jpeg || webp)) DecodeReducedFromFile(path, *header, 1 + data[size - 1] % 8);
    ReadThumbnailAndExif(path);
    DecodeThroughModule(data, size);
    return 0;
}
