#include "module_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace host {
namespace {

constexpr char kModuleFile[] = "imageio3.so";

// Beside an installed program, else in the build tree's ../lib, else by name.
std::filesystem::path ModulePath() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return kModuleFile;
    for (const char* folder : {IMAGEIO3_INSTALLED_MODULE_DIR, "../lib"}) {
        auto path = exe.parent_path() / folder / kModuleFile;
        if (std::filesystem::exists(path, error)) return path;
    }
    return kModuleFile;
}

}  // namespace

ModuleHost::ModuleHost() {
    const auto path = ModulePath();
    module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module_) {
        error_ = std::string("cannot load ") + path.string() + ": " + dlerror();
        return;
    }
    auto* create = reinterpret_cast<imageio3::CreateClassOnceFn*>(dlsym(module_, imageio3::kCreateClassOnceName));
    component_ = create ? create(module_) : nullptr;
    if (!component_) error_ = "the module created no ImageIO component";
}

ModuleHost::~ModuleHost() {
    if (component_) {
        if (imageio3::CallSlot<imageio3::ReleaseFn>(component_, imageio3::kSlotRelease))
            imageio3::CallSlot<imageio3::DestroyFn>(component_, imageio3::kSlotDestroy, uint32_t{1});
    }
    if (module_) dlclose(module_);
}

}  // namespace host
