/*
 * Settles the questions of a save that need no system call: path length, the split into folder and
 * name, where a link leads, and whether an existing file may be replaced. Callers pass in the path
 * separators and what they found on the disk, so the answers depend on the arguments alone.
 * Refusals travel back as SaveRefusal codes, which Describe turns into text.
 */
#include "save_target.h"

#include <array>
#include <utility>

namespace platform {

const char* Describe(SaveRefusal refusal) {
    static constexpr std::array<std::pair<SaveRefusal, const char*>, 10> kTexts{{
        {SaveRefusal::None, "saved"},
        {SaveRefusal::NoName, "the path names no file"},
        {SaveRefusal::PathTooLong, "the path is 260 bytes or longer"},
        {SaveRefusal::LinkLoop, "the symbolic links of the path lead to no file"},
        {SaveRefusal::NotRegularFile, "the path names something other than a regular file"},
        {SaveRefusal::NotWritable, "the file is not writable by the caller"},
        {SaveRefusal::OwnerNotKept, "the file's owner or group could not be kept"},
        {SaveRefusal::NoTemporaryFile, "no new file can be made in the file's folder"},
        {SaveRefusal::WriteFailed, "the content could not be written to the disk"},
        {SaveRefusal::ReplaceFailed, "the content could not take the file's name"},
    }};
    for (const auto& [code, text] : kTexts)
        if (code == refusal) return text;
    return "unknown";
}

namespace detail {

SaveRefusal CheckLength(std::string_view path) {
    // The size leaves out the terminating zero: 259 bytes pass, 260 do not.
    return path.size() >= kPathLimit ? SaveRefusal::PathTooLong : SaveRefusal::None;
}

std::optional<TargetPath> SplitTarget(std::string_view path, std::string_view separators, SaveRefusal& refusal) {
    const size_t separator = path.find_last_of(separators);
    // "a/b.png" splits into "a/" and "b.png"; "b.png" alone gets an empty folder. An empty path
    // and "a/" both leave no name.
    const size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    if (nameStart == path.size()) {
        refusal = SaveRefusal::NoName;
        return std::nullopt;
    }
    return TargetPath{std::string(path.substr(0, nameStart)), std::string(path.substr(nameStart))};
}

std::string FollowLink(const TargetPath& link, std::string_view text, std::string_view separators) {
    if (!text.empty() && separators.find(text.front()) != std::string_view::npos) return std::string(text);
    // Joined without tidying: "../c" in "a/" gives "a/../c".
    return link.folder + std::string(text);
}

SaveRefusal Judge(const ExistingTarget& existing) {
    // The first failed check names the reason.
    if (!existing.regular) return SaveRefusal::NotRegularFile;
    if (!existing.writable) return SaveRefusal::NotWritable;
    if (!existing.ownerKept) return SaveRefusal::OwnerNotKept;
    return SaveRefusal::None;
}

}  // namespace detail
}  // namespace platform
