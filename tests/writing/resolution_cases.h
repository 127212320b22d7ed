// The resolution cases every save path is checked against: the DIB header built
// for the codec, and the files the real encoders write.
#pragma once

#include <array>
#include <cstdint>

namespace writingtest {

enum class Entry { SaveFile, DibToFile };

struct ResolutionCase {
    const char* name;
    Entry entry;
    // SaveFile: numerator / denominator; DibToFile: xNum and yNum are the dots per inch.
    int64_t xNum, xDen, yNum, yDen;
    int32_t xPelsPerMetre, yPelsPerMetre;
};

inline constexpr std::array kResolutionCases = {
    ResolutionCase{"300/1 and 600/2", Entry::SaveFile, 300, 1, 600, 2, 11810, 11810},
    ResolutionCase{"403/1", Entry::SaveFile, 403, 1, 403, 1, 15746, 15746},
    ResolutionCase{"301/1 general rule", Entry::SaveFile, 301, 1, 301, 1, 11850, 11850},
    ResolutionCase{"200/1 and 300/1", Entry::SaveFile, 200, 1, 300, 1, 7874, 11810},
    ResolutionCase{"0/1", Entry::SaveFile, 0, 1, 0, 1, 0, 0},
    ResolutionCase{"DIB -1 and 600", Entry::DibToFile, -1, 0, 600, 0, 11810, 11810},
    ResolutionCase{"DIB 200 and 300", Entry::DibToFile, 200, 0, 300, 0, 7874, 11810},
};

}  // namespace writingtest
