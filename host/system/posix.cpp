/*
 * Finds the module relative to the running program and wraps the dynamic loader calls the host
 * needs. ModulePath picks the file, LoadModuleLibrary opens it, and the handle then serves
 * FindSymbol and UnloadModuleLibrary.
 */
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "system.h"

namespace host::system {
namespace {

constexpr char kModuleFile[] = "imageio3.so";

std::filesystem::path ModulePath() {
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return kModuleFile;
    for (const char* folder : {IMAGEIO3_INSTALLED_MODULE_DIR, "../lib"}) {
        // An absolute installed folder replaces the program's folder in this join; a relative one
        // is appended to it.
        auto path = exe.parent_path() / folder / kModuleFile;
        if (std::filesystem::exists(path, error)) return path;
    }
    // A name without a slash makes dlopen use its own library search.
    return kModuleFile;
}

}  // namespace

void* LoadModuleLibrary(std::string& error) {
    const auto path = ModulePath();
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) error = std::string("cannot load ") + path.string() + ": " + dlerror();
    return library;
}

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

void UnloadModuleLibrary(void* library) { dlclose(library); }

bool ErrorsGoToTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace host::system
