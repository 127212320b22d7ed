/*
 * Makes altered copies of corpus files by editing their raw bytes, without parsing them as DICOM.
 * Each writer reads the whole source, changes it in memory and writes the target. When a searched
 * pattern is missing, the fatal assertion returns first, so no target is written.
 */
#include "dicom_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "test_support.h"

namespace testsupport {

std::filesystem::path DicomCorpusFile(const std::string& name) { return CorpusDir() / "dicom" / name; }

void WritePatchedUs(const std::filesystem::path& source, uint16_t group, uint16_t element, uint16_t value,
                    const std::filesystem::path& target) {
    std::vector<uint8_t> bytes = ReadFile(source);
    // The element as it is stored: tag with low bytes first, VR, and a 2-byte length of 2. Group
    // 0x0028, element 0x0100 gives 28 00 00 01 'U' 'S' 02 00, and the value follows directly.
    const uint8_t header[] = {uint8_t(group), uint8_t(group >> 8), uint8_t(element), uint8_t(element >> 8),
                              'U', 'S', 2, 0};
    const auto found = std::search(bytes.begin(), bytes.end(), std::begin(header), std::end(header));
    ASSERT_NE(found, bytes.end()) << "no US element in " << source;
    const auto at = static_cast<size_t>(found - bytes.begin()) + sizeof header;
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
    WriteFile(target, bytes);
}

void WriteReplacedText(const std::filesystem::path& source, const std::string& from, const std::string& to,
                       const std::filesystem::path& target) {
    // The text is overwritten in place, so an equal length keeps the element lengths stored in the
    // file true.
    ASSERT_EQ(from.size(), to.size());
    std::vector<uint8_t> bytes = ReadFile(source);
    const auto found = std::search(bytes.begin(), bytes.end(), from.begin(), from.end(),
                                   [](uint8_t byte, char text) { return byte == static_cast<uint8_t>(text); });
    ASSERT_NE(found, bytes.end()) << "no '" << from << "' in " << source;
    std::copy(to.begin(), to.end(), found);
    WriteFile(target, bytes);
}

void WriteTruncated(const std::filesystem::path& source, size_t length, const std::filesystem::path& target) {
    std::vector<uint8_t> bytes = ReadFile(source);
    // Without the minimum, a length beyond the end would pad the copy with zeros.
    bytes.resize(std::min(length, bytes.size()));
    WriteFile(target, bytes);
}

}  // namespace testsupport
