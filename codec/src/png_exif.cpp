// The EXIF block of a PNG file: its eXIf chunk, before or after the pixels.
#include <cstring>
#include <optional>

#include "exif_record.h"
#include "format_table.h"

namespace imgcodec {
namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

std::optional<ExifSegment> FindPngExif(Input in) {
    if (!RecognisePng(in)) return std::nullopt;
    constexpr size_t kChunkFrame = 12;  // length, type, CRC
    size_t at = 8;
    while (in.size - at >= kChunkFrame) {
        const size_t length = BigEndian32(in.data + at);
        const uint8_t* type = in.data + at + 4;
        if (length > in.size - at - kChunkFrame) return std::nullopt;
        if (std::memcmp(type, "eXIf", 4) == 0) return ExifSegmentOf({in.data + at + 8, length}, at + 8);
        if (std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
        at += kChunkFrame + length;
    }
    return std::nullopt;
}

}  // namespace imgcodec
