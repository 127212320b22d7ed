#include "orientation.h"

#include <array>
#include <cstring>
#include <utility>

namespace host {
namespace {

// Where upright pixel (x, y) comes from: (y, x) when swapped, then mirrored
// across the stored picture's width and height as flagged.
struct Mapping {
    bool swap;
    bool mirrorX;
    bool mirrorY;
};

constexpr std::array<Mapping, 9> kMappings = {{
    {false, false, false},  // 0: none recorded
    {false, false, false},  // 1: upright
    {false, true, false},   // 2: mirrored left to right
    {false, true, true},    // 3: turned half a turn
    {false, false, true},   // 4: mirrored top to bottom
    {true, false, false},   // 5: mirrored along the main diagonal
    {true, false, true},    // 6: turned a quarter turn anticlockwise
    {true, true, true},     // 7: mirrored along the other diagonal
    {true, true, false},    // 8: turned a quarter turn clockwise
}};

}  // namespace

bool SwapsSides(uint16_t orientation) { return orientation < kMappings.size() && kMappings[orientation].swap; }

HostRaster Upright(HostRaster stored, uint16_t orientation) {
    if (orientation <= 1 || orientation >= kMappings.size()) return stored;
    const Mapping m = kMappings[orientation];
    const int32_t width = stored.desc.width;
    const int32_t height = stored.desc.height;
    HostRaster upright(m.swap ? height : width, m.swap ? width : height);
    for (int32_t y = 0; y < upright.desc.height; ++y)
        for (int32_t x = 0; x < upright.desc.width; ++x) {
            int32_t sx = m.swap ? y : x;
            int32_t sy = m.swap ? x : y;
            if (m.mirrorX) sx = width - 1 - sx;
            if (m.mirrorY) sy = height - 1 - sy;
            std::memcpy(upright.Pixel(x, y), stored.Pixel(sx, sy), 3);
        }
    return upright;
}

}  // namespace host
