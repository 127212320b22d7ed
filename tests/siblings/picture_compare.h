// Compares a decoded picture with a reference image by the corpus's rules
// (refs/README.md): exact, jpeg (every channel within 2), loose (PSNR >= 25 dB).
#pragma once

#include <string>

#include "dicom_client.h"
#include "png_io.h"

namespace testsupport {

struct Difference {
    double psnr = 0;   // infinite when equal
    int maxDelta = 0;  // largest channel difference
};

// Over the pixels the reference marks opaque; both must have the same size.
Difference Compare(const DecodedPicture& picture, const PngImage& reference);

// Empty when the difference satisfies the rule, else what went wrong.
std::string CheckRule(const std::string& rule, const Difference& difference);

}  // namespace testsupport
