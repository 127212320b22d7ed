#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"

namespace host {
namespace {

// The kind as the module classifies it, by extension, for the report only.
std::string KindOf(const char* path) {
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '/');
    if (!dot || (slash && slash > dot)) return "folder-or-other";
    std::string kind = dot + 1;
    for (auto& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return kind;
}

}  // namespace

int RunInfo(ModuleHost& module, std::span<char* const> args) {
    uint8_t depthMode = 0;
    int status = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (std::strcmp(args[i], "--depth-mode") == 0 && i + 1 < args.size()) {
            depthMode = static_cast<uint8_t>(std::atoi(args[++i]));
            continue;
        }
        imageio3::OpenRequest request{};
        request.size = sizeof request;
        request.depthMode = depthMode;
        imageio3::ImageDesc header{};
        const char* path = args[i];
        if (!module.Call<imageio3::OpenFn>(imageio3::kSlotOpen, path, &request, 1, &header)) {
            std::fprintf(stderr, "%s: cannot be opened\n", path);
            status = 1;
            continue;
        }
        std::printf("%s: kind %s, %d x %d, stride %d, planes %d, %d bits per pixel\n", path,
                    KindOf(path).c_str(), header.width, header.height, header.stride, header.planes,
                    header.bitsPerPixel);
        module.Call<imageio3::CloseFn>(imageio3::kSlotClose);
    }
    return status;
}

}  // namespace host
