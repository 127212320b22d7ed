/*
 * Finds the colour profile embedded in a bitmap by reading its place from the header, and returns
 * a view into `dib` rather than a copy.
 */
#include "dib_profile.h"

#include "le_read.h"

namespace imgcodec {
namespace {

constexpr uint32_t kV5HeaderSize = 124;
constexpr uint32_t kProfileEmbedded = 0x4D424544;  // 'MBED'
constexpr size_t kColourSpaceAt = 56;
constexpr size_t kProfileDataAt = 112;
constexpr size_t kProfileSizeAt = 116;

}  // namespace

std::span<const uint8_t> EmbeddedDibProfile(std::span<const uint8_t> dib, const DibHeader& header) {
    if (header.headerSize < kV5HeaderSize || dib.size() < kV5HeaderSize) return {};
    if (ReadLe32(dib.data() + kColourSpaceAt) != kProfileEmbedded) return {};
    const uint32_t offset = ReadLe32(dib.data() + kProfileDataAt);
    const uint32_t size = ReadLe32(dib.data() + kProfileSizeAt);
    // Compares size with the bytes remaining instead of adding: offset 124 plus size 0xFFFFFFFF
    // would wrap to 123 in 32 bits and pass.
    if (offset < header.headerSize || offset > dib.size() || size > dib.size() - offset) return {};
    return dib.subspan(offset, size);
}

}  // namespace imgcodec
