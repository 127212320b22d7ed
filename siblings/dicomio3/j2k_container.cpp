/*
 * Finds where the code stream starts inside a frame and how many palette columns come with it.
 * LayoutOf recognises a raw code stream by its first four bytes and otherwise requires the JP2
 * signature, after which it steps from box to box. BoxAt does all the length checking, for the top
 * level and for the boxes nested in the header box, so the loops rely on each box ending within
 * its limit.
 */
#include "j2k_container.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "j2k_big_endian.h"

namespace dicomio3 {
namespace {

constexpr std::string_view kCodeStreamStart("\xff\x4f\xff\x51", 4);  // SOC, SIZ
// The length is given explicitly because the text begins with zero bytes, where a plain
// string_view constructor would stop.
constexpr std::string_view kJp2Signature("\0\0\0\x0cjP  \r\n\x87\n", 12);

// Packs four letters as Be32 reads them from a file, so types compare as numbers: "jp2c" becomes
// 0x6a703263. Going through uint8_t keeps a negative char from spreading its sign bits.
constexpr uint32_t BoxType(const char (&name)[5]) {
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}
constexpr uint32_t kCodeStreamBox = BoxType("jp2c");
constexpr uint32_t kHeaderBox = BoxType("jp2h");
constexpr uint32_t kPaletteBox = BoxType("pclr");

bool StartsWith(std::span<const uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() && std::memcmp(bytes.data(), prefix.data(), prefix.size()) == 0;
}

struct Box {
    uint32_t type;
    size_t contentStart;
    size_t end;
};

// The box at `at`, if its length keeps it before `limit`; a length of 0 runs to the limit.
std::optional<Box> BoxAt(std::span<const uint8_t> bytes, size_t at, size_t limit) {
    // Callers pass an `at` no greater than `limit`, so the difference cannot wrap. At the exact
    // end it is 0, which ends the callers' loops.
    if (limit - at < 8) return std::nullopt;
    uint64_t length = Be32(bytes.data() + at);
    size_t header = 8;
    // A length of 1 says that the real one follows the type as 64 bits, which makes the header 16
    // bytes long.
    if (length == 1) {
        if (limit - at < 16) return std::nullopt;
        length = Be64(bytes.data() + at + 8);
        header = 16;
    } else if (length == 0) {
        length = limit - at;
    }
    // The lower bound makes each box at least 8 bytes long, so a walk always moves forward and
    // ends. Comparing with the bytes left, instead of adding to `at`, keeps a huge 64-bit length
    // from overflowing.
    if (length < header || length > limit - at) return std::nullopt;
    return Box{Be32(bytes.data() + at + 4), at + header, at + static_cast<size_t>(length)};
}

// The most columns of any palette among the header box's boxes.
uint32_t PaletteColumns(std::span<const uint8_t> bytes, const Box& header) {
    uint32_t columns = 0;
    // A palette box opens with a two-byte entry count followed by a one-byte column count, hence
    // the three bytes required and the index 2.
    for (auto box = BoxAt(bytes, header.contentStart, header.end); box; box = BoxAt(bytes, box->end, header.end))
        if (box->type == kPaletteBox && box->end - box->contentStart >= 3)
            columns = std::max<uint32_t>(columns, bytes[box->contentStart + 2]);
    return columns;
}

}  // namespace

std::optional<J2kFrameLayout> LayoutOf(std::span<const uint8_t> frame, std::string& reason) {
    if (StartsWith(frame, kCodeStreamStart)) return J2kFrameLayout{false, frame, 0};
    if (!StartsWith(frame, kJp2Signature)) {
        reason = "the frame is neither a JPEG 2000 code stream nor a JP2 file";
        return std::nullopt;
    }
    uint32_t paletteColumns = 0;
    // Starts after the 12 signature bytes, which are a complete box themselves. The walk also ends
    // at the first malformed box, and the frame is then refused.
    for (auto box = BoxAt(frame, kJp2Signature.size(), frame.size()); box; box = BoxAt(frame, box->end, frame.size())) {
        if (box->type == kCodeStreamBox) return J2kFrameLayout{true, frame.subspan(box->contentStart), paletteColumns};
        if (box->type == kHeaderBox) paletteColumns = std::max(paletteColumns, PaletteColumns(frame, *box));
    }
    reason = "the JP2 file's boxes lead to no code stream";
    return std::nullopt;
}

}  // namespace dicomio3
