/*
 * Create opens a new empty file next to the target, the caller fills it by name, and Commit
 * flushes, closes and renames it. The descriptor stays open until then so that Commit can flush;
 * the destructor closes it if Commit never ran and unlinks the file unless the rename succeeded.
 */
#include "replacement_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

namespace dicomio3 {
namespace {

constexpr int kNameAttempts = 16;

// ".1a2b3c4d5e6f7a8b.tmp" in the target's folder: hidden, on the same file
// system, and short whatever the length of the target's name.
std::string TemporaryName(const std::string& target, uint64_t suffix) {
    const auto slash = target.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    char name[32];
    std::snprintf(name, sizeof name, ".%016llx.tmp", static_cast<unsigned long long>(suffix));
    return target.substr(0, nameStart) + name;
}

}  // namespace

std::unique_ptr<ReplacementFile> ReplacementFile::Create(const std::string& target) {
    if (target.empty() || target.back() == '/') return nullptr;
    std::random_device entropy;
    std::mt19937_64 generator((uint64_t{entropy()} << 32) ^ entropy());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string temporary = TemporaryName(target, generator());
        // 0666 lets the process's umask decide, as for any newly created file.
        const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return std::unique_ptr<ReplacementFile>(new ReplacementFile(target, std::move(temporary), descriptor));
        // A fresh name only helps when the last one was taken, so other errors end the attempts.
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

ReplacementFile::~ReplacementFile() {
    if (descriptor_ >= 0) ::close(descriptor_);
    if (!committed_) ::unlink(temporary_.c_str());
}

bool ReplacementFile::Commit() {
    // The data must reach the disk before the rename, or a crash could leave the target name on an
    // incomplete file.
    const bool flushed = ::fsync(descriptor_) == 0;
    const bool closed = ::close(descriptor_) == 0;
    // Set even when close failed, so the destructor does not close a number that may by then
    // belong to another file.
    descriptor_ = -1;
    if (!flushed || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    committed_ = true;
    return true;
}

}  // namespace dicomio3
