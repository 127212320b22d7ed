/*
 * Finds the module relative to the running program's folder and loads it through the Windows
 * loader. LoadModuleLibrary asks ModulePath for the file, which tries two folders and falls back
 * to the bare name. The handle it returns is what FindSymbol and UnloadModuleLibrary take.
 */
#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "system.h"

namespace host::system {
namespace {

constexpr char kModuleFile[] = "imageio3.dll";

std::string ProgramFolder() {
    std::string exe(MAX_PATH, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    // GetModuleFileNameA returns the buffer size when the path was cut short, so a length equal to
    // the size counts as failure, as 0 does. The empty result sends ModulePath to the bare file
    // name.
    if (length == 0 || length >= exe.size()) return {};
    exe.resize(length);
    const auto separator = exe.find_last_of("\\/");
    return separator == std::string::npos ? std::string{} : exe.substr(0, separator);
}

std::string ModulePath() {
    const std::string folder = ProgramFolder();
    if (folder.empty()) return kModuleFile;
    for (const char* below : {IMAGEIO3_INSTALLED_MODULE_DIR, "../lib"}) {
        const std::string path = folder + "\\" + below + "\\" + kModuleFile;
        // This tests only that the name exists; whether the file can be loaded shows later, in
        // LoadModuleLibrary.
        if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return path;
    }
    return kModuleFile;
}

}  // namespace

// The module's own imports (imgcodec.dll) are looked for beside it, then in the
// safe standard order; never in the current folder.
void* LoadModuleLibrary(std::string& error) {
    const std::string path = ModulePath();
    HMODULE library =
        LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (!library) error = "cannot load " + path + ": error " + std::to_string(GetLastError());
    return library;
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void UnloadModuleLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

bool ErrorsGoToTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace host::system
