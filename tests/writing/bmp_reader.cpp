#include <cstring>
#include <fstream>
#include <iterator>

#include "file_readers.h"

namespace writingtest {

// biXPelsPerMeter and biYPelsPerMeter of the info header after the 14-byte file header.
std::optional<Resolution> BmpResolution(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    int32_t x = 0;
    int32_t y = 0;
    std::memcpy(&x, bytes.data() + 14 + 24, 4);
    std::memcpy(&y, bytes.data() + 14 + 28, 4);
    return Resolution{x, y};
}

}  // namespace writingtest
