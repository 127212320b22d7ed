#include "dib_decoder.h"

#include "dib_output.h"
#include "dib_profile.h"
#include "format_table.h"
#include "icc_colour.h"
#include "png_decoder.h"

namespace imgcodec {
namespace {

// BI_JPEG and BI_PNG bitmaps hold a whole JPEG or PNG stream as their pixels.
bool DecodeEmbedded(const DibHeader& header, std::span<const uint8_t> pixels, DecodeWhat what, DibTarget target,
                    DecodedImage& out) {
    const size_t length = header.imageSize && header.imageSize <= pixels.size() ? header.imageSize : pixels.size();
    const Input stream{pixels.data(), length};
    const bool decoded = header.coding == DibCoding::Png ? DecodePngStream(stream, what, PngDepth::Bgr24, out)
                                                         : RecogniseJpeg(stream) && DecodeJpeg(stream, what, out);
    if (!decoded) return false;
    out.info.bmiHeader.biXPelsPerMeter = header.xPelsPerMeter;
    out.info.bmiHeader.biYPelsPerMeter = header.yPelsPerMeter;
    return target == DibTarget::Native || what == DecodeWhat::Header || ExpandIndexedToBgr(out);
}

}  // namespace

bool DecodeDib(std::span<const uint8_t> dib, const DibHeader& header, std::optional<size_t> pixelOffset,
               DecodeWhat what, DibTarget target, DecodedImage& out) {
    const uint64_t tableEnd = header.tableOffset + imageio3::ColourTableBytes(header);
    // Core headers carry no colour count: their table ends where the pixels start.
    const bool countedTable = header.entrySize == 4 || !pixelOffset;
    if (countedTable && tableEnd > dib.size()) return false;
    uint64_t available = header.declaredColours;
    size_t start = static_cast<size_t>(tableEnd);
    if (pixelOffset) {
        if (*pixelOffset < header.tableOffset || *pixelOffset >= dib.size()) return false;
        available = (*pixelOffset - header.tableOffset) / header.entrySize;
        start = *pixelOffset;
    }
    out = DecodedImage{};
    ReadColourTable(dib, header, available, out.info);
    const auto pixels = dib.subspan(start);
    if (header.coding == DibCoding::Jpeg || header.coding == DibCoding::Png)
        return DecodeEmbedded(header, pixels, what, target, out);
    // A profile's colours are converted in 24-bit rows, whatever the stored depth.
    const IccTransform profile(EmbeddedDibProfile(dib, header), IccSource::Rgb);
    if (!DecodeDibPixels(header, pixels, what, profile ? DibTarget::Bgr24 : target, out)) return false;
    profile.ConvertRows(out);
    return true;
}

}  // namespace imgcodec
