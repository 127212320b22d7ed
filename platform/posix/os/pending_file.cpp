/*
 * Saves through a temporary file that takes the target's name by rename. OpenBeside resolves the
 * target, creates the temporary file beside it and lets Open check the existing file and copy its
 * owner and mode. Writes then append to the descriptor until the first Replace or PublishAs, which
 * syncs and closes it; later writes fail. The destructor closes what is still open and removes the
 * temporary name unless Replace used it up, so abandoning the object at any point cleans up.
 */
#include "platform/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <utility>

#include "file_mode.h"
#include "save_target_posix.h"

namespace platform {
namespace {

using detail::ExistingTarget;
using detail::ResolvedTarget;

constexpr char kTemporaryName[] = ".XXXXXX.tmp";
// mkostemps wants the six X's directly before a suffix of this length, so the two constants change
// together.
constexpr int kTemporarySuffix = 4;  // ".tmp"

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // A write may take only part of the bytes; the rest goes round again.
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

// A new name reaches the disk only with its folder.
void SyncFolder(const std::string& folder) {
    // An empty folder means the working directory. Failure is ignored because the new name is
    // already in place.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The owner and group of `existing` on the open file: true when it has them.
bool GiveOwner(int fd, const struct stat& existing) {
    struct stat own {};
    if (::fstat(fd, &own) != 0) return false;
    // Changing ownership usually needs privilege, so it is tried only when something differs.
    if (own.st_uid == existing.st_uid && own.st_gid == existing.st_gid) return true;
    return ::fchown(fd, existing.st_uid, existing.st_gid) == 0;
}

// Each check runs only if the one before held, since GiveOwner alters the temporary file.
// AT_EACCESS tests the effective user, the one an open would be judged by.
ExistingTarget Examine(int fd, const std::string& path, const struct stat& existing) {
    ExistingTarget target;
    target.regular = S_ISREG(existing.st_mode);
    target.writable = target.regular && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    target.ownerKept = target.writable && GiveOwner(fd, existing);
    return target;
}

class PosixPendingFile final : public detail::RefusingPendingFile {
public:
    // The temporary name is short whatever the length of the target's, so a
    // target of the longest name still gets one.
    explicit PosixPendingFile(ResolvedTarget target)
        : folder_(std::move(target.path.folder)),
          target_(folder_ + target.path.name),
          path_(folder_ + kTemporaryName),
          existing_(target.existing) {
        // Fills the X's of path_ in place, so path_ holds the real name from here on.
        fd_ = ::mkostemps(path_.data(), kTemporarySuffix, O_CLOEXEC);
        named_ = fd_ >= 0;
    }
    ~PosixPendingFile() override {
        if (fd_ >= 0) ::close(fd_);
        if (named_) ::unlink(path_.c_str());
    }

    // The mode, owner and group of the file to be replaced, when it may be.
    SaveRefusal Open() {
        if (fd_ < 0) return SaveRefusal::NoTemporaryFile;
        mode_t mode = detail::NewFileMode();
        if (existing_) {
            const SaveRefusal refusal = detail::Judge(Examine(fd_, target_, *existing_));
            if (refusal != SaveRefusal::None) return refusal;
            mode = existing_->st_mode & 07777;
        }
        // Comes after the change of owner, which can clear the set-user and set-group bits. fchmod
        // ignores the umask, hence NewFileMode applies it beforehand.
        return ::fchmod(fd_, mode) == 0 ? SaveRefusal::None : SaveRefusal::NoTemporaryFile;
    }

    bool Write(std::span<const uint8_t> bytes) override {
        return Settle(fd_ >= 0 && WriteAll(fd_, bytes), SaveRefusal::WriteFailed);
    }
    const std::string& path() const override { return path_; }

    bool Replace() override {
        // Synced before the rename, so that a crash cannot leave the target's name on content that
        // never reached the disk.
        if (!Settle(Finish(), SaveRefusal::WriteFailed)) return false;
        if (!Settle(::rename(path_.c_str(), target_.c_str()) == 0, SaveRefusal::ReplaceFailed)) return false;
        // The rename took the temporary name away; the destructor must not unlink a file that has
        // since come to bear it.
        named_ = false;
        SyncFolder(folder_);
        return true;
    }

    Published PublishAs(std::string_view name) override {
        if (name.empty() || name.find('/') != std::string_view::npos) return Fail(SaveRefusal::NoName);
        if (!Settle(Finish(), SaveRefusal::WriteFailed)) return Published::Failed;
        try {
            // link fails on an existing name where rename would replace it. NameTaken leaves the
            // refusal at None, and the temporary name stays for a further PublishAs or Replace.
            if (::link(path_.c_str(), (folder_ + std::string(name)).c_str()) != 0)
                return errno == EEXIST ? Published::NameTaken : Fail(SaveRefusal::ReplaceFailed);
        } catch (const std::bad_alloc&) {
            return Fail(SaveRefusal::ReplaceFailed);
        }
        Settle(true, SaveRefusal::None);
        SyncFolder(folder_);
        return Published::Done;
    }

private:
    // The content on disk and the file closed, once; nothing is written after.
    bool Finish() {
        // A repeated call gives the first result again.
        if (fd_ < 0) return finished_;
        const bool synced = ::fsync(fd_) == 0;
        // Closes even when the sync failed, and clears fd_ first so that the destructor does not
        // close it twice.
        finished_ = ::close(std::exchange(fd_, -1)) == 0 && synced;
        return finished_;
    }

    // Must stay declared ahead of target_ and path_, whose initialisers read it.
    std::string folder_;  // empty or ending in '/'
    std::string target_;
    std::string path_;
    std::optional<struct stat> existing_;
    int fd_ = -1;
    bool named_ = false;     // the temporary name exists
    bool finished_ = false;  // synced and closed without error
};

}  // namespace

std::unique_ptr<PendingFile> detail::OpenBeside(const char* target, SaveRefusal& refusal) {
    try {
        auto resolved = detail::ResolveTarget(target, refusal);
        if (!resolved) return nullptr;
        auto file = std::make_unique<PosixPendingFile>(std::move(*resolved));
        refusal = file->Open();
        // Dropping the object here also removes its temporary file.
        if (refusal != SaveRefusal::None) return nullptr;
        return file;
    } catch (const std::bad_alloc&) {
        refusal = SaveRefusal::NoTemporaryFile;
        return nullptr;
    }
}

}  // namespace platform
