// The values options take: numbers in a range and sizes written WxH.
#pragma once

#include <charconv>
#include <string_view>

#include "picture.h"

namespace host {

template <typename T>
bool ParseNumber(std::string_view text, T& value, T lowest, T highest) {
    T parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < lowest || parsed > highest)
        return false;
    value = parsed;
    return true;
}

// WxH, each 1 to 65535.
inline bool ParseSize(std::string_view text, Size& size) {
    const auto x = text.find('x');
    return x != std::string_view::npos && ParseNumber(text.substr(0, x), size.width, 1, 65535) &&
           ParseNumber(text.substr(x + 1), size.height, 1, 65535);
}

}  // namespace host
