#include "test_support.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace testsupport {

std::filesystem::path SharedDir() { return IMAGEIO3_TEST_SHARED_DIR; }
std::filesystem::path CorpusDir() { return SharedDir() / "corpus"; }
std::filesystem::path LibDir() { return IMAGEIO3_TEST_LIB_DIR; }
std::filesystem::path DoublesDir() { return IMAGEIO3_TEST_DOUBLES_DIR; }
std::filesystem::path NoExportDir() { return DoublesDir() / "noexport"; }
std::filesystem::path EmptyDir() { return DoublesDir() / "empty"; }

ScopedSearchPath::ScopedSearchPath(const std::filesystem::path& folder) {
    if (const char* old = std::getenv("LD_LIBRARY_PATH")) {
        previous_ = old;
        hadPrevious_ = true;
    }
    ::setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
}

ScopedSearchPath::~ScopedSearchPath() {
    if (hadPrevious_)
        ::setenv("LD_LIBRARY_PATH", previous_.c_str(), 1);
    else
        ::unsetenv("LD_LIBRARY_PATH");
}

MessageCapture::MessageCapture()
    : previous_(platform::SetMessageSink([this](const char* text) { messages_.emplace_back(text); })) {}

MessageCapture::~MessageCapture() { platform::SetMessageSink(std::move(previous_)); }

bool ResidentInProcess(const std::filesystem::path& library) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "imageio3-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testsupport
