/*
 * Walks from a save's target through its symbolic links, one hop per turn, to the name the
 * replacement will take. Each turn splits the path, examines it with lstat and, for a link,
 * rebuilds the path from the link's text.
 */
#include "save_target_posix.h"

#include <unistd.h>

#include <array>
#include <climits>

namespace platform::detail {
namespace {

constexpr std::string_view kSeparators = "/";

}  // namespace

std::optional<ResolvedTarget> ResolveTarget(const char* target, SaveRefusal& refusal) {
    if (!target) {
        refusal = SaveRefusal::NoName;
        return std::nullopt;
    }
    refusal = CheckLength(target);
    if (refusal != SaveRefusal::None) return std::nullopt;
    std::string path = target;
    // The bound is inclusive because the file after the last permitted link needs a look of its
    // own.
    for (int links = 0; links <= kMostLinks; ++links) {
        auto split = SplitTarget(path, kSeparators, refusal);
        if (!split) return std::nullopt;
        struct stat st {};
        // Nothing there, or a folder that cannot be searched: creating the
        // temporary file tells which.
        if (::lstat(path.c_str(), &st) != 0) return ResolvedTarget{std::move(*split), std::nullopt};
        if (!S_ISLNK(st.st_mode)) return ResolvedTarget{std::move(*split), st};
        std::array<char, PATH_MAX> text{};
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        // readlink cuts long text silently, so a full buffer counts as failure.
        if (length <= 0 || static_cast<size_t>(length) >= text.size()) break;
        path = FollowLink(*split, std::string_view(text.data(), static_cast<size_t>(length)), kSeparators);
    }
    refusal = SaveRefusal::LinkLoop;
    return std::nullopt;
}

}  // namespace platform::detail
