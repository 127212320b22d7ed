// What the libraries themselves read from written files: JFIF density and the
// quantisation table through libjpeg, resolution tags through libtiff, the
// MakerNote through libexif.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace writingtest {

// A resolution as a file stores it, converted to pixels per metre; nullopt when
// the file stores none (or only an aspect ratio).
struct Resolution {
    std::optional<double> x;
    std::optional<double> y;
};

std::optional<Resolution> JfifResolution(const std::string& path);
std::optional<Resolution> TiffResolution(const std::string& path);
std::optional<Resolution> BmpResolution(const std::string& path);

using QuantTable = std::array<uint16_t, 64>;
// The luminance table of the file, and the one libjpeg makes for a quality.
std::optional<QuantTable> JpegLuminanceTable(const std::string& path);
QuantTable StandardLuminanceTable(int quality);

// The raw MakerNote of the file's EXIF block; nullopt when there is none.
std::optional<std::vector<uint8_t>> ExifMakerNote(const std::string& path);

}  // namespace writingtest
