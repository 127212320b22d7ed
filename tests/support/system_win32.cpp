#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <io.h>
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "system.h"
#include "test_support.h"

namespace testsupport {

const char kModuleSuffix[] = ".dll";

}  // namespace testsupport

namespace testsupport::system {

std::filesystem::path MakeTempDir() {
    const auto base = std::filesystem::temp_directory_path();
    for (unsigned attempt = 0; attempt < 1000; ++attempt) {
        const auto path = base / ("imageio3-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                  std::to_string(GetTickCount()) + "-" + std::to_string(attempt));
        if (CreateDirectoryW(path.c_str(), nullptr)) return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("no temporary folder could be made");
}

namespace {

// The folder a test added to the DLL search, which a nested scope takes out
// while it lasts, as a new LD_LIBRARY_PATH replaces the old.
struct AddedFolder {
    std::filesystem::path folder;
    DLL_DIRECTORY_COOKIE cookie = nullptr;
};
AddedFolder added;

AddedFolder Add(const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    DLL_DIRECTORY_COOKIE cookie = AddDllDirectory(std::filesystem::absolute(folder).c_str());
    if (!cookie) throw std::runtime_error("AddDllDirectory refused " + folder.string());
    return {folder, cookie};
}

void Remove(const AddedFolder& folder) {
    if (folder.cookie) RemoveDllDirectory(folder.cookie);
}

}  // namespace

// The folders a process adds come after the application's folder; the tests'
// executables have no modules beside them, so the added folder decides. Windows
// keeps added folders in no order of its own, so only the first is added: the
// doubles a test holds loaded (DoubleModule), the later folders' part, are found
// by their names anyway, as every module already loaded is.
std::function<void()> SearchFirst(const std::vector<std::filesystem::path>& folders) {
    const AddedFolder previous = added;
    Remove(previous);
    added = Add(folders.empty() ? std::filesystem::path() : folders.front());
    return [previous] {
        Remove(added);
        added = Add(previous.folder);
    };
}

void SetVariable(const char* name, const char* value) { _putenv_s(name, value ? value : ""); }

std::function<void()> ForbidWriting(const std::filesystem::path&) { return {}; }

void* OpenLibrary(const std::filesystem::path& path) { return LoadLibraryW(path.c_str()); }
void* LibrarySymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

bool IsResident(const std::filesystem::path& path) { return GetModuleHandleW(path.c_str()) != nullptr; }

std::function<void()> MakeDibHandle(const std::vector<uint8_t>* bytes, imageio3::DibHandle& handle) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | (bytes ? 0 : GMEM_DISCARDABLE), bytes ? bytes->size() : 16);
    if (!block) throw std::runtime_error("GlobalAlloc failed");
    if (bytes) {
        std::memcpy(GlobalLock(block), bytes->data(), bytes->size());
        GlobalUnlock(block);
    } else {
        block = GlobalDiscard(block);
    }
    handle = block;
    return [block] { GlobalFree(block); };
}

std::function<void()> MakePipe(const std::filesystem::path&, std::string& path) {
    static unsigned next = 0;
    path = "\\\\.\\pipe\\imageio3-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(next++);
    HANDLE pipe = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 512, 512,
                                   0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateNamedPipe failed");
    return [pipe] { CloseHandle(pipe); };
}

long PeakResidentKilobytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

std::function<void()> RedirectStderr(std::FILE* file) {
    std::fflush(stderr);
    const int saved = _dup(2);
    _dup2(_fileno(file), 2);
    return [saved] {
        std::fflush(stderr);
        _dup2(saved, 2);
        _close(saved);
    };
}

}  // namespace testsupport::system
