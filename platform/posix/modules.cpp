/*
 * Turns a family file name into the platform's and tries it in one folder after another until the
 * dynamic loader accepts a candidate. SearchFolders builds the list anew for each load, so a
 * changed environment counts at the next call. Successful loads and releases go into the shared
 * tallies.
 */
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "counters.h"
#include "platform/platform.h"

namespace platform {
namespace {

constexpr std::string_view kFamilySuffix = ".dll";
// The multiarch triplet of the target built for (x86_64-linux-gnu, i386-linux-gnu);
// empty where the system keeps no library folders per architecture.
constexpr std::string_view kArchitecture = IMAGEIO3_LIBRARY_ARCHITECTURE;

std::string PlatformName(std::string_view familyName) {
    // "resample3.dll" becomes "resample3.so"; a name without the suffix, or nothing but the
    // suffix, just gains ".so".
    if (familyName.size() > kFamilySuffix.size() &&
        familyName.substr(familyName.size() - kFamilySuffix.size()) == kFamilySuffix)
        familyName.remove_suffix(kFamilySuffix.size());
    return std::string(familyName) + ".so";
}

std::string OwnFolder() {
    Dl_info info{};
    // The function's own address leads to the module it was linked into, which may be a library
    // and not the program.
    if (!dladdr(reinterpret_cast<void*>(&OwnFolder), &info) || !info.dli_fname) return {};
    std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    // A relative path would depend on the working directory, so it yields no folder.
    if (slash == std::string::npos || path[0] != '/') return {};
    return path.substr(0, slash);
}

// On a multiarch system each architecture's libraries have a folder of their own
// before the shared one: /usr/lib/i386-linux-gnu for a 32-bit x86 build.
void AppendSystemFolders(std::vector<std::string>& folders) {
    folders.emplace_back("/usr/local/lib");
    for (const std::string_view root : {"/usr/lib", "/lib"}) {
        if (!kArchitecture.empty()) folders.push_back(std::string(root) + "/" + std::string(kArchitecture));
        folders.emplace_back(root);
    }
}

std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders;
    if (const char* env = std::getenv("LD_LIBRARY_PATH")) {
        std::string_view rest = env;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            // Empty and relative entries are skipped, as they would search the working directory:
            // ":lib:/opt/x" leaves only "/opt/x".
            if (!entry.empty() && entry[0] == '/') folders.emplace_back(entry);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    if (auto own = OwnFolder(); !own.empty()) folders.push_back(std::move(own));
    AppendSystemFolders(folders);
    return folders;
}

}  // namespace

ModuleHandle LoadModule(const char* familyName) {
    // Without separators the name cannot lead out of the folders searched.
    if (!familyName || !*familyName || std::strchr(familyName, '/') || std::strchr(familyName, '\\'))
        return nullptr;
    const std::string name = PlatformName(familyName);
    for (const auto& folder : SearchFolders()) {
        const std::string candidate = folder + "/" + name;
        // RTLD_NOW resolves functions at load, so a library lacking one fails here and the next
        // folder gets its turn. RTLD_LOCAL keeps its symbols from libraries loaded later.
        if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            ++detail::Tallies().moduleLoads;
            return handle;
        }
    }
    return nullptr;
}

void* FindExport(ModuleHandle module, const char* name) {
    return module && name ? dlsym(module, name) : nullptr;
}

void UnloadModule(ModuleHandle module) {
    if (!module) return;
    dlclose(module);
    ++detail::Tallies().moduleUnloads;
}

void FreeUnusedLibraries() {}

}  // namespace platform
