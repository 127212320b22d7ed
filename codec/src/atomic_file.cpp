// Replacing a file only by a complete one: a temporary file beside the target,
// written, synced and renamed over it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "encoders.h"

namespace imgcodec {
namespace {

// The temporary file; unlinked unless it was renamed into place.
class TempFile {
public:
    explicit TempFile(std::string pattern) : path_(std::move(pattern)) {
        // mkostemp writes the name it chose over the X's in path_, which therefore names the real
        // file from here on.
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        exists_ = fd_ >= 0;
    }
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (exists_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    explicit operator bool() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    bool Close() {
        // fd_ is cleared before the close, so the destructor does not close the descriptor again
        // even when this close fails.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

    bool RenameTo(const char* target) {
        if (::rename(path_.c_str(), target) != 0) return false;
        // The temporary name is gone after the rename, so the destructor has nothing to unlink.
        exists_ = false;
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
    bool exists_ = false;
};

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        // A signal that arrives before anything is written is no failure; the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // write may take fewer bytes than offered, so the loop goes on with the rest.
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

// The mode a newly created file gets: 0666 less the process's umask, read
// without changing it.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    // Without a readable Umask line, the mode is what a umask of 022 would give.
    return 0644;
}

mode_t ModeFor(const char* target) {
    struct stat existing {};
    // A regular file that is replaced passes its permission bits on to its successor.
    if (::stat(target, &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
    return NewFileMode();
}

void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool Replace(const char* path, std::span<const uint8_t> bytes) {
    const std::string target(path);
    const size_t slash = target.rfind('/');
    // "pics/a.bmp" splits into "pics/" and "a.bmp", giving the pattern "pics/.a.bmp.XXXXXX"; a
    // bare "a.bmp" has "." as its folder to sync.
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty()) return false;

    TempFile temp((slash == std::string::npos ? "" : folder) + "." + name + ".XXXXXX");
    if (!temp) return false;
    // mkostemp creates the file with mode 0600, hence the fchmod. The contents are synced and
    // closed before the rename, so the target's name never moves to a file whose write reported an
    // error; on failure the old target stays.
    if (::fchmod(temp.fd(), ModeFor(path)) != 0 || !WriteAll(temp.fd(), bytes) || ::fsync(temp.fd()) != 0 ||
        !temp.Close() || !temp.RenameTo(path))
        return false;
    // The new name is an entry of the folder, which needs its own sync; a failure there goes
    // unreported, as the target is already replaced.
    SyncFolder(folder);
    return true;
}

}  // namespace

bool WriteFileAtomically(const char* path, std::span<const uint8_t> bytes) {
    if (!path || !*path) return false;
    try {
        return Replace(path, bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace imgcodec
