/*
 * Locates the EXIF block in a JPEG, or accepts one that another container holds, and looks up the
 * thumbnail range and the resolution in its TIFF directories. FindExifSegment and ExifSegmentOf
 * return views into the caller's bytes, which must outlive the segment. The two lookups each open
 * an IfdReader on the TIFF part, pick a directory and read its entries. Offsets inside the block
 * count from the TIFF header, and integers are read through U16 and U32, which give nullopt past
 * the end.
 */
#include "exif_segment.h"

#include <cstdint>
#include <cstring>

namespace imgcodec {
namespace {

constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
// Tag (2 bytes), type (2), component count (4), and the value or its offset (4).
constexpr size_t kIfdEntrySize = 12;

enum : uint16_t {
    kTypeShort = 3,
    kTypeLong = 4,
    kTypeRational = 5,
    kTypeSignedLong = 9,
    kTagXResolution = 0x011A,
    kTagYResolution = 0x011B,
    kTagResolutionUnit = 0x0128,
    kTagThumbnailOffset = 0x0201,
    kTagThumbnailLength = 0x0202,
};

// Taking one of these for a segment would read the next two bytes as a length and jump to a wrong
// place.
bool HasNoLength(uint8_t marker) {
    // Stuffed zero, TEM, RST0-RST7 and SOI stand alone.
    return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

struct IfdEntry {
    size_t at;  // start of the 12-byte entry
    uint16_t type;
    uint32_t count;
};

// Reads the IFDs of the TIFF structure in an EXIF block.
class IfdReader {
public:
    // The reader is built before the check for 42, because that number can only be read once the
    // byte order is known.
    static std::optional<IfdReader> Open(Input tiff) {
        if (tiff.size < 8) return std::nullopt;
        const bool little = tiff.data[0] == 'I' && tiff.data[1] == 'I';
        const bool big = tiff.data[0] == 'M' && tiff.data[1] == 'M';
        if (!little && !big) return std::nullopt;
        IfdReader reader(tiff, big);
        if (reader.U16(2) != 42) return std::nullopt;
        return reader;
    }

    std::optional<uint32_t> FirstIfd() const { return U32(4); }

    std::optional<uint32_t> NextIfd(uint32_t ifd) const {
        const auto count = U16(ifd);
        if (!count) return std::nullopt;
        // The link to the next IFD follows the 2-byte count and the entries: an IFD at 8 with 3
        // entries has it at 8 + 2 + 36 = 46. A link of 0 ends the chain.
        const auto next = U32(static_cast<size_t>(ifd) + 2 + kIfdEntrySize * *count);
        if (!next || *next == 0) return std::nullopt;
        return next;
    }

    // Walks the entries in stored order without relying on them being sorted; of duplicate tags
    // the first wins.
    std::optional<IfdEntry> Find(uint32_t ifd, uint16_t tag) const {
        const auto count = U16(ifd);
        if (!count) return std::nullopt;
        for (size_t i = 0; i < *count; ++i) {
            const size_t at = static_cast<size_t>(ifd) + 2 + kIfdEntrySize * i;
            const auto entryTag = U16(at);
            const auto type = U16(at + 2);
            const auto components = U32(at + 4);
            // Reading the value field as well proves that the whole entry lies in the input. A
            // count that claims more entries than there are ends the search at the first one cut
            // off.
            if (!entryTag || !type || !components || !U32(at + 8)) return std::nullopt;
            if (*entryTag == tag) return IfdEntry{at, *type, *components};
        }
        return std::nullopt;
    }

    std::optional<uint32_t> Unsigned(const IfdEntry& entry) const {
        if (entry.count == 0) return std::nullopt;
        // A SHORT fills the first two bytes of the value field in either byte order. Read as 32
        // bits, a big-endian 2 would come out as 131072.
        if (entry.type == kTypeShort) return U16(entry.at + 8);
        if (entry.type == kTypeLong) return U32(entry.at + 8);
        return std::nullopt;
    }

    // A RATIONAL, or the whole number some writers store instead.
    std::optional<double> Number(const IfdEntry& entry) const {
        if (const auto whole = Unsigned(entry)) return static_cast<double>(*whole);
        if (entry.type == kTypeSignedLong && entry.count != 0)
            if (const auto value = U32(entry.at + 8)) return static_cast<double>(static_cast<int32_t>(*value));
        if (entry.type != kTypeRational || entry.count == 0) return std::nullopt;
        // A RATIONAL takes 8 bytes and does not fit the value field, which therefore holds the
        // offset of the numerator, with the denominator 4 bytes later. 300 over 1 gives 300.0; a
        // zero denominator gives nullopt.
        const auto offset = U32(entry.at + 8);
        if (!offset) return std::nullopt;
        const auto numerator = U32(*offset);
        const auto denominator = U32(static_cast<size_t>(*offset) + 4);
        if (!numerator || !denominator || *denominator == 0) return std::nullopt;
        return static_cast<double>(*numerator) / *denominator;
    }

private:
    IfdReader(Input tiff, bool bigEndian) : tiff_(tiff), bigEndian_(bigEndian) {}

    std::optional<uint16_t> U16(size_t at) const {
        // Comparing the bytes left, not `at + 2` with the size, keeps a huge offset from wrapping
        // around.
        if (at > tiff_.size || tiff_.size - at < 2) return std::nullopt;
        const uint8_t* p = tiff_.data + at;
        return static_cast<uint16_t>(bigEndian_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    }

    std::optional<uint32_t> U32(size_t at) const {
        const auto first = U16(at);
        const auto second = U16(at + 2);
        if (!first || !second) return std::nullopt;
        // The bytes 01 02 03 04 give 0x01020304 big-endian and 0x04030201 little-endian.
        return bigEndian_ ? (uint32_t{*first} << 16) | *second : (uint32_t{*second} << 16) | *first;
    }

    Input tiff_;
    bool bigEndian_;
};

std::optional<uint32_t> SecondIfd(const IfdReader& reader) {
    const auto first = reader.FirstIfd();
    return first ? reader.NextIfd(*first) : std::nullopt;
}

}  // namespace

std::optional<ExifSegment> FindExifSegment(Input jpeg) {
    const uint8_t* data = jpeg.data;
    const size_t size = jpeg.size;
    if (!data || size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
    size_t at = 2;
    while (at < size) {
        // Bytes between segments that are not a marker are junk; skip them as libjpeg does.
        if (data[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < size && data[at] == 0xFF) ++at;
        if (at >= size) break;
        const uint8_t marker = data[at++];
        if (HasNoLength(marker)) continue;
        if (marker == 0xDA || marker == 0xD9) break;  // SOS or EOI: no more headers
        if (size - at < 2) break;
        const size_t length = (size_t{data[at]} << 8) | data[at + 1];
        // The length counts its own two bytes, so less than 2 is malformed, and a segment running
        // past the input ends the search.
        if (length < 2 || length > size - at) break;
        const uint8_t* payload = data + at + 2;
        const size_t payloadSize = length - 2;
        // APP1 also carries other data such as XMP, so the header decides; an APP1 without it is
        // passed over like other segments.
        if (marker == 0xE1 && payloadSize >= sizeof(kExifHeader) &&
            std::memcmp(payload, kExifHeader, sizeof(kExifHeader)) == 0) {
            // For an APP1 right after SOI, `at` is 4 here, so the TIFF structure starts at 4 + 2 +
            // 6 = 12.
            return ExifSegment{{payload, payloadSize},
                               {payload + sizeof(kExifHeader), payloadSize - sizeof(kExifHeader)},
                               at + 2 + sizeof(kExifHeader)};
        }
        at += length;
    }
    return std::nullopt;
}

std::optional<ExifSegment> ExifSegmentOf(Input block, size_t blockOffset) {
    if (!block.data) return std::nullopt;
    // Taken as a bare TIFF structure first, with an empty payload, until the header is found.
    ExifSegment segment{{}, block, blockOffset};
    if (block.size >= sizeof(kExifHeader) && std::memcmp(block.data, kExifHeader, sizeof(kExifHeader)) == 0) {
        segment.payload = block;
        segment.tiff = {block.data + sizeof(kExifHeader), block.size - sizeof(kExifHeader)};
        // An unknown offset stays 0; adding 6 would turn it into a position that looks real.
        segment.tiffOffset = blockOffset ? blockOffset + sizeof(kExifHeader) : 0;
    }
    if (!IfdReader::Open(segment.tiff)) return std::nullopt;
    return segment;
}

std::optional<ByteRange> FindExifThumbnail(const ExifSegment& segment) {
    const auto reader = IfdReader::Open(segment.tiff);
    if (!reader) return std::nullopt;
    const auto ifd = SecondIfd(*reader);
    if (!ifd) return std::nullopt;
    const auto offsetEntry = reader->Find(*ifd, kTagThumbnailOffset);
    const auto lengthEntry = reader->Find(*ifd, kTagThumbnailLength);
    if (!offsetEntry || !lengthEntry) return std::nullopt;
    const auto offset = reader->Unsigned(*offsetEntry);
    const auto length = reader->Unsigned(*lengthEntry);
    if (!offset || !length || *length == 0) return std::nullopt;
    // Testing the offset first keeps the subtraction from wrapping. With 1000 bytes, offset 900
    // and length 200, only 100 bytes are left and the range is refused.
    if (*offset > segment.tiff.size || *length > segment.tiff.size - *offset) return std::nullopt;
    return ByteRange{*offset, *length};
}

std::optional<ExifResolution> FindExifResolution(const ExifSegment& segment) {
    const auto reader = IfdReader::Open(segment.tiff);
    if (!reader) return std::nullopt;
    const auto ifd = reader->FirstIfd();
    if (!ifd) return std::nullopt;
    const auto xEntry = reader->Find(*ifd, kTagXResolution);
    const auto yEntry = reader->Find(*ifd, kTagYResolution);
    if (!xEntry || !yEntry) return std::nullopt;
    const auto x = reader->Number(*xEntry);
    const auto y = reader->Number(*yEntry);
    if (!x || !y) return std::nullopt;
    double unit = 2;
    // A unit that is present but unreadable becomes 0 and so yields no resolution; inch is assumed
    // only when the tag is absent.
    if (const auto unitEntry = reader->Find(*ifd, kTagResolutionUnit)) unit = reader->Number(*unitEntry).value_or(0);
    if (unit == 2) return ExifResolution{*x, *y, ResolutionUnit::Inch};
    if (unit == 3) return ExifResolution{*x, *y, ResolutionUnit::Centimetre};
    return std::nullopt;
}

}  // namespace imgcodec
