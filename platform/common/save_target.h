// The rules of a save that hold on every system: which targets may be replaced,
// and why the others are not. The system's own code finds out what is there.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pending_file.h"

namespace platform::detail {

// Open's limit, the terminating zero included.
constexpr size_t kPathLimit = 260;
// Symbolic links followed before the target counts as a loop, as the kernel does.
constexpr int kMostLinks = 40;

struct TargetPath {
    std::string folder;  // empty, or ending in a separator
    std::string name;
};

// None, or PathTooLong for a path of kPathLimit bytes or more: the caller's
// path, not the one its links lead to.
SaveRefusal CheckLength(std::string_view path);

// The path split at its last separator; none, with NoName, when nothing follows it.
std::optional<TargetPath> SplitTarget(std::string_view path, std::string_view separators, SaveRefusal& refusal);

// A link's text taken from the folder the link lies in, unless it is absolute.
std::string FollowLink(const TargetPath& link, std::string_view text, std::string_view separators);

// What the system found under the target's name.
struct ExistingTarget {
    bool regular = false;
    bool writable = false;    // the caller could open it for writing
    bool ownerKept = false;   // the replacement has the file's owner and group
};

// None when the file may be replaced.
SaveRefusal Judge(const ExistingTarget& existing);

// A pending file that keeps the reason its last step failed.
class RefusingPendingFile : public PendingFile {
public:
    SaveRefusal refusal() const override { return refusal_; }

protected:
    // `ok`, with `otherwise` kept as the reason when it is false.
    bool Settle(bool ok, SaveRefusal otherwise) {
        refusal_ = ok ? SaveRefusal::None : otherwise;
        return ok;
    }
    Published Fail(SaveRefusal refusal) {
        refusal_ = refusal;
        return Published::Failed;
    }

private:
    SaveRefusal refusal_ = SaveRefusal::None;
};

// The system's temporary file beside `target`, under the rules above; null, with
// the reason, when the save is refused. PendingFile::Beside and ReplaceFile stand
// on it (pending_file.cpp).
std::unique_ptr<PendingFile> OpenBeside(const char* target, SaveRefusal& refusal);

}  // namespace platform::detail
