// The ICC profile of a JPEG file, split over APP2 segments that each carry
// "ICC_PROFILE", a sequence number from 1 and the count of segments.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "decoded_image.h"

namespace imgcodec {

// The profile from the payloads of a file's APP2 segments (others among them
// are passed over), joined in sequence order. Empty when there is none or the
// numbering is broken: a count that varies, a number out of range, missing or twice.
std::vector<uint8_t> AssembleIccProfile(std::span<const Input> app2Payloads);

}  // namespace imgcodec
