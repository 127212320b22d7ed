// The fields of a device-independent bitmap's header, read alike for every
// header size from the 12-byte core header to the 124-byte V5 header, the OS/2
// 2.x forms included. Which forms, depths and compressions a reader takes is its
// own rule; the layout of the fields is this one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace imageio3 {

enum class DibFamily { Core, Os2, Windows };

// The family of a header size that names a known form: 12 (core), 16 and 64
// (OS/2 2.x), 40, 52, 56, 108 and 124 (Windows).
std::optional<DibFamily> DibFamilyOf(uint32_t headerSize);

struct DibFields {
    uint32_t headerSize = 0;
    int64_t width = 0;
    int64_t height = 0;   // the absolute value of the stored height
    bool topDown = false; // an info header with a negative height: the top row comes first
    uint16_t bitCount = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;  // biSizeImage as stored
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint64_t declaredColours = 0;  // biClrUsed, else 1 << bitCount for 1 to 8 bits
    size_t entrySize = 4;          // bytes of a colour-table entry: 3 after a core header
};

// Reads the header at the start of `dib`: the core layout for a 12-byte header,
// the info layout for one of 16 bytes or more, whose fields past a short header
// read 0. False when `dib` is shorter than the header's size field says or that
// size is below 16 and not 12.
bool ReadDibFields(std::span<const uint8_t> dib, DibFields& out);

// Bytes of the colour table the header claims.
inline uint64_t ColourTableBytes(const DibFields& fields) { return fields.declaredColours * fields.entrySize; }

}  // namespace imageio3
