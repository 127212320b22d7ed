// ICO and CUR files: a directory of pictures, each a PNG stream or a DIB whose
// header counts the rows twice: the colour (XOR) rows, then a 1-bit AND mask.
#include <algorithm>
#include <span>
#include <utility>
#include <vector>

#include "dib_decoder.h"
#include "format_table.h"
#include "le_read.h"
#include "png_decoder.h"
#include "raster/packed_rows.h"

namespace imgcodec {
namespace {

constexpr size_t kDirectoryHeader = 6;
constexpr size_t kEntrySize = 16;
constexpr uint16_t kIcon = 1;
constexpr uint16_t kCursor = 2;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct IconEntry {
    uint32_t area = 0;   // from the directory; a size byte of 0 means 256
    uint32_t depth = 0;  // bits per pixel, from the directory or the entry's own header
    std::span<const uint8_t> data;
};

bool IsPng(std::span<const uint8_t> data) {
    return data.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), data.begin());
}

uint32_t EmbeddedDepth(std::span<const uint8_t> data) {
    if (IsPng(data)) return 32;
    DibHeader header;
    return ReadDibHeader(data, header) ? header.bitCount : 0;
}

uint16_t EntryCount(Input in) {
    if (in.size < kDirectoryHeader || ReadLe16(in.data) != 0) return 0;
    const uint16_t type = ReadLe16(in.data + 2);
    if (type != kIcon && type != kCursor) return 0;
    return ReadLe16(in.data + 4);
}

// Entries whose data starts inside the file, after the directory. Their data is taken to run to the
// file's end: writers get the stored length wrong, and the entry's own header
// says how much it needs.
std::vector<IconEntry> ReadDirectory(Input in) {
    std::vector<IconEntry> entries;
    const uint16_t count = EntryCount(in);
    if (count == 0) return entries;
    const bool cursor = ReadLe16(in.data + 2) == kCursor;
    const size_t directoryEnd = kDirectoryHeader + count * kEntrySize;
    for (size_t i = 0; i < count && kDirectoryHeader + (i + 1) * kEntrySize <= in.size; ++i) {
        const uint8_t* e = in.data + kDirectoryHeader + i * kEntrySize;
        const uint32_t width = e[0] ? e[0] : 256;
        const uint32_t height = e[1] ? e[1] : 256;
        const uint32_t offset = ReadLe32(e + 12);
        if (offset < directoryEnd || offset >= in.size) continue;
        IconEntry entry;
        entry.area = width * height;
        entry.data = {in.data + offset, in.size - offset};
        // A cursor keeps its hot spot where an icon keeps its depth.
        entry.depth = cursor ? 0 : ReadLe16(e + 6);
        if (entry.depth == 0) entry.depth = EmbeddedDepth(entry.data);
        entries.push_back(entry);
    }
    return entries;
}

DibMask FindMask(std::span<const uint8_t> data, uint64_t maskOffset, const DibHeader& header) {
    DibMask mask;
    mask.stride = static_cast<size_t>(DibStride(header.width, 1));
    const uint64_t length = static_cast<uint64_t>(mask.stride) * static_cast<uint64_t>(header.height);
    if (maskOffset + length <= data.size()) mask.bits = data.subspan(static_cast<size_t>(maskOffset), static_cast<size_t>(length));
    return mask;
}

bool MasksAnything(const DibMask& mask, size_t width, size_t height) {
    if (mask.bits.empty()) return false;
    bool masked = false;
    for (size_t row = 0; row < height && !masked; ++row)
        mask.ForEachBit(row, width, [&masked](int64_t, unsigned bit) { masked = masked || bit != 0; });
    return masked;
}

// The mask gives the alpha unless 32-bit pixels carry their own; with a mask the
// picture is delivered as 24-bit BGR, the only depth an alpha plane goes with.
bool BeginIconDib(std::span<const uint8_t> data, DecodedImage& out, std::unique_ptr<RowProducer>* rows) {
    DibHeader header;
    if (!ReadDibHeader(data, header) || header.coding == DibCoding::Jpeg || header.coding == DibCoding::Png)
        return false;
    header.height /= 2;
    if (CheckedDibSize(header.width, header.height, header.bitCount) == 0) return false;
    // In an icon the fourth byte of a 32-bit pixel is alpha even without masks.
    if (header.bitCount == 32 && header.coding == DibCoding::Rgb) header.masks.alpha = 0xFF000000;
    const uint64_t pixelOffset = header.tableOffset + imageio3::ColourTableBytes(header);
    if (pixelOffset >= data.size()) return false;
    const uint64_t colourBytes = static_cast<uint64_t>(DibStride(header.width, header.bitCount)) * header.height;
    const DibMask mask = FindMask(data, pixelOffset + colourBytes, header);
    const bool masked = MasksAnything(mask, static_cast<size_t>(header.width), static_cast<size_t>(header.height));
    return BeginDib(data, header, static_cast<size_t>(pixelOffset), masked ? DibTarget::Bgr24 : DibTarget::Native,
                    masked ? std::optional<DibMask>(mask) : std::nullopt, nullptr, out, rows);
}

bool BeginEntry(const IconEntry& entry, DecodedImage& out, std::unique_ptr<RowProducer>* rows) {
    if (IsPng(entry.data)) return BeginPngStream({entry.data.data(), entry.data.size()}, out, rows);
    return BeginIconDib(entry.data, out, rows);
}

}  // namespace

// Reserved 0, type icon or cursor, and an entry whose data starts inside the file.
bool RecogniseIco(Input in) { return in.data && !ReadDirectory(in).empty(); }

// The largest entry, then the deepest, then the first; an entry whose header
// does not read gives way to the next. The chosen entry's pixels either decode
// or the file fails: another entry would not be the picture the header read
// described.
bool BeginIco(Input in, DecodedImage& out, std::unique_ptr<RowProducer>* rows) {
    if (!in.data) return false;
    std::vector<IconEntry> entries = ReadDirectory(in);
    std::stable_sort(entries.begin(), entries.end(), [](const IconEntry& a, const IconEntry& b) {
        return a.area != b.area ? a.area > b.area : a.depth > b.depth;
    });
    for (const auto& entry : entries) {
        DecodedImage header;
        if (!BeginEntry(entry, header, nullptr)) continue;
        if (!rows) {
            out = std::move(header);
            return true;
        }
        return BeginEntry(entry, out, rows);
    }
    return false;
}

}  // namespace imgcodec
