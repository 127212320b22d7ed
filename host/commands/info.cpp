#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "commands.h"
#include "imageio3/file_kinds.h"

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
};

const char* KindName(FileKind kind) {
    for (const auto& entry : kKindNames)
        if (entry.kind == kind) return entry.name;
    return "refused";
}

// The kind the module gives the path, by the same table.
FileKind KindOf(const char* path) {
    return imageio3::ClassifyPath(path, [path] {
        std::error_code error;
        return imageio3::NamesFolder(path) || std::filesystem::is_directory(path, error);
    });
}

const char* WhyNotOpened(const char* path, FileKind kind) {
    if (kind == FileKind::Refused) return "the module does not read files of this kind";
    std::error_code error;
    if (kind != FileKind::Folder && !std::filesystem::exists(path, error) && !error) return "no such file";
    return "the module could not read it (unreadable, held open by another program, or not a valid picture)";
}

bool ParseDepthMode(std::string_view text, uint8_t& depthMode) {
    if (text != "0" && text != "1") return false;
    depthMode = static_cast<uint8_t>(text[0] - '0');
    return true;
}

}  // namespace

int RunInfo(ModuleHost& module, std::span<char* const> args) {
    uint8_t depthMode = 0;
    size_t first = 0;
    if (first < args.size() && std::strcmp(args[first], "--depth-mode") == 0) {
        if (first + 1 >= args.size() || !ParseDepthMode(args[first + 1], depthMode)) {
            std::fprintf(stderr, "imageio info: --depth-mode takes 0 or 1 (see imageio --help)\n");
            return 2;
        }
        first += 2;
    }
    if (first >= args.size()) {
        std::fprintf(stderr, "imageio info: no file given (see imageio --help)\n");
        return 2;
    }

    int status = 0;
    for (const char* path : args.subspan(first)) {
        imageio3::OpenRequest request{};
        request.size = sizeof request;
        request.depthMode = depthMode;
        imageio3::ImageDesc header{};
        const FileKind kind = KindOf(path);
        if (!module.Call<imageio3::OpenFn>(imageio3::kSlotOpen, path, &request, 1, &header)) {
            std::fprintf(stderr, "imageio: cannot open %s: %s\n", path, WhyNotOpened(path, kind));
            status = 1;
            continue;
        }
        std::printf("%s: kind=%s width=%d height=%d stride=%d planes=%d bitsPerPixel=%d\n", path,
                    KindName(kind), header.width, header.height, header.stride, header.planes,
                    header.bitsPerPixel);
        module.Call<imageio3::CloseFn>(imageio3::kSlotClose);
    }
    return status;
}

}  // namespace host
