// Helpers shared by the tests: paths of the build and corpus, the module search
// order, captured messages, temporary folders and files.
#pragma once

#include <cstdint>
#include <filesystem>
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

// Puts `folder` first in the module search order for the scope's lifetime.
class ScopedSearchPath {
public:
    explicit ScopedSearchPath(const std::filesystem::path& folder);
    ~ScopedSearchPath();
    ScopedSearchPath(const ScopedSearchPath&) = delete;
    ScopedSearchPath& operator=(const ScopedSearchPath&) = delete;

private:
    std::string previous_;
    bool hadPrevious_ = false;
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

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

}  // namespace testsupport
