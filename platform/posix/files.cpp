#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

// Files past 2 GiB need 64-bit offsets on 32-bit targets too.
static_assert(sizeof(off_t) == 8, "build with -D_FILE_OFFSET_BITS=64");

namespace platform {
namespace {

bool IsRegular(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens without blocking, so that opening a pipe or a device cannot hang (regular
// files read the same either way), and takes the advisory lock without waiting.
// -1 when either fails.
int OpenLocked(const char* path, int access, int lock) {
    const int fd = ::open(path, access | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    if ((access == O_RDONLY && !IsRegular(fd)) || flock(fd, lock | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class PosixFile final : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { ::close(fd_); }

    size_t Read(void* buffer, size_t count) override {
        size_t done = 0;
        auto* out = static_cast<char*>(buffer);
        while (done < count) {
            const ssize_t n = ::read(fd_, out + done, count - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        return done;
    }

    bool Seek(uint64_t offsetFromStart) override {
        return ::lseek(fd_, static_cast<off_t>(offsetFromStart), SEEK_SET) >= 0;
    }

private:
    int fd_;
};

class PosixWriteLock final : public WriteLock {
public:
    explicit PosixWriteLock(int fd) : fd_(fd) {}
    ~PosixWriteLock() override { ::close(fd_); }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<File> File::OpenRead(const char* path, Share share) {
    if (!path || !*path) return nullptr;
    const int fd = OpenLocked(path, O_RDONLY, share == Share::Read ? LOCK_SH : LOCK_EX);
    return fd < 0 ? nullptr : std::make_unique<PosixFile>(fd);
}

std::unique_ptr<WriteLock> WriteLock::Open(const char* path) {
    if (!path) return nullptr;
    const int fd = OpenLocked(path, O_WRONLY, LOCK_EX);
    return fd < 0 ? nullptr : std::make_unique<PosixWriteLock>(fd);
}

bool IsDirectoryOnDisk(const char* path) {
    struct stat st {};
    return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
