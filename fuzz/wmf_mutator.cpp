// Structure-aware mutations for the metafile target. Random byte changes almost
// never give a placeable header's units per inch or bounding box the values that
// matter (one or two units per inch, extents at the ends of their range), nor
// keep its checksum: a share of the mutations writes such a value into one of
// those fields, or puts a placeable header in front of a plain metafile, and
// fixes the checksum. The rest are libFuzzer's own.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr size_t kPlaceableBytes = 22;
constexpr uint8_t kPlaceableKey[4] = {0xD7, 0xCD, 0xC6, 0x9A};
constexpr size_t kChecksumOffset = 20;
// left, top, right, bottom, units per inch
constexpr std::array<size_t, 5> kFields{6, 8, 10, 12, 14};
constexpr size_t kUnitsPerInch = 14;
constexpr std::array<uint16_t, 16> kValues{0,    1,    2,    3,      5,      10,     72,     96,
                                           1000, 1440, 2540, 0x7FFF, 0x8000, 0x8001, 0xFFFF, 0xFFFE};

void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void FixChecksum(uint8_t* data) {
    uint16_t checksum = 0;
    for (size_t i = 0; i < kChecksumOffset; i += 2) checksum ^= static_cast<uint16_t>(data[i] | data[i + 1] << 8);
    Put16(data + kChecksumOffset, checksum);
}

bool Placeable(const uint8_t* data, size_t size) {
    return size >= kPlaceableBytes && std::memcmp(data, kPlaceableKey, sizeof kPlaceableKey) == 0;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::minstd_rand random(seed);
    if (random() % 3 != 0) return LLVMFuzzerMutate(data, size, maxSize);
    if (!Placeable(data, size)) {
        if (size + kPlaceableBytes > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
        std::memmove(data + kPlaceableBytes, data, size);
        std::memset(data, 0, kPlaceableBytes);
        std::memcpy(data, kPlaceableKey, sizeof kPlaceableKey);
        Put16(data + 10, 1000);
        Put16(data + 12, 1000);
        Put16(data + kUnitsPerInch, 1440);
        size += kPlaceableBytes;
    }
    // Units per inch most often: the field whose small values cost the most.
    const size_t field = random() % 2 ? kUnitsPerInch : kFields[random() % kFields.size()];
    const uint16_t value = random() % 4 ? kValues[random() % kValues.size()] : static_cast<uint16_t>(random());
    Put16(data + field, value);
    FixChecksum(data);
    return size;
}
