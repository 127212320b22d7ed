/*
 * Works out a path's kind and words the reason for a failed open. KindOf gives ClassifyPath the
 * path and a folder test; KindName and WhyNotOpened take a kind, and OpenFailure runs the chain
 * for a caller that has only the path.
 */
#include "paths.h"

#include <filesystem>

namespace host {
namespace {

using imageio3::FileKind;

struct KindLabel {
    FileKind kind;
    const char* name;
};

constexpr KindLabel kKindNames[] = {
    {FileKind::Qkf, "qkf"},         {FileKind::Page, "page"},       {FileKind::Tiff, "tiff"},
    {FileKind::Jpeg, "jpeg"},       {FileKind::Bmp, "bmp"},         {FileKind::Ico, "ico"},
    {FileKind::Gif, "gif"},         {FileKind::Wmf, "wmf"},         {FileKind::Dicom, "dicom"},
    {FileKind::Mds, "mds"},         {FileKind::Graphic, "graphic"}, {FileKind::Tem, "tem"},
    {FileKind::Collage, "collage"}, {FileKind::Shape, "shape"},     {FileKind::Folder, "folder"},
    {FileKind::Png, "png"},         {FileKind::Webp, "webp"},       {FileKind::Heif, "heif"},
    {FileKind::Avif, "avif"},
};

}  // namespace

FileKind KindOf(const char* path) {
    return imageio3::ClassifyPath(path, [path] {
        std::error_code error;
        // With an error_code, a path that cannot be examined counts as no folder instead of
        // throwing.
        return imageio3::NamesFolder(path) || std::filesystem::is_directory(path, error);
    });
}

const char* KindName(FileKind kind) {
    for (const auto& entry : kKindNames)
        if (entry.kind == kind) return entry.name;
    // Reached by a kind without a row in the table, Refused among them.
    return "refused";
}

const char* WhyNotOpened(const char* path, FileKind kind) {
    if (kind == FileKind::Refused) return "the module does not read files of this kind";
    std::error_code error;
    // Says the file is missing only when exists gave a clear no. If the check itself fails, the
    // general reason below is used.
    if (kind != FileKind::Folder && !std::filesystem::exists(path, error) && !error) return "no such file";
    return "the module could not read it (unreadable, held open by another program, or not a valid picture)";
}

std::string OpenFailure(const std::string& path) {
    return std::string("cannot be opened: ") + WhyNotOpened(path.c_str(), KindOf(path.c_str()));
}

}  // namespace host
