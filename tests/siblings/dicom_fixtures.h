// Small DICOM fixtures made from corpus files: copies with one header value
// changed, one text replaced, or the end cut off.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

// A corpus file by its path below corpus/dicom/.
std::filesystem::path DicomCorpusFile(const std::string& name);

// Copy of an explicit VR little endian file with the US element (group, element)
// set to value; fails the test if the element is not found.
void WritePatchedUs(const std::filesystem::path& source, uint16_t group, uint16_t element, uint16_t value,
                    const std::filesystem::path& target);
// Copy with the first occurrence of `from` replaced by `to` (same length).
void WriteReplacedText(const std::filesystem::path& source, const std::string& from, const std::string& to,
                       const std::filesystem::path& target);
// The first `length` bytes of the source.
void WriteTruncated(const std::filesystem::path& source, size_t length, const std::filesystem::path& target);

}  // namespace testsupport
