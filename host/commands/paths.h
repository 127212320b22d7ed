// What the host says about a path: the kind the module gives it, by the
// contract's table, and why the module could not open it.
#pragma once

#include <string>

#include "imageio3/file_kinds.h"

namespace host {

imageio3::FileKind KindOf(const char* path);
const char* KindName(imageio3::FileKind kind);
const char* WhyNotOpened(const char* path, imageio3::FileKind kind);
// "cannot be opened: " and why, for a command that goes on with other files.
std::string OpenFailure(const std::string& path);

}  // namespace host
