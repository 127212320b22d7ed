// Helpers shared by the tests: paths of the build and corpus, the module search
// order, captured messages, temporary folders and files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace testsupport {

std::filesystem::path CorpusDir();    // ../shared/corpus
std::filesystem::path SharedDir();    // ../shared
std::filesystem::path LibDir();       // the module and the real siblings
std::filesystem::path DoublesDir();   // the sibling test doubles
std::filesystem::path NoExportDir();  // doubles built without CreateClassOnce
std::filesystem::path EmptyDir();     // a folder with no modules at all
extern const char kModuleSuffix[];    // a module's file name ending here: ".so", ".dll"

// Puts `folder` first in the module search order for the scope's lifetime.
class ScopedSearchPath {
public:
    explicit ScopedSearchPath(const std::filesystem::path& folder);
    // The folders in order, first to last.
    explicit ScopedSearchPath(const std::vector<std::filesystem::path>& folders);
    ~ScopedSearchPath();
    ScopedSearchPath(const ScopedSearchPath&) = delete;
    ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

private:
    std::function<void()> undo_;
};

// Makes `folder` the working directory for the scope's lifetime.
class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingDirectory() { std::filesystem::current_path(previous_); }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

// Collects the user-visible messages shown during the scope.
class MessageCapture {
public:
    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;
    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
    platform::MessageSink previous_;
};

// A fresh folder removed with everything in it at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Whether the library (a path, or a file name matched against loaded libraries'
// names) is loaded in this process.
bool ResidentInProcess(const std::filesystem::path& library);
// A DIB memory handle holding a copy of `bytes`, made as a host makes one: a
// movable global block on Windows, a DibBlock elsewhere. Empty() holds no memory.
class DibMemory {
public:
    explicit DibMemory(const std::vector<uint8_t>& bytes);
    static DibMemory Empty();
    ~DibMemory() { free_(); }
    DibMemory(const DibMemory&) = delete;
    DibMemory& operator=(const DibMemory&) = delete;
    DibMemory(DibMemory&& other) noexcept;
    imageio3::DibHandle handle() const { return handle_; }

private:
    DibMemory() = default;
    imageio3::DibHandle handle_{};
    std::function<void()> free_ = [] {};
};

// A pipe under a path that opens as a file's does, for the scope's lifetime.
class ScopedPipe {
public:
    explicit ScopedPipe(const TempDir& dir);
    ~ScopedPipe() { remove_(); }
    ScopedPipe(const ScopedPipe&) = delete;
    ScopedPipe& operator=(const ScopedPipe&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::function<void()> remove_;
};

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::filesystem::path& folder);

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

}  // namespace testsupport
