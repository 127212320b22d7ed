#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace platform {
namespace {

bool IsRegular(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::unique_ptr<File> File::OpenRead(const char* path, Share share) {
    if (!path || !*path) return nullptr;
    // Non-blocking, so that opening a pipe or a device cannot hang; regular files
    // read the same either way.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    const int lock = share == Share::Read ? LOCK_SH : LOCK_EX;
    if (!IsRegular(fd) || flock(fd, lock | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<File>(new File(fd));
}

File::~File() { ::close(fd_); }

size_t File::Read(void* buffer, size_t count) {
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

bool File::Seek(uint64_t offsetFromStart) {
    return ::lseek(fd_, static_cast<off_t>(offsetFromStart), SEEK_SET) >= 0;
}

std::unique_ptr<WriteLock> WriteLock::Open(const char* path) {
    if (!path) return nullptr;
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<WriteLock>(new WriteLock(fd));
}

WriteLock::~WriteLock() { ::close(fd_); }

bool IsDirectoryOnDisk(const char* path) {
    struct stat st {};
    return path && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
