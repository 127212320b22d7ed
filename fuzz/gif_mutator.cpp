// Structure-aware mutation for the GIF target, linked into its libFuzzer build
// only. One mutation in four sets a size field of the logical screen or of the
// first frame's descriptor to a value that byte flips seldom reach: the edges
// of 8, 12 and 16 bits, sizes that claim a huge picture, 0 and 1. The others
// are libFuzzer's own.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr std::array<uint16_t, 17> kSizes = {0,    1,     2,     3,     8,     255,   256,   4095, 4096,
                                             4097, 16384, 20000, 23170, 32767, 32768, 65534, 65535};

// Screen width and height, then the first frame's left, top, width and height
// when its descriptor lies in the input; each a little-endian 16-bit field.
struct SizeFields {
    std::array<size_t, 6> offsets{};
    size_t count = 0;
    void Add(size_t offset) { offsets[count++] = offset; }
};

SizeFields FindSizeFields(const uint8_t* data, size_t size) {
    SizeFields fields;
    if (size < 13 || std::memcmp(data, "GIF", 3) != 0) return fields;
    fields.Add(6);
    fields.Add(8);
    size_t at = 13;
    if (data[10] & 0x80) at += size_t{3} << ((data[10] & 7) + 1);
    while (at < size && data[at] == 0x21) {  // extensions: label, then sub-blocks
        at += 2;
        while (at < size && data[at] != 0) at += size_t{data[at]} + 1;
        ++at;
    }
    if (at + 9 <= size && data[at] == 0x2C)
        for (size_t field = 0; field < 4; ++field) fields.Add(at + 1 + 2 * field);
    return fields;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
    std::minstd_rand random(seed);
    const SizeFields fields = FindSizeFields(data, size);
    if (fields.count == 0 || random() % 4 != 0) return LLVMFuzzerMutate(data, size, maxSize);
    const size_t at = fields.offsets[random() % fields.count];
    const auto value = static_cast<uint16_t>(random() % 8 == 0 ? random() : kSizes[random() % kSizes.size()]);
    data[at] = static_cast<uint8_t>(value);
    data[at + 1] = static_cast<uint8_t>(value >> 8);
    return size;
}
