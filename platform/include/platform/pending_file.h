// Saving a file whole or not at all: the content goes to a temporary file beside
// its target, reaches the disk, and only then takes a name, so a reader never sees
// half a file and a failed save leaves what was there as it was. Every writer, the
// codec's and the siblings', saves through here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

class PendingFile {
public:
    // An empty temporary file in the folder of `target`, with the permissions
    // `target` has when it is a file already, else those a new file gets.
    // Null on failure.
    static std::unique_ptr<PendingFile> Beside(const char* target);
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

protected:
    PendingFile() = default;
};

// Beside, Write and Replace in one.
bool ReplaceFile(const char* target, std::span<const uint8_t> bytes);

}  // namespace platform
