#include <array>
#include <cstring>
#include <string_view>

#include "document/file_kind.h"
#include "platform/platform.h"

namespace imageio3 {
namespace {

// The platform's path limit, terminating zero included.
constexpr size_t kMaxPath = 260;

struct Extension {
    std::string_view text;
    FileKind kind;
};

// First match decides; the refused three come first.
constexpr std::array<Extension, 24> kExtensions{{
    {"pcx", FileKind::Refused}, {"png", FileKind::Refused}, {"tga", FileKind::Refused},
    {"qkf", FileKind::Qkf},     {"qki", FileKind::Page},    {"qkj", FileKind::Page},
    {"qid", FileKind::Page},    {"qpm", FileKind::Page},    {"tif", FileKind::Tiff},
    {"jpg", FileKind::Jpeg},    {"bmp", FileKind::Bmp},     {"ico", FileKind::Ico},
    {"gif", FileKind::Gif},     {"wmf", FileKind::Wmf},     {"dcm", FileKind::Dicom},
    {"mds", FileKind::Mds},     {"qgf", FileKind::Graphic}, {"tem", FileKind::Tem},
    {"qyy", FileKind::Collage}, {"qyz", FileKind::Collage}, {"qcv", FileKind::Collage},
    {"shp", FileKind::Shape},   {"sha", FileKind::Shape},   {"shm", FileKind::Shape},
}};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool IsDirectory(const char* path) {
    const size_t length = std::strlen(path);
    if (length > 0 && path[length - 1] == '/') return true;
    return platform::IsDirectoryOnDisk(path);
}

FileKind Classify(const char* path) {
    if (!path) return FileKind::Refused;
    const size_t length = std::strlen(path);
    if (length >= kMaxPath) return FileKind::Refused;
    if (IsDirectory(path)) return FileKind::Folder;

    const char* dot = std::strrchr(path, '.');
    const char* start = dot ? dot + 1 : path;
    const size_t n = length - static_cast<size_t>(start - path);
    if (n != 3 && n != 4) return FileKind::Refused;
    char lowered[4] = {};
    for (size_t i = 0; i < n; ++i) lowered[i] = Lower(start[i]);
    const std::string_view extension(lowered, n);

    if (n == 4) return extension == "jpeg" ? FileKind::Jpeg : FileKind::Refused;
    for (const auto& entry : kExtensions)
        if (entry.text == extension) return entry.kind;
    return FileKind::Refused;
}

}  // namespace imageio3
