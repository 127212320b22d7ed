// Where a frame's code stream lies: the frame itself when it opens with SOC and
// SIZ, or the contiguous code stream box of a JP2 file, as some encoders put it
// in DICOM. A JP2 palette is noted, since applying it makes a component of
// full size per palette column.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace dicomio3 {

struct J2kFrameLayout {
    bool isJp2;
    // From SOC to the end of the frame: OpenJPEG reads a JP2 file's code stream
    // up to the frame's end, not the box's.
    std::span<const uint8_t> codeStream;
    uint32_t paletteColumns;  // 0 without a palette
};

// Nullopt, with the reason, for bytes that are neither, or a JP2 file whose
// boxes do not lead to a code stream.
std::optional<J2kFrameLayout> LayoutOf(std::span<const uint8_t> frame, std::string& reason);

}  // namespace dicomio3
