// Saving a file whole or not at all: the content goes to a temporary file beside
// its target, reaches the disk, and only then takes a name, so a reader never sees
// half a file and a failed save leaves what was there as it was. Every writer, the
// codec's and the siblings', saves through here.
//
// A save touches only what the caller may change. It is refused when the path is
// 260 bytes or longer (Open refuses such paths, so the file could never be read
// back), when the target is there but is not a regular file (a folder, a FIFO, a
// device), when the caller could not write the file that is there, and when the
// replacement could not be given that file's owner and group. A symbolic link is
// followed to the file it names, which is replaced in its own folder; the link
// stays. The replacement keeps the mode of the file it replaces. A file with
// further hard links is replaced under this name only: the other names keep the
// old content, as with any save by rename.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Why a save did not happen, for a host's log; the contract results stay 0.
enum class SaveRefusal {
    None,
    NoName,             // no path, or a path ending in a folder separator
    PathTooLong,        // 260 bytes or more
    LinkLoop,           // symbolic links that do not end in a file name
    NotRegularFile,     // a folder, FIFO, device or socket has the name
    NotWritable,        // the caller could not write the file that has the name
    OwnerNotKept,       // the file has an owner or group the replacement cannot get
    NoTemporaryFile,    // the target's folder is missing or takes no new file
    WriteFailed,        // writing the content or bringing it to the disk failed
    ReplaceFailed,      // the content could not take the name
};
const char* Describe(SaveRefusal refusal);

class PendingFile {
public:
    // An empty temporary file in the folder of `target` (of the file a symbolic
    // link at `target` leads to), with the mode, owner and group of the file it is
    // to replace, else those a new file gets. Null on failure, with the reason in
    // `refusal` when given.
    static std::unique_ptr<PendingFile> Beside(const char* target, SaveRefusal* refusal = nullptr);
    virtual ~PendingFile() = default;  // the temporary name goes with the object
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    virtual bool Write(std::span<const uint8_t> bytes) = 0;
    // The temporary file, for a writer that writes by name: it is to overwrite it
    // in place, so that it keeps the permissions given it here.
    virtual const std::string& path() const = 0;

    // The content on disk under the target's name, replacing whatever had it.
    virtual bool Replace() = 0;

    enum class Published { Done, NameTaken, Failed };
    // The content on disk also under `name` in the target's folder, unless a file
    // has that name already: nothing is replaced.
    virtual Published PublishAs(std::string_view name) = 0;

    // Why the last Write, Replace or PublishAs failed; None after a success.
    virtual SaveRefusal refusal() const = 0;

protected:
    PendingFile() = default;
};

// Beside, Write and Replace in one; the reason for a failure in `refusal` when given.
bool ReplaceFile(const char* target, std::span<const uint8_t> bytes, SaveRefusal* refusal = nullptr);

}  // namespace platform
