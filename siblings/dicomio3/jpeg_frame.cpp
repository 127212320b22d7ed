/*
 * Judges an encapsulated JPEG frame by its headers and its length, without decoding a pixel.
 * CheckFirstJpegFrame takes the first frame and the described size from the data set;
 * JpegFrameRefusal walks the marker segments in order, compares the frame header's size, then has
 * ScanUnits count what the first scan claims to code and weighs that against the bytes left. An
 * empty string stands for no objection throughout.
 */
#include "jpeg_frame.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcuid.h"
#include "encapsulated_frame.h"
#include "raster/entropy_floor.h"

namespace dicomio3 {
namespace {

// None of these is progressive, yet kBoundedFrames covers such frames: JpegFrameRefusal goes by
// the frame's own marker and never sees the transfer syntax.
const char* const kJpegSyntaxes[] = {
    UID_JPEGProcess1TransferSyntax,
    UID_JPEGProcess2_4TransferSyntax,
    UID_JPEGProcess14TransferSyntax,
    UID_JPEGProcess14SV1TransferSyntax,
};

// Frame header markers whose first scan is Huffman-coded, with the side of the
// unit each coded unit covers. Progressive frames are bounded by a DC scan only.
struct FrameKind {
    uint8_t marker;
    uint32_t unitSide;
    bool progressive;
};
constexpr FrameKind kBoundedFrames[] = {{0xc0, 8, false}, {0xc1, 8, false}, {0xc2, 8, true}, {0xc3, 1, false}};

// c4, c8 and cc lie in the same range but are the Huffman tables, a reserved code and the
// arithmetic conditioning segment, not frame headers.
constexpr bool IsFrameHeader(uint8_t marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

// Markers that stand alone, without a length: TEM, the restarts, SOI and EOI.
constexpr bool StandsAlone(uint8_t marker) { return marker == 0x01 || (marker >= 0xd0 && marker <= 0xd9); }

struct Component {
    uint8_t id;
    imageio3::Sampling sampling;
};

struct FrameHeader {
    const FrameKind* kind = nullptr;  // null for frames no floor applies to
    uint16_t height = 0;
    uint16_t width = 0;
    std::vector<Component> components;
};

// Views the bytes without owning them. The position only moves forward and never passes the end,
// so the subtractions from the size cannot wrap.
class MarkerWalk {
public:
    explicit MarkerWalk(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    // The next marker, past any bytes between segments and fill bytes, as decoders skip them.
    std::optional<uint8_t> Next() {
        while (at_ < bytes_.size() && bytes_[at_] != 0xff) ++at_;
        while (at_ < bytes_.size() && bytes_[at_] == 0xff) ++at_;
        if (at_ >= bytes_.size()) return std::nullopt;
        return bytes_[at_++];
    }
    // The segment's payload after its length, which is consumed; nullopt when it runs past the end.
    std::optional<std::span<const uint8_t>> Segment() {
        if (bytes_.size() - at_ < 2) return std::nullopt;
        const size_t length = size_t{bytes_[at_]} << 8 | bytes_[at_ + 1];
        // The length counts its own two bytes: 00 11 is 17 and leaves a payload of 15. A value
        // below 2 would make length - 2 wrap.
        if (length < 2 || bytes_.size() - at_ < length) return std::nullopt;
        const auto payload = bytes_.subspan(at_ + 2, length - 2);
        at_ += length;
        return payload;
    }
    size_t remaining() const { return bytes_.size() - at_; }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

std::optional<FrameHeader> ReadFrameHeader(uint8_t marker, std::span<const uint8_t> s) {
    // Six fixed bytes, the last being the component count, then three per component: three
    // components need 15. The first test guards the read of s[5] in the second.
    if (s.size() < 6 || s.size() < 6 + size_t{s[5]} * 3) return std::nullopt;
    FrameHeader frame;
    const auto kind = std::find_if(std::begin(kBoundedFrames), std::end(kBoundedFrames),
                                   [&](const FrameKind& k) { return k.marker == marker; });
    if (kind != std::end(kBoundedFrames)) frame.kind = kind;
    frame.height = static_cast<uint16_t>(s[1] << 8 | s[2]);
    frame.width = static_cast<uint16_t>(s[3] << 8 | s[4]);
    for (size_t i = 0; i < s[5]; ++i) {
        const uint8_t* c = &s[6 + i * 3];
        // The sampling byte holds the horizontal factor in its high half and the vertical in its
        // low half: 0x21 gives 2 and 1.
        frame.components.push_back({c[0], {uint32_t{c[1]} >> 4, uint32_t{c[1]} & 15u}});
    }
    return frame;
}

// Units the scan whose header is `s` codes, or nullopt when no floor applies to it.
std::optional<uint64_t> ScanUnits(const FrameHeader& frame, std::span<const uint8_t> s) {
    if (!frame.kind || s.empty() || s.size() < 1 + size_t{s[0]} * 2 + 3) return std::nullopt;
    // The byte after the component list is the first coefficient coded. Above 0 it is an AC scan,
    // where one short code can end a whole run of blocks, so the unit count sets no useful floor.
    if (frame.kind->progressive && s[1 + size_t{s[0]} * 2] != 0) return std::nullopt;
    // Sampling is relative to the largest factors in the whole frame, so components absent from
    // this scan count here too.
    imageio3::Sampling largest{0, 0};
    for (const Component& c : frame.components) {
        largest.horizontal = std::max(largest.horizontal, c.sampling.horizontal);
        largest.vertical = std::max(largest.vertical, c.sampling.vertical);
    }
    uint64_t units = 0;
    for (size_t i = 0; i < s[0]; ++i) {
        const auto c = std::find_if(frame.components.begin(), frame.components.end(),
                                    [&](const Component& k) { return k.id == s[1 + i * 2]; });
        if (c != frame.components.end())
            units += imageio3::ComponentUnits(frame.width, frame.height, c->sampling, largest, frame.kind->unitSide);
    }
    return units;
}

}  // namespace

bool IsJpegTransferSyntax(const OFString& uid) {
    return std::any_of(std::begin(kJpegSyntaxes), std::end(kJpegSyntaxes),
                       [&](const char* syntax) { return uid == syntax; });
}

std::string JpegFrameRefusal(std::span<const uint8_t> frame, uint16_t columns, uint16_t rows) {
    if (frame.size() < 2 || frame[0] != 0xff || frame[1] != 0xd8) return {};
    MarkerWalk walk(frame.subspan(2));
    std::optional<FrameHeader> header;
    for (std::optional<uint8_t> marker = walk.Next(); marker && *marker != 0xd9; marker = walk.Next()) {
        if (StandsAlone(*marker)) continue;
        const auto segment = walk.Segment();
        if (!segment) return {};
        if (IsFrameHeader(*marker) && !header) {
            header = ReadFrameHeader(*marker, *segment);
            if (!header) return {};
            if (header->width != columns || header->height != rows)
                return "the JPEG frame holds " + std::to_string(header->width) + "x" +
                       std::to_string(header->height) + " where the data set describes " + std::to_string(columns) +
                       "x" + std::to_string(rows);
        } else if (*marker == 0xda && header) {
            const auto units = ScanUnits(*header, *segment);
            // What remains starts right after the scan header and includes any later scans, so it
            // can overstate the first scan's bytes and errs towards accepting.
            if (units && !imageio3::EntropyBytesCanHold(*units, walk.remaining()))
                return "the JPEG frame's first scan codes " + std::to_string(*units) + " units in " +
                       std::to_string(walk.remaining()) + " bytes";
            return {};
        }
    }
    return {};
}

bool CheckFirstJpegFrame(DcmDataset& dataset, std::string& reason) {
    Uint16 rows = 0;
    Uint16 columns = 0;
    Sint32 frames = 1;
    // Without a described size there is nothing to compare, so the frame passes.
    if (dataset.findAndGetUint16(DCM_Rows, rows).bad() || dataset.findAndGetUint16(DCM_Columns, columns).bad())
        return true;
    if (dataset.findAndGetSint32(DCM_NumberOfFrames, frames).bad()) frames = 1;
    reason = JpegFrameRefusal(FirstEncapsulatedFrame(dataset, frames), columns, rows);
    return reason.empty();
}

}  // namespace dicomio3
