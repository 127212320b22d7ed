// The kinds of file the module reads and the names that decide them. The module
// classifies every path it is given by this table; a host that names the kind of
// a path uses the same table and so cannot disagree with the module.
//
// A folder (on disk, or a path ending in '/') is Folder; a file goes by the text
// after its last '.' alone (the whole path when it has no '.'), lower-cased.
// Paths of kMaxPath bytes or more are Refused before the disk is asked, folders
// included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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
    // Beyond the original table, which refused png: pictures read through the codec.
    Png = 13,   // png
    Webp = 14,  // webp
    Heif = 15,  // heic, heif, hif
    Avif = 16,  // avif
    Mds = 249,
    Graphic = 250,
    Tem = 251,
    Collage = 252,
    Shape = 253,
    Folder = 254,
    Refused = 255,
};

// The platform's path limit, terminating zero included.
inline constexpr size_t kMaxPath = 260;

struct KindExtension {
    std::string_view text;
    FileKind kind;
};

// First match decides; the refused two come first. An extension not listed is
// refused. tiff, jpe, jfif and dib are aliases, deliberately beyond the one name a
// kind has otherwise; png, webp, heic, heif, hif and avif extend the original table.
inline constexpr std::array<KindExtension, 34> kKindExtensions{{
    {"pcx", FileKind::Refused}, {"tga", FileKind::Refused},
    {"qkf", FileKind::Qkf},     {"qki", FileKind::Page},    {"qkj", FileKind::Page},
    {"qid", FileKind::Page},    {"qpm", FileKind::Page},    {"tif", FileKind::Tiff},
    {"jpg", FileKind::Jpeg},    {"jpeg", FileKind::Jpeg},   {"bmp", FileKind::Bmp},
    {"ico", FileKind::Ico},     {"gif", FileKind::Gif},     {"wmf", FileKind::Wmf},
    {"dcm", FileKind::Dicom},   {"mds", FileKind::Mds},     {"qgf", FileKind::Graphic},
    {"tem", FileKind::Tem},     {"qyy", FileKind::Collage}, {"qyz", FileKind::Collage},
    {"qcv", FileKind::Collage}, {"shp", FileKind::Shape},   {"sha", FileKind::Shape},
    {"shm", FileKind::Shape},   {"tiff", FileKind::Tiff},   {"jpe", FileKind::Jpeg},
    {"jfif", FileKind::Jpeg},   {"dib", FileKind::Bmp},     {"png", FileKind::Png},
    {"webp", FileKind::Webp},   {"heic", FileKind::Heif},   {"heif", FileKind::Heif},
    {"hif", FileKind::Heif},    {"avif", FileKind::Avif},
}};

// True for a path that names a folder by its spelling alone.
constexpr bool NamesFolder(std::string_view path) { return !path.empty() && path.back() == '/'; }

// The kind of a file (not a folder) by its extension.
constexpr FileKind KindOfFileName(std::string_view path) {
    const size_t dot = path.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
    constexpr size_t kLongest = 4;
    if (extension.size() > kLongest) return FileKind::Refused;
    char lowered[kLongest] = {};
    for (size_t i = 0; i < extension.size(); ++i) {
        const char c = extension[i];
        lowered[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::string_view key(lowered, extension.size());
    for (const auto& entry : kKindExtensions)
        if (entry.text == key) return entry.kind;
    return FileKind::Refused;
}

// The kind of `path`; `isFolder()` says whether it names a folder and is asked
// only for paths within the limit.
template <class IsFolder>
FileKind ClassifyPath(std::string_view path, IsFolder&& isFolder) {
    if (path.size() >= kMaxPath) return FileKind::Refused;
    if (isFolder()) return FileKind::Folder;
    return KindOfFileName(path);
}

}  // namespace imageio3
