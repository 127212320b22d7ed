// Classification of a path into the kind of file that decides its loader, by the
// contract's table (imageio3/file_kinds.h) and the disk.
#pragma once

#include "imageio3/file_kinds.h"

namespace imageio3 {

FileKind Classify(const char* path);
bool IsDirectory(const char* path);

}  // namespace imageio3
