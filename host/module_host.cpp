#include "module_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace host {
namespace {

std::filesystem::path ModulePath() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "imageio3.so";
    return exe.parent_path().parent_path() / "lib" / "imageio3.so";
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
