/*
 * Each function here ignores its arguments and returns false, so callers get a failure result and
 * their output vector stays unchanged.
 */
#include "encoders.h"

namespace imgcodec {

bool EncodeJpeg(const EncodeSource&, const EncodeSettings&, std::vector<uint8_t>&) { return false; }
bool EncodeBmp(const EncodeSource&, const EncodeSettings&, std::vector<uint8_t>&) { return false; }
bool EncodeTiff(const EncodeSource&, const EncodeSettings&, std::vector<uint8_t>&) { return false; }
bool WriteFileAtomically(const char*, std::span<const uint8_t>) { return false; }

}  // namespace imgcodec
