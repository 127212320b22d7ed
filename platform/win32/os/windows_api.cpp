/*
 * Converts an ANSI path to UTF-16 with one call to measure and a second to fill.
 */
#include "windows_api.h"

#include <climits>

namespace platform::detail {

std::wstring WidePath(std::string_view ansi) {
    if (ansi.empty() || ansi.size() > INT_MAX) return {};
    const int length = static_cast<int>(ansi.size());
    // With an explicit length no terminator is counted; invalid bytes give zero.
    const int wide = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, nullptr, 0);
    if (wide <= 0) return {};
    std::wstring out(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, ansi.data(), length, out.data(), wide);
    return out;
}

}  // namespace platform::detail
