// WMF: the records walked and checked here, on every platform, before the
// platform's renderer (wmf_render.h) sees them, and cut at the play budget. A placeable metafile is sized
// from its bounding box and units per inch; a plain one from its extent at one
// logical unit per point.
//
// libwmf never returns from a device-independent bitmap whose header size is 0,
// so every bitmap header in the records is checked before libwmf sees the file.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "format_table.h"
#include "le_read.h"
#include "raster/dib_header.h"
#include "wmf_cost.h"
#include "wmf_render.h"

namespace imgcodec {
namespace {

constexpr int32_t kPixelsPerMeter = 3780;  // 96 dpi
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kLargestRecordField = 12;  // in the standard header, in 16-bit words

constexpr size_t kPlaceableHeaderBytes = 22;
constexpr size_t kMetaHeaderBytes = 18;
constexpr size_t kRecordHeaderBytes = 6;  // size in 16-bit words, function
constexpr uint16_t kEndOfFile = 0x0000;
constexpr std::array<uint8_t, 6> kEndRecord{3, 0, 0, 0, 0, 0};  // three words, function 0
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;

// Where a record's bitmap header starts. A blit without a source bitmap is told
// apart by its size: the fixed fields only, (function >> 8) + 3 words.
struct DibRecord {
    uint16_t function;
    uint32_t headerOffset;
    bool mayOmitBitmap;
};
constexpr std::array<DibRecord, 5> kDibRecords{{
    {0x0940, 22, true},   // DIBBITBLT
    {0x0B41, 26, true},   // DIBSTRETCHBLT
    {0x0F43, 28, false},  // STRETCHDIB
    {0x0D33, 24, false},  // SETDIBTODEV
    {0x0142, 10, false},  // DIBCREATEPATTERNBRUSH
}};

// The bitmap header and its colour table lie inside the record: libwmf sizes its
// colour table from the header before it reads a byte of it, and takes every
// header that is not a core header for an info header of at least 40 bytes.
bool DibHeaderSound(const uint8_t* record, uint64_t recordBytes, const DibRecord& kind) {
    if (kind.mayOmitBitmap && recordBytes == 2u * ((kind.function >> 8) + 3u)) return true;
    if (kind.headerOffset + 4u > recordBytes) return false;
    const std::span<const uint8_t> dib(record + kind.headerOffset,
                                       static_cast<size_t>(recordBytes - kind.headerOffset));
    imageio3::DibFields header;
    if (!imageio3::ReadDibFields(dib, header)) return false;
    if (header.headerSize != kCoreHeaderBytes && header.headerSize < kInfoHeaderBytes) return false;
    return header.headerSize + imageio3::ColourTableBytes(header) <= dib.size();
}

// Walks the records to the end record or the end of the data: nothing when a
// record cannot be played safely, else where the records to play end, before
// the first one past the play budget.
std::optional<size_t> RecordsToPlay(Input in) {
    size_t pos = (ReadLe32(in.data) == kPlaceableKey ? kPlaceableHeaderBytes : 0) + kMetaHeaderBytes;
    PlayCost cost;
    while (in.size - pos >= kRecordHeaderBytes) {
        const uint8_t* record = in.data + pos;
        const uint64_t bytes = 2 * static_cast<uint64_t>(ReadLe32(record));
        const uint16_t function = ReadLe16(record + 4);
        if (bytes < kRecordHeaderBytes || bytes > in.size - pos) return std::nullopt;
        if (function == kEndOfFile) return in.size;
        const auto kind = std::find_if(kDibRecords.begin(), kDibRecords.end(),
                                       [function](const DibRecord& r) { return r.function == function; });
        if (kind != kDibRecords.end() && !DibHeaderSound(record, bytes, *kind)) return std::nullopt;
        if (!cost.Add(function, record + kRecordHeaderBytes, static_cast<size_t>(bytes - kRecordHeaderBytes) / 2))
            return pos;
        pos += static_cast<size_t>(bytes);
    }
    return in.size;
}

// libwmf allocates a buffer of the header's largest record before it reads any
// record; no record can be longer than the file.
bool LargestRecordFits(Input in) {
    const size_t header = ReadLe32(in.data) == kPlaceableKey ? kPlaceableHeaderBytes : 0;
    const uint64_t largest = uint64_t{ReadLe32(in.data + header + kLargestRecordField)} * 2;
    return largest <= in.size - header;
}

}  // namespace

bool RecogniseWmf(Input in) {
    if (!in.data || in.size < 18) return false;
    if (ReadLe32(in.data) == kPlaceableKey) return in.size >= kPlaceableHeaderBytes + kMetaHeaderBytes;
    const uint16_t type = ReadLe16(in.data);
    const uint16_t headerWords = ReadLe16(in.data + 2);
    const uint16_t version = ReadLe16(in.data + 4);
    return (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

bool DecodeWmf(Input in, DecodeWhat what, DecodedImage& out) {
    if (!RecogniseWmf(in) || !LargestRecordFits(in)) return false;
    const std::optional<size_t> end = RecordsToPlay(in);
    if (!end) return false;
    // Records past the budget are cut off behind an end record of their own.
    std::vector<uint8_t> cut;
    if (*end < in.size) {
        cut.assign(in.data, in.data + *end);
        cut.insert(cut.end(), kEndRecord.begin(), kEndRecord.end());
    }
    if (!RenderMetafile(cut.empty() ? in : Input{cut.data(), cut.size()}, what, out)) return false;
    out.info.bmiHeader.biXPelsPerMeter = kPixelsPerMeter;
    out.info.bmiHeader.biYPelsPerMeter = kPixelsPerMeter;
    return true;
}

}  // namespace imgcodec
