#include <objbase.h>

#include <cstring>
#include <string>

#include "counters.h"
#include "os/windows_api.h"
#include "platform/platform.h"

namespace platform {
namespace {

// The folder of the module holding this code, fully qualified; empty if unknown.
std::wstring OwnFolder() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&OwnFolder), &self))
        return {};
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(self, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const auto separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring{} : path.substr(0, separator);
}

// The module's own folder among the folders the next load searches, for that load.
class SearchedFolder {
public:
    explicit SearchedFolder(const std::wstring& folder)
        : cookie_(folder.empty() ? nullptr : AddDllDirectory(folder.c_str())) {}
    ~SearchedFolder() {
        if (cookie_) RemoveDllDirectory(cookie_);
    }
    SearchedFolder(const SearchedFolder&) = delete;
    SearchedFolder& operator=(const SearchedFolder&) = delete;

private:
    DLL_DIRECTORY_COOKIE cookie_;
};

// The standard search order in its safe form: the current folder, where anybody
// may have left a DLL of the same name, is never searched.
constexpr DWORD kSearchFlags =
    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS | LOAD_LIBRARY_SEARCH_SYSTEM32;

}  // namespace

ModuleHandle LoadModule(const char* familyName) {
    if (!familyName || !*familyName || std::strpbrk(familyName, "\\/:")) return nullptr;
    const SearchedFolder own(OwnFolder());
    HMODULE module = LoadLibraryExA(familyName, nullptr, kSearchFlags);
    if (!module) return nullptr;
    ++detail::Tallies().moduleLoads;
    return module;
}

void* FindExport(ModuleHandle module, const char* name) {
    if (!module || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(ModuleHandle module) {
    if (!module) return;
    FreeLibrary(static_cast<HMODULE>(module));
    ++detail::Tallies().moduleUnloads;
}

void FreeUnusedLibraries() { CoFreeUnusedLibraries(); }

}  // namespace platform
