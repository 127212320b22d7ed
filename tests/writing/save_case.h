// Runs one resolution case through its entry with a small picture.
#pragma once

#include <cstdint>
#include <string>

#include "document/services.h"
#include "resolution_cases.h"

namespace writingtest {

inline constexpr int32_t kCaseWidth = 3;
inline constexpr int32_t kCaseHeight = 2;

int32_t SaveCase(const imageio3::Services& services, const ResolutionCase& c, const std::string& path);

}  // namespace writingtest
