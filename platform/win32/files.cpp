/*
 * Opens existing disk files for reading or as a write lock, and tells folders from other paths.
 * Both factories go through one opening helper and hand the handle to the object they return,
 * which closes it when destroyed. Failures come back as null, false or a short count, without the
 * system's error code.
 */
#include "os/windows_api.h"
#include "platform/platform.h"

namespace platform {
namespace {

// Opens an existing regular file with `access` and `share`; anything but a disk
// file (a folder fails to open, a pipe or a device is refused) gives no handle.
detail::Handle OpenShared(const char* path, DWORD access, DWORD share) {
    detail::Handle file(CreateFileA(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file && GetFileType(file.get()) != FILE_TYPE_DISK) file.Reset();
    return file;
}

class Win32File final : public File {
public:
    explicit Win32File(detail::Handle file) : file_(std::move(file)) {}

    size_t Read(void* buffer, size_t count) override {
        size_t done = 0;
        auto* out = static_cast<char*>(buffer);
        while (done < count) {
            const size_t left = count - done;
            // ReadFile takes a 32-bit count, so a 3 GiB request goes out as pieces of at most 1
            // GiB.
            const DWORD chunk = left > (DWORD{1} << 30) ? DWORD{1} << 30 : static_cast<DWORD>(left);
            DWORD read = 0;
            // An error ends the loop just as the end of the file does, and the bytes read so far
            // still count.
            if (!ReadFile(file_.get(), out + done, chunk, &read, nullptr) || read == 0) break;
            done += read;
        }
        return done;
    }

    bool Seek(uint64_t offsetFromStart) override {
        LARGE_INTEGER offset{};
        offset.QuadPart = static_cast<LONGLONG>(offsetFromStart);
        // A larger offset would turn negative in the cast, so it is refused before the file
        // pointer moves.
        return offsetFromStart <= static_cast<uint64_t>(INT64_MAX) &&
               SetFilePointerEx(file_.get(), offset, nullptr, FILE_BEGIN);
    }

private:
    detail::Handle file_;
};

// The open handle is the lock: its share mode admits other readers but no second writer.
class Win32WriteLock final : public WriteLock {
public:
    explicit Win32WriteLock(detail::Handle file) : file_(std::move(file)) {}

private:
    detail::Handle file_;
};

}  // namespace

std::unique_ptr<File> File::OpenRead(const char* path, Share share) {
    if (!path || !*path) return nullptr;
    auto file = OpenShared(path, GENERIC_READ, share == Share::Read ? FILE_SHARE_READ : 0);
    return file ? std::make_unique<Win32File>(std::move(file)) : nullptr;
}

std::unique_ptr<WriteLock> WriteLock::Open(const char* path) {
    if (!path) return nullptr;
    auto file = OpenShared(path, GENERIC_WRITE, FILE_SHARE_READ);
    return file ? std::make_unique<Win32WriteLock>(std::move(file)) : nullptr;
}

bool IsDirectoryOnDisk(const char* path) {
    if (!path) return false;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace platform
