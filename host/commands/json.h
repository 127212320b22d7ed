// JSON text for the commands that print it.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// A JSON string: control bytes, quotes and backslashes escaped, valid UTF-8 kept,
// any other byte taken as Latin-1. Reads at most `capacity` bytes of `text`.
std::string Quoted(const char* text, size_t capacity);
std::string Quoted(const std::string& text);

}  // namespace host
