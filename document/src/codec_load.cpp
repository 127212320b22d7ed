#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "document/codec_paths.h"
#include "raster/image_desc.h"
#include "document/loaders.h"
#include "document/reduced_decode.h"
#include "imageio3/messages.h"

namespace imageio3 {
namespace {

// The placement of the resampling delivery modes, by the thumbnail mode they pass.
std::optional<FitMode> ResamplingOf(uint32_t thumbnailMode) {
    constexpr std::array<std::optional<FitMode>, kDeliveryModeCount> kModes = {
        std::nullopt, FitMode::Fit, FitMode::Fill, std::nullopt, FitMode::Fit, FitMode::Fill};
    return thumbnailMode < kModes.size() ? kModes[thumbnailMode] : std::nullopt;
}

// True when the decoded thumbnail is smaller than the target in either
// orientation. A thumbnail whose header cannot be read stays.
bool ThumbnailTooSmall(CodecImage& codec, const ImageDesc& target) {
    const auto buffer = platform::PageBuffer::Allocate(sizeof(BITMAPINFO));
    if (!buffer) return false;
    auto* info = reinterpret_cast<BITMAPINFO*>(buffer.data());
    if (!codec.GetBITMAPINFO(info)) return false;
    // Target sides compare unsigned, so a negative one asks for the full picture.
    const auto [thumbMin, thumbMax] =
        std::minmax({int64_t{info->bmiHeader.biWidth}, std::abs(int64_t{info->bmiHeader.biHeight})});
    const auto [targetMin, targetMax] = std::minmax({target.width, target.height});
    return thumbMax < int64_t{static_cast<uint32_t>(targetMax)} ||
           thumbMin < int64_t{static_cast<uint32_t>(targetMin)};
}

// The kinds whose decoder can reduce a picture while decoding it; the others are
// spared the header read that asking takes.
bool Reduces(FileKind kind) {
    constexpr std::array kReducing = {FileKind::Jpeg, FileKind::Webp};
    return std::find(kReducing.begin(), kReducing.end(), kind) != kReducing.end();
}

// Leaves in `codec` the picture to load: for a resampled delivery the embedded
// thumbnail, unless it is missing or smaller than the target, else the whole
// picture, which a fit or fill lets the codec reduce.
bool Decode(CodecImage& codec, FileKind kind, const char* path, const LoadOptions& options,
            std::optional<PictureSize>& reducedFrom) {
    if (options.thumbnailMode == 0) return codec.DecodeImage(path) != 0;
    const auto resampling = options.fitTarget ? ResamplingOf(options.thumbnailMode) : std::nullopt;
    if (codec.DecodeThumbnail(path) && !(resampling && ThumbnailTooSmall(codec, *options.fitTarget))) return true;
    if (resampling && Reduces(kind))
        return DecodeForResampling(codec, path, *options.fitTarget, *resampling, reducedFrom);
    return codec.DecodeImage(path) != 0;
}

// The decoded picture, described by `info`, into the document raster.
int32_t Store(ImageDocument& document, FileKind kind, const LoadOptions& options, const BITMAPINFO* info,
              uint32_t reportedBytes, std::unique_ptr<CodecImage> codec) {
    const int64_t bytesPerPixel = options.keepAlpha ? KeptBytesPerPixel(info->bmiHeader) : 3;
    const auto size = CheckClaimedSize(info->bmiHeader, bytesPerPixel);
    if (!size) {
        // Such a header opens with the FAIL picture's size, which a resampled
        // delivery then shows, as it does for a header it cannot read.
        if (options.thumbnailMode != 0) return MakeFailPicture(document);
        document.ReleaseRaster();
        return 0;
    }
    if (!options.keepAlpha) return StoreExpanded(document, kind, *info, *size, reportedBytes, std::move(codec));
    // Never smaller than the rows the header describes, whatever the codec reports,
    // so the row copies stay inside it.
    const auto pixels = platform::PageBuffer::Allocate(
        static_cast<size_t>(std::max<int64_t>(reportedBytes, size->dibBytes)));
    if (!pixels) return 0;
    codec->SetTopDownBottomUp(1);
    if (!codec->GetImgBitsBuffer(pixels.data())) {
        platform::ShowMessage(messages::kCannotOpen);
        return 0;
    }

    return StoreKeepingDepth(document, CodecPixels{*info, pixels.data(), *size}, std::move(codec));
}

}  // namespace

int32_t LoadCodec(ImageDocument& document, FileKind kind, const LoadOptions& options) {
    std::unique_ptr<CodecImage> codec = document.TakeCodec();
    std::optional<PictureSize> reducedFrom;
    if (!codec || !Decode(*codec, kind, document.path().c_str(), options, reducedFrom)) return 0;

    const uint32_t reportedBytes = codec->GetImgBitsBufSize();
    const auto header = platform::PageBuffer::Allocate(sizeof(BITMAPINFO));
    if (!header) {
        platform::ShowMessage(messages::kNoInfoMemory);
        return 0;
    }
    auto* info = reinterpret_cast<BITMAPINFO*>(header.data());
    if (!codec->GetBITMAPINFO(info)) {
        if (options.thumbnailMode != 0) return MakeFailPicture(document);
        platform::ShowMessage(messages::kCannotOpen);
        return 0;
    }

    const int32_t stored = Store(document, kind, options, info, reportedBytes, std::move(codec));
    if (stored && reducedFrom) document.PlaceAs(*reducedFrom);
    return stored;
}

}  // namespace imageio3
