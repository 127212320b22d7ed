// Big-endian fields of JPEG 2000 code streams and JP2 boxes, read from bytes
// whose bounds the caller has checked.
#pragma once

#include <cstdint>

namespace dicomio3 {

inline uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline uint32_t Be32(const uint8_t* p) { return uint32_t{Be16(p)} << 16 | Be16(p + 2); }

inline uint64_t Be64(const uint8_t* p) { return uint64_t{Be32(p)} << 32 | Be32(p + 4); }

}  // namespace dicomio3
