#include "platform/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <utility>

#include "file_mode.h"

namespace platform {
namespace {

constexpr char kTemporaryName[] = ".XXXXXX.tmp";
constexpr int kTemporarySuffix = 4;  // ".tmp"

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

// A new name reaches the disk only with its folder.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

class PosixPendingFile final : public PendingFile {
public:
    // `folder` is empty or ends in '/'. The temporary name is short whatever the
    // length of the target's, so a target of the longest name still gets one.
    PosixPendingFile(std::string target, const std::string& folder)
        : target_(std::move(target)), folder_(folder), path_(folder + kTemporaryName) {
        fd_ = ::mkostemps(path_.data(), kTemporarySuffix, O_CLOEXEC);
        named_ = fd_ >= 0;
    }
    ~PosixPendingFile() override {
        if (fd_ >= 0) ::close(fd_);
        if (named_) ::unlink(path_.c_str());
    }

    bool Open(const char* target) { return fd_ >= 0 && ::fchmod(fd_, detail::ModeFor(target)) == 0; }

    bool Write(std::span<const uint8_t> bytes) override { return fd_ >= 0 && WriteAll(fd_, bytes); }
    const std::string& path() const override { return path_; }

    bool Replace() override {
        if (!Finish() || ::rename(path_.c_str(), target_.c_str()) != 0) return false;
        named_ = false;
        SyncFolder(folder_);
        return true;
    }

    Published PublishAs(std::string_view name) override {
        if (name.empty() || name.find('/') != std::string_view::npos || !Finish()) return Published::Failed;
        try {
            if (::link(path_.c_str(), (folder_ + std::string(name)).c_str()) != 0)
                return errno == EEXIST ? Published::NameTaken : Published::Failed;
        } catch (const std::bad_alloc&) {
            return Published::Failed;
        }
        SyncFolder(folder_);
        return Published::Done;
    }

private:
    // The content on disk and the file closed, once; nothing is written after.
    bool Finish() {
        if (fd_ < 0) return finished_;
        const bool synced = ::fsync(fd_) == 0;
        finished_ = ::close(std::exchange(fd_, -1)) == 0 && synced;
        return finished_;
    }

    std::string target_;
    std::string folder_;
    std::string path_;
    int fd_ = -1;
    bool named_ = false;     // the temporary name exists
    bool finished_ = false;  // synced and closed without error
};

}  // namespace

std::unique_ptr<PendingFile> PendingFile::Beside(const char* target) {
    if (!target) return nullptr;
    try {
        const std::string path(target);
        const size_t slash = path.rfind('/');
        const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
        if (nameStart == path.size()) return nullptr;
        auto file = std::make_unique<PosixPendingFile>(path, path.substr(0, nameStart));
        if (!file->Open(target)) return nullptr;
        return file;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool ReplaceFile(const char* target, std::span<const uint8_t> bytes) {
    const auto file = PendingFile::Beside(target);
    return file && file->Write(bytes) && file->Replace();
}

}  // namespace platform
