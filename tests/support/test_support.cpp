/*
 * Ties what the system calls hand back to object lifetimes: the scope classes make their change in
 * the constructor's initializer list and put things back in the destructor. The path helpers build
 * on folders fixed by macros at compile time.
 */
#include "test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

#include "system.h"

namespace testsupport {

std::filesystem::path SharedDir() { return IMAGEIO3_TEST_SHARED_DIR; }
std::filesystem::path CorpusDir() { return SharedDir() / "corpus"; }
std::filesystem::path LibDir() { return IMAGEIO3_TEST_LIB_DIR; }
std::filesystem::path DoublesDir() { return IMAGEIO3_TEST_DOUBLES_DIR; }
std::filesystem::path NoExportDir() { return DoublesDir() / "noexport"; }
std::filesystem::path EmptyDir() { return DoublesDir() / "empty"; }

ScopedSearchPath::ScopedSearchPath(const std::filesystem::path& folder) : undo_(system::SearchFirst({folder})) {}

ScopedSearchPath::ScopedSearchPath(const std::vector<std::filesystem::path>& folders)
    : undo_(system::SearchFirst(folders)) {}

// Nested scopes must end in reverse order, as each undo puts back the setting its own constructor
// found.
ScopedSearchPath::~ScopedSearchPath() { undo_(); }

// The sink holds `this`, so the object must stay where it is until the destructor puts the
// previous sink back.
MessageCapture::MessageCapture()
    : previous_(platform::SetMessageSink([this](const char* text) { messages_.emplace_back(text); })) {}

MessageCapture::~MessageCapture() { platform::SetMessageSink(std::move(previous_)); }

bool ResidentInProcess(const std::filesystem::path& library) { return system::IsResident(library); }

TempDir::TempDir() : path_(system::MakeTempDir()) {}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// handle_ is declared before free_, so its own initializer has run before this call fills it in.
DibMemory::DibMemory(const std::vector<uint8_t>& bytes) : free_(system::MakeDibHandle(&bytes, handle_)) {}

DibMemory DibMemory::Empty() {
    DibMemory memory;
    memory.free_ = system::MakeDibHandle(nullptr, memory.handle_);
    return memory;
}

// The source gets a callable that does nothing, not an empty one, because its destructor still
// calls free_.
DibMemory::DibMemory(DibMemory&& other) noexcept
    : handle_(std::exchange(other.handle_, imageio3::DibHandle{})), free_(std::exchange(other.free_, [] {})) {}

ScopedPipe::ScopedPipe(const TempDir& dir) : remove_(system::MakePipe(dir.path(), path_)) {}

std::vector<std::string> Listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace testsupport
