// What a save's target is on disk: the file at the end of its symbolic links.
#pragma once

#include <sys/stat.h>

#include <optional>

#include "save_target.h"

namespace platform::detail {

struct ResolvedTarget {
    TargetPath path;                      // where the replacement takes its name
    std::optional<struct stat> existing;  // what has that name, when anything has
};

// Follows the links at `target`; none, with the reason, when the path is
// refused or its links end nowhere.
std::optional<ResolvedTarget> ResolveTarget(const char* target, SaveRefusal& refusal);

}  // namespace platform::detail
