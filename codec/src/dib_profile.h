// The ICC profile a V5 bitmap header embeds (bV5CSType PROFILE_EMBEDDED).
#pragma once

#include <cstdint>
#include <span>

#include "dib_header.h"

namespace imgcodec {

// The profile bytes, which lie bV5ProfileData bytes after the header's start;
// empty when the header embeds none or they do not lie inside `dib`.
std::span<const uint8_t> EmbeddedDibProfile(std::span<const uint8_t> dib, const DibHeader& header);

}  // namespace imgcodec
