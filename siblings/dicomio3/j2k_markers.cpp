/*
 * Reads the headers of a JPEG 2000 code stream by the lengths they state, decoding no samples.
 * ReadJ2kSize must succeed first: its grid and component count steer WalkJ2kTileParts over the
 * same stream. The walk gathers one coding style from the main header, gives a tile its own copy
 * when a tile-part header changes it, and hands the style in force to the visitor once per
 * tile-part. The helpers refuse by filling in the reason and returning false or null, which ends
 * the walk.
 */
#include "j2k_markers.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>

#include "j2k_big_endian.h"

namespace dicomio3 {
namespace {

enum : uint16_t {
    kSoc = 0xff4f,
    kSiz = 0xff51,
    kCod = 0xff52,
    kCoc = 0xff53,
    kPoc = 0xff5f,
    kSot = 0xff90,
    kSod = 0xff93,
    kEoc = 0xffd9,
};

// What reading a marker segment changes in the coding style in force.
enum class Effect { None, CodingStyle, ComponentStyle, ProgressionChanges };

// Where each marker segment OpenJPEG reads may stand. OpenJPEG skips an unknown
// marker of the main header by searching for the next known one rather than by
// its length, so a walk by lengths could miss what it reads: unknown markers are
// refused, as OpenJPEG refuses them in tile-part headers.
struct MarkerRule {
    uint16_t marker;
    bool mainHeader;
    bool tilePartHeader;
    Effect effect;
};

// RuleOf needs a row that matches both the marker and the kind of header, so a marker without one,
// a second SIZ for instance, is refused.
constexpr MarkerRule kMarkerRules[] = {
    {kCod, true, true, Effect::CodingStyle},
    {kCoc, true, true, Effect::ComponentStyle},
    {kPoc, true, true, Effect::ProgressionChanges},
    {0xff5c, true, true, Effect::None},   // QCD
    {0xff5d, true, true, Effect::None},   // QCC
    {0xff5e, true, true, Effect::None},   // RGN
    {0xff64, true, true, Effect::None},   // COM
    {0xff50, true, false, Effect::None},  // CAP
    {0xff55, true, false, Effect::None},  // TLM
    {0xff57, true, false, Effect::None},  // PLM
    {0xff59, true, false, Effect::None},  // CPF
    {0xff60, true, false, Effect::None},  // PPM
    {0xff63, true, false, Effect::None},  // CRG
    {0xff58, false, true, Effect::None},  // PLT
    {0xff61, false, true, Effect::None},  // PPT
};

// Multiple component transform records, which OpenJPEG copies into every tile.
constexpr uint16_t kTransformMarkers[] = {0xff74, 0xff75, 0xff77, 0xff78};  // MCT, MCC, MCO, CBD

// OpenJPEG keeps tile coordinates in signed 32-bit integers.
constexpr uint64_t kLargestCoordinate = std::numeric_limits<int32_t>::max();
// OpenJPEG's limit, which is the format's.
constexpr uint64_t kMostTiles = 65535;

// The text takes six characters and a terminator, which fit the eight bytes.
std::string Hex(uint16_t marker) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", marker);
    return text;
}

// Big-endian fields of one marker segment's body; reading past its end yields
// zeros and clears ok().
class FieldReader {
public:
    explicit FieldReader(std::span<const uint8_t> body) : body_(body) {}
    // A short read moves to the end, so later reads fail too and a caller may check ok() once
    // after a run of fields. The position never passes the end, which keeps the subtraction from
    // wrapping. The value has room for four bytes at most.
    uint32_t Read(size_t bytes) {
        if (body_.size() - position_ < bytes) {
            ok_ = false;
            position_ = body_.size();
            return 0;
        }
        uint32_t value = 0;
        for (size_t i = 0; i < bytes; ++i) value = value << 8 | body_[position_++];
        return value;
    }
    bool ok() const { return ok_; }
    size_t left() const { return body_.size() - position_; }

private:
    std::span<const uint8_t> body_;
    size_t position_ = 0;
    bool ok_ = true;
};

// The body leaves out the marker and the length field; the end is the offset in the whole stream
// of the byte after the segment.
struct Segment {
    uint16_t marker;
    std::span<const uint8_t> body;
    size_t end;
};

// The marker segment at `at`, if its length keeps it within the first `limit` bytes.
std::optional<Segment> SegmentAt(std::span<const uint8_t> stream, size_t at, size_t limit) {
    // The tests run in this order so that the subtraction cannot wrap; four bytes hold the marker
    // and its length.
    if (limit > stream.size() || at > limit || limit - at < 4) return std::nullopt;
    const uint16_t marker = Be16(stream.data() + at);
    const uint16_t length = Be16(stream.data() + at + 2);
    // The length counts its own two bytes but not the marker's. A SIZ at byte 2 with length 41 has
    // a body of 39 bytes and ends at 45.
    if (marker < 0xff00 || length < 2 || limit - at - 2 < length) return std::nullopt;
    return Segment{marker, stream.subspan(at + 4, length - 2u), at + 2 + length};
}

// Returns false so that a caller can refuse in one expression, as in a check followed by ||
// Refuse.
bool Refuse(std::string& reason, std::string text) {
    reason = std::move(text);
    return false;
}

const MarkerRule* RuleOf(uint16_t marker, bool mainHeader, std::string& reason) {
    // Tested ahead of the table, which has no row for these markers, so that they get a reason of
    // their own.
    if (std::find(std::begin(kTransformMarkers), std::end(kTransformMarkers), marker) != std::end(kTransformMarkers)) {
        reason = "the code stream carries multiple component transform markers";
        return nullptr;
    }
    for (const MarkerRule& rule : kMarkerRules)
        if (rule.marker == marker && (mainHeader ? rule.mainHeader : rule.tilePartHeader)) return &rule;
    reason = "marker " + Hex(marker) + " has no place in a " + (mainHeader ? "main" : "tile-part") + " header";
    return nullptr;
}

// SPcod or SPcoc, after the style byte that says whether precinct sizes follow.
bool ReadCodingStyle(FieldReader& fields, bool precincts, J2kCoding& coding, std::string& reason) {
    coding.levels = fields.Read(1);
    // Block sizes are coded as exponents less two: a byte of 4 gives 2^6, or 64 samples.
    coding.blockWidth = fields.Read(1) + 2;
    coding.blockHeight = fields.Read(1) + 2;
    fields.Read(2);  // code-block style, wavelet
    // Must come before the loop below, which fills levels + 1 entries of arrays that hold
    // kJ2kMaxResolutions.
    if (coding.levels >= kJ2kMaxResolutions)
        return Refuse(reason, std::to_string(coding.levels) + " decomposition levels");
    if (coding.blockWidth > 10 || coding.blockHeight > 10 || coding.blockWidth + coding.blockHeight > 12)
        return Refuse(reason, "code-blocks of 2^" + std::to_string(coding.blockWidth) + " x 2^" +
                                  std::to_string(coding.blockHeight));
    for (uint32_t r = 0; r <= coding.levels; ++r) {
        // Without sizes of its own a resolution gets 2^15 both ways. With them, the low four bits
        // are the width and the high four the height: 0x78 is 2^8 wide and 2^7 high.
        const uint32_t exponents = precincts ? fields.Read(1) : 0xff;
        coding.precinctWidth[r] = static_cast<uint8_t>(exponents & 0xf);
        coding.precinctHeight[r] = static_cast<uint8_t>(exponents >> 4);
        // Above the lowest resolution a precinct spans sub-bands of half its size, and the cost
        // reckoning takes one from each exponent, so zero would wrap there.
        if (r > 0 && (coding.precinctWidth[r] == 0 || coding.precinctHeight[r] == 0))
            return Refuse(reason, "a precinct of one sample above the lowest resolution");
    }
    return fields.ok() || Refuse(reason, "a COD or COC marker segment is cut short");
}

bool Apply(const MarkerRule& rule, std::span<const uint8_t> body, J2kTileCoding& coding, std::string& reason) {
    // Component indexes in COC and POC take one byte in images of up to 256 components and two
    // beyond that.
    const size_t componentBytes = coding.components.size() <= 256 ? 1 : 2;
    FieldReader fields(body);
    switch (rule.effect) {
        case Effect::None:
            return true;
        case Effect::CodingStyle: {
            const uint32_t scod = fields.Read(1);
            const bool precincts = (scod & 1) != 0;
            // Bit 1 allows SOP and bit 2 allows EPH; either one lets both through HasNoMarkerCode.
            coding.packetMarkers = (scod & 6) != 0;
            fields.Read(1);  // progression order
            coding.layers = fields.Read(2);
            fields.Read(1);  // multiple component transform
            J2kCoding style;
            if (!ReadCodingStyle(fields, precincts, style, reason)) return false;
            // Every component gets the style, even one that an earlier COC had set, so segments
            // have to be applied in stream order.
            std::fill(coding.components.begin(), coding.components.end(), style);
            return true;
        }
        case Effect::ComponentStyle: {
            const uint32_t component = fields.Read(componentBytes);
            const bool precincts = (fields.Read(1) & 1) != 0;
            // A field cut short reads as component 0, which would pass the range check, so ok() is
            // asked first.
            if (!fields.ok() || component >= coding.components.size())
                return Refuse(reason, "a COC marker segment names no component of the image");
            return ReadCodingStyle(fields, precincts, coding.components[component], reason);
        }
        case Effect::ProgressionChanges:
            // An entry takes 7 bytes with one-byte component indexes and 9 with two-byte ones, so
            // a body of 14 bytes adds two. Entries add up over all POC segments met.
            coding.progressionChanges += static_cast<uint32_t>(body.size() / (5 + 2 * componentBytes));
            return true;
    }
    return true;
}

// The main header after SIZ, up to the first SOT. `position` ends at that SOT.
bool ReadMainHeader(std::span<const uint8_t> stream, size_t& position, J2kTileCoding& coding, std::string& reason) {
    // COD is required because layers and block sizes start at zero and nothing else sets them for
    // all components.
    bool hasCodingStyle = false;
    while (true) {
        if (stream.size() - position < 2) return Refuse(reason, "the main header does not end in a tile-part");
        const uint16_t marker = Be16(stream.data() + position);
        // The SOT is only peeked at: position stays on it for ReadTilePartStart to read.
        if (marker == kSot) break;
        const auto segment = SegmentAt(stream, position, stream.size());
        if (!segment) return Refuse(reason, "the main header holds no marker segment at byte " + std::to_string(position));
        const MarkerRule* rule = RuleOf(marker, true, reason);
        if (!rule || !Apply(*rule, segment->body, coding, reason)) return false;
        hasCodingStyle |= marker == kCod;
        position = segment->end;
    }
    return hasCodingStyle || Refuse(reason, "the main header has no COD marker segment");
}

enum : uint8_t { kSop = 0x91, kEph = 0x92, kLowestMarkerCode = 0x90 };

// No 0xff followed by a byte of 0x90 or more, but SOP and EPH if allowed.
bool HasNoMarkerCode(std::span<const uint8_t> packets, bool packetMarkers, std::string& reason) {
    // Comparing i + 1 with the size copes with empty packets, and a lone 0xff at the very end
    // passes. 0xff 0x8f is allowed, 0xff 0x91 only with packet markers, and 0xff 0x93 is refused.
    for (size_t i = 0; i + 1 < packets.size(); ++i) {
        if (packets[i] != 0xff || packets[i + 1] < kLowestMarkerCode) continue;
        if (packetMarkers && (packets[i + 1] == kSop || packets[i + 1] == kEph)) continue;
        return Refuse(reason, "a tile-part's packets hold marker code " + Hex(uint16_t(0xff00 | packets[i + 1])));
    }
    return true;
}

struct TilePart {
    uint64_t tile;
    size_t headerStart;
    size_t end;
    bool last;  // its length runs to the end of the stream
};

// SOT at `at`, with where the tile-part ends as OpenJPEG reckons it.
bool ReadTilePartStart(std::span<const uint8_t> stream, size_t at, uint64_t tiles, TilePart& part,
                       std::string& reason) {
    const auto segment = SegmentAt(stream, at, stream.size());
    // The eight bytes are the tile index, the tile-part's length and two single-byte fields that
    // the walk does not use.
    if (!segment || segment->marker != kSot || segment->body.size() != 8)
        return Refuse(reason, "no tile-part starts at byte " + std::to_string(at));
    FieldReader fields(segment->body);
    part.tile = fields.Read(2);
    const uint64_t length = fields.Read(4);
    if (part.tile >= tiles)
        return Refuse(reason, "a tile-part of tile " + std::to_string(part.tile) + " in a grid of " +
                                  std::to_string(tiles) + " tiles");
    part.headerStart = segment->end;
    part.last = length == 0;
    if (part.last) {
        // A length of zero means up to the end of the stream, less the two bytes where EOC
        // belongs.
        part.end = stream.size() - 2;
    } else {
        // The length counts from the SOT marker itself, so 14 is the least: 12 bytes of SOT
        // segment and the two of SOD. It is compared with the bytes left before being added to the
        // offset.
        if (length < 14) return Refuse(reason, "a tile-part of " + std::to_string(length) + " bytes");
        if (length > stream.size() - at) return Refuse(reason, "a tile-part runs past the end of the code stream");
        part.end = at + static_cast<size_t>(length);
    }
    // Only a length of zero can fail here, when fewer than two bytes follow the SOT segment.
    return part.end >= part.headerStart || Refuse(reason, "a tile-part ends inside its own SOT marker segment");
}

}  // namespace

// Rounds up, counting from the grid's origin: an image edge at 1000 with tiles 256 wide from 0
// gives 1255 / 256, so 4 tiles. ReadJ2kSize rules out a zero tile size and an origin past the
// image before it calls these.
uint64_t J2kSize::TilesAcross() const { return (image.x1 - tileX0 + tileWidth - 1) / tileWidth; }
uint64_t J2kSize::TilesDown() const { return (image.y1 - tileY0 + tileHeight - 1) / tileHeight; }

// Tiles are numbered row by row: in a grid 4 across, index 5 is column 1 of row 1, and with tiles
// 256 wide from 0 it spans x 256 to 512 before clipping. The index must be below Tiles().
J2kRect J2kSize::Tile(uint64_t index) const {
    const uint64_t p = index % TilesAcross();
    const uint64_t q = index / TilesAcross();
    return {std::max(tileX0 + p * tileWidth, image.x0), std::max(tileY0 + q * tileHeight, image.y0),
            std::min(tileX0 + (p + 1) * tileWidth, image.x1), std::min(tileY0 + (q + 1) * tileHeight, image.y1)};
}

bool ReadJ2kSize(std::span<const uint8_t> stream, J2kSize& size, std::string& reason) {
    const auto segment = SegmentAt(stream, 2, stream.size());
    if (stream.size() < 2 || Be16(stream.data()) != kSoc || !segment || segment->marker != kSiz)
        return Refuse(reason, "the code stream does not start with SOC and SIZ");
    FieldReader fields(segment->body);
    fields.Read(2);  // capabilities
    // SIZ lists the image's far corner before its near one, so the order of these reads matters.
    size.image.x1 = fields.Read(4);
    size.image.y1 = fields.Read(4);
    size.image.x0 = fields.Read(4);
    size.image.y0 = fields.Read(4);
    size.tileWidth = fields.Read(4);
    size.tileHeight = fields.Read(4);
    size.tileX0 = fields.Read(4);
    size.tileY0 = fields.Read(4);
    const uint32_t count = fields.Read(2);
    // Each component takes three bytes, and neither missing nor spare bytes are accepted.
    if (!fields.ok() || count == 0 || fields.left() != 3u * count)
        return Refuse(reason, "the SIZ marker segment does not list its components");
    size.components.clear();
    for (uint32_t i = 0; i < count; ++i) {
        // The low seven bits hold the precision less one and the top bit the sign: 0x8b is 12
        // bits, signed.
        const uint32_t depth = fields.Read(1);
        const uint32_t dx = fields.Read(1);
        size.components.push_back({(depth & 0x7f) + 1, (depth & 0x80) != 0, dx, fields.Read(1)});
    }
    const J2kRect& image = size.image;
    if (image.x0 >= image.x1 || image.y0 >= image.y1 || image.x1 > kLargestCoordinate || image.y1 > kLargestCoordinate)
        return Refuse(reason, "SIZ describes no image OpenJPEG can place on its grid");
    // The first tile has to meet the image in both directions. The sums are taken in 64 bits, so
    // 32-bit fields cannot wrap them, and the zero tests guard the divisions in TilesAcross and
    // TilesDown.
    if (size.tileWidth == 0 || size.tileHeight == 0 || size.tileX0 > image.x0 || size.tileY0 > image.y0 ||
        size.tileX0 + size.tileWidth <= image.x0 || size.tileY0 + size.tileHeight <= image.y0)
        return Refuse(reason, "SIZ describes a tile grid that does not cover the image");
    for (const J2kSizComponent& component : size.components)
        if (component.dx == 0 || component.dy == 0) return Refuse(reason, "SIZ describes a component of no samples");
    // Dividing the limit avoids multiplying two large counts. A grid of 256 x 256 is refused,
    // since 65535 / 256 is 255. TilesDown is at least 1 because the grid starts no lower than the
    // image.
    if (size.TilesAcross() > kMostTiles / size.TilesDown())
        return Refuse(reason, std::to_string(size.TilesAcross()) + " x " + std::to_string(size.TilesDown()) + " tiles");
    return true;
}

bool WalkJ2kTileParts(std::span<const uint8_t> stream, const J2kSize& size, const J2kTilePartVisitor& visit,
                      std::string& reason) {
    // Dereferenced without a test: ReadJ2kSize has already found SIZ at this place in the same
    // stream.
    size_t position = SegmentAt(stream, 2, stream.size())->end;
    J2kTileCoding mainCoding;
    mainCoding.components.resize(size.components.size());
    if (!ReadMainHeader(stream, position, mainCoding, reason)) return false;

    // Tiles whose tile-part headers changed their coding style.
    std::map<uint64_t, J2kTileCoding> tileCodings;
    while (true) {
        TilePart part;
        if (!ReadTilePartStart(stream, position, size.Tiles(), part, reason)) return false;
        // Changes made in one tile-part header stay in force for the tile's later tile-parts,
        // which find them here.
        auto own = tileCodings.find(part.tile);
        size_t at = part.headerStart;
        while (true) {
            if (part.end - at < 2) return Refuse(reason, "a tile-part header does not end in SOD");
            const uint16_t marker = Be16(stream.data() + at);
            if (marker == kSod) break;
            // Bounded by the tile-part's end rather than the stream's, so that a header segment
            // cannot reach into the next tile-part.
            const auto segment = SegmentAt(stream, at, part.end);
            if (!segment) return Refuse(reason, "a tile-part header holds no marker segment at byte " + std::to_string(at));
            const MarkerRule* rule = RuleOf(marker, false, reason);
            if (!rule) return false;
            // The copy is put off until a marker changes the style, so tiles without changes share
            // the main header's and take no memory of their own.
            if (rule->effect != Effect::None && own == tileCodings.end())
                own = tileCodings.emplace(part.tile, mainCoding).first;
            if (rule->effect != Effect::None && !Apply(*rule, segment->body, own->second, reason)) return false;
            at = segment->end;
        }
        const J2kTileCoding& coding = own == tileCodings.end() ? mainCoding : own->second;
        // Waits for the end of the header, since a COD in it may change whether SOP and EPH are
        // allowed. The 2 skips the SOD marker.
        if (!HasNoMarkerCode(stream.subspan(at + 2, part.end - at - 2), coding.packetMarkers, reason)) return false;
        // Visits happen as the walk goes, so a later refusal can follow them: what a visitor
        // gathers is complete only when the walk returns true.
        visit(part.tile, coding);
        position = part.end;
        // Anything else after a tile-part has to be another SOT, which the next turn checks. Each
        // tile-part ends past its own start, so the walk moves forward every time.
        if (part.last || stream.size() - position < 2 || Be16(stream.data() + position) == kEoc) return true;
    }
}

}  // namespace dicomio3
