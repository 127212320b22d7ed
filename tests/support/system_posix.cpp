/*
 * Carries out the test helpers' system calls with POSIX functions and the dynamic loader.
 * SearchFirst, ForbidWriting and RedirectStderr hand back a function whose captures hold what
 * undoing the change needs; nothing is put back until the caller calls it.
 */
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "system.h"
#include "test_support.h"

namespace testsupport {

const char kModuleSuffix[] = ".so";

}  // namespace testsupport

namespace testsupport::system {

std::filesystem::path MakeTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "imageio3-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::function<void()> SearchFirst(const std::vector<std::filesystem::path>& folders) {
    std::string joined;
    // Folders /a and /b give "/a:/b"; the old value is not appended, so a nested scope replaces
    // the outer one's folders.
    for (const auto& folder : folders) joined += (joined.empty() ? "" : ":") + folder.string();
    const char* old = std::getenv("LD_LIBRARY_PATH");
    ::setenv("LD_LIBRARY_PATH", joined.c_str(), 1);
    if (!old) return [] { ::unsetenv("LD_LIBRARY_PATH"); };
    return [previous = std::string(old)] { ::setenv("LD_LIBRARY_PATH", previous.c_str(), 1); };
}

void SetVariable(const char* name, const char* value) {
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

std::function<void()> ForbidWriting(const std::filesystem::path& folder) {
    // Root passes over permission bits, so the change would forbid nothing; 0500 still lets the
    // owner list and enter the folder.
    if (::geteuid() == 0 || ::chmod(folder.c_str(), 0500) != 0) return {};
    return [folder] { ::chmod(folder.c_str(), 0700); };
}

void* OpenLibrary(const std::filesystem::path& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void* LibrarySymbol(void* library, const char* name) { return dlsym(library, name); }
void CloseLibrary(void* library) { dlclose(library); }

bool IsResident(const std::filesystem::path& path) {
    // RTLD_NOLOAD loads nothing, yet a hit still adds a reference, which the dlclose below gives
    // back.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

std::function<void()> MakeDibHandle(const std::vector<uint8_t>* bytes, imageio3::DibHandle& handle) {
    auto block = std::make_shared<std::pair<imageio3::DibBlock, std::vector<uint8_t>>>();
    if (bytes) {
        block->second = *bytes;
        block->first = {block->second.data(), block->second.size()};
    } else {
        block->first = {nullptr, 16};
    }
    handle = &block->first;
    // The capture keeps the block alive: its memory goes with the last copy of this function, not
    // when it is called.
    return [block] {};
}

std::function<void()> MakePipe(const std::filesystem::path& folder, std::string& path) {
    path = (folder / "pipe").string();
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
    // The FIFO is an entry in the folder and goes when that is removed.
    return [] {};
}

long PeakResidentKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::function<void()> RedirectStderr(std::FILE* file) {
    // Flushed before each switch, so that buffered text reaches the target it was written for.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(::fileno(file), STDERR_FILENO);
    return [saved] {
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    };
}

}  // namespace testsupport::system
