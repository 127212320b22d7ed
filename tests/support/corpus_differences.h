// Corpus pictures this project decodes differently from their reference decode,
// on purpose or because the reference decoder is at fault, with the picture each
// must match instead. The TIFF ones are shared by the corpus and codec tests.
#pragma once

#include <string_view>

namespace testsupport {

struct ExpectedDifference {
    std::string_view path;
    std::string_view reason;
    // Another decoder's picture (under the shared folder) that this one must match,
    // channel by channel within `tolerance`.
    std::string_view alternative = {};
    int tolerance = 0;
    // The reference decoder dropped the file's alpha: the picture must match the
    // reference wherever it is not transparent.
    bool referenceLacksAlpha = false;
};

const ExpectedDifference* FindTiffDifference(std::string_view path);
// Pictures whose embedded profile is not sRGB, with references decoded without
// colour management: they match their reference once it is converted through
// the profile.
const ExpectedDifference* FindProfileDifference(std::string_view path);

}  // namespace testsupport
