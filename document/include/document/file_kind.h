// Classification of a path into the kind of file that decides its loader.
#pragma once

#include <cstdint>

namespace imageio3 {

enum class FileKind : uint8_t {
    Qkf = 1,
    Page = 2,
    Tiff = 3,
    Jpeg = 4,
    Bmp = 5,
    Ico = 6,
    Gif = 8,
    Wmf = 11,
    Dicom = 12,
    Mds = 249,
    Graphic = 250,
    Tem = 251,
    Collage = 252,
    Shape = 253,
    Folder = 254,
    Refused = 255,
};

// A folder (on disk, or a path ending in '/') is Folder; a file goes by the text
// after its last '.' alone (the whole path when it has no '.'), lower-cased.
// Paths of 260 bytes or more, beyond the platform's path limit with its
// terminating zero, are Refused before the disk is asked, folders included.
FileKind Classify(const char* path);
bool IsDirectory(const char* path);

}  // namespace imageio3
