#include "document/reduced_decode.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

namespace imageio3 {
namespace {

// The size of the picture the codec holds, when it describes one.
std::optional<PictureSize> HeldSize(CodecImage& codec) {
    BITMAPINFO info{};
    if (!codec.GetBITMAPINFO(&info)) return std::nullopt;
    const auto& h = info.bmiHeader;
    if (h.biWidth <= 0 || h.biHeight == 0) return std::nullopt;
    return PictureSize{static_cast<uint32_t>(h.biWidth), static_cast<uint32_t>(std::abs(int64_t{h.biHeight}))};
}

FitCandidate GeometryOf(PictureSize picture, const ImageDesc& target, FitMode mode) {
    return FitGeometry(picture.width, picture.height, static_cast<uint32_t>(target.width),
                       static_cast<uint32_t>(target.height), mode);
}

// An intermediate raster with a side of 0 gets no pixels at all: the picture is
// decoded whole so such a delivery stays exactly what it is.
bool Hintable(const FitCandidate& needed) {
    return needed.width > 0 && needed.height > 0 && needed.width <= INT32_MAX && needed.height <= INT32_MAX;
}

}  // namespace

bool DecodeForResampling(CodecImage& codec, const char* path, const ImageDesc& target, FitMode mode,
                         std::optional<PictureSize>& reducedFrom) {
    reducedFrom.reset();
    // The delivery refuses such a target; nothing is gained by reducing for it.
    if (target.width <= 0 || target.height <= 0) return codec.DecodeImage(path) != 0;
    const std::optional<PictureSize> whole = codec.DecodeImageHeader(path) ? HeldSize(codec) : std::nullopt;
    const FitCandidate needed = whole ? GeometryOf(*whole, target, mode) : FitCandidate{};
    if (!Hintable(needed)) return codec.DecodeImage(path) != 0;

    codec.SetDecodeSizeHint(static_cast<int32_t>(needed.width), static_cast<int32_t>(needed.height));
    if (!codec.DecodeImage(path)) return false;
    const std::optional<PictureSize> decoded = HeldSize(codec);
    if (!decoded || *decoded == *whole) return true;
    // The resampler is to shrink the reduced picture into the whole picture's
    // intermediate raster, never enlarge it.
    if (decoded->width >= needed.width && decoded->height >= needed.height) {
        reducedFrom = whole;
        return true;
    }
    codec.SetDecodeSizeHint(0, 0);
    return codec.DecodeImage(path) != 0;
}

}  // namespace imageio3
