#include "dib_decoder.h"

#include <utility>

#include "dib_output.h"
#include "dib_profile.h"
#include "format_table.h"
#include "png_decoder.h"

namespace imgcodec {
namespace {

// BI_JPEG and BI_PNG bitmaps hold a whole JPEG or PNG stream as their pixels,
// delivered as 24-bit BGR; only the JPEG stream decodes into the caller's rows.
bool BeginEmbedded(const DibHeader& header, std::span<const uint8_t> pixels, DecodedImage& out,
                   std::unique_ptr<RowProducer>* rows) {
    const size_t length = header.imageSize && header.imageSize <= pixels.size() ? header.imageSize : pixels.size();
    const Input stream{pixels.data(), length};
    const bool jpeg = header.coding == DibCoding::Jpeg;
    const bool begun = jpeg ? RecogniseJpeg(stream) && (rows ? (*rows = StartJpeg(stream, nullptr, out)) != nullptr
                                                             : DecodeJpeg(stream, DecodeWhat::Header, out))
                            : BeginPngStream(stream, out, rows);
    if (!begun) return false;
    out.info.bmiHeader.biXPelsPerMeter = header.xPelsPerMeter;
    out.info.bmiHeader.biYPelsPerMeter = header.yPelsPerMeter;
    return true;
}

}  // namespace

bool BeginDib(std::span<const uint8_t> dib, const DibHeader& header, std::optional<size_t> pixelOffset,
              DibTarget target, std::optional<DibMask> mask, const platform::MappedFile* file, DecodedImage& out,
              std::unique_ptr<RowProducer>* rows) {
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
        return BeginEmbedded(header, pixels, out, rows);
    // A profile's colours are converted in 24-bit rows, whatever the stored depth.
    DibFinish finish{target, IccTransform(EmbeddedDibProfile(dib, header), IccSource::Rgb), mask};
    if (finish.profile) finish.target = DibTarget::Bgr24;
    return BeginDibPixels(header, pixels, file, std::move(finish), out, rows);
}

bool DecodeDib(std::span<const uint8_t> dib, const DibHeader& header, std::optional<size_t> pixelOffset,
               DecodeWhat what, DibTarget target, DecodedImage& out) {
    std::unique_ptr<RowProducer> rows;
    const bool whole = what == DecodeWhat::Image;
    if (!BeginDib(dib, header, pixelOffset, target, std::nullopt, nullptr, out, whole ? &rows : nullptr)) return false;
    return !whole || ProduceWhole(*rows, out);
}

}  // namespace imgcodec
