// A 5 x 8 pixel font of printable ASCII (the lowest row for descenders), drawn black into host rasters, for the
// names under the pictures of a contact sheet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "picture.h"

namespace host {

inline constexpr int32_t kGlyphWidth = 5;
inline constexpr int32_t kGlyphHeight = 8;
inline constexpr int32_t kGlyphAdvance = 6;  // one column between characters

// Pixels `text` takes across at `scale` pixels per font pixel.
int32_t TextWidth(std::string_view text, int32_t scale);
// `text`, cut short with ".." when it is wider than `width`.
std::string FitText(std::string_view text, int32_t width, int32_t scale);
// Draws `text` with its top left corner at (left, top); what falls outside is cut.
void DrawText(HostRaster& raster, int32_t left, int32_t top, std::string_view text, int32_t scale);

}  // namespace host
