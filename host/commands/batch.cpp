/*
 * Turns operands into a list of pictures, gives each an output path and works through them on
 * several threads. PlanBatch builds on ListInputs and carries its refusals along; RunBatch takes
 * inputs and refusals separately, and one refusal is enough for exit status 1. The threads share
 * an atomic index, a failure flag and the progress display, while each has a ModuleHost of its
 * own.
 */
#include "batch.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <thread>

#include "imageio3/file_kinds.h"
#include "progress.h"

namespace host {
namespace {

namespace fs = std::filesystem;

bool IsPictureFile(const fs::directory_entry& entry) {
    std::error_code error;
    // With the error code, an entry that cannot be queried is skipped instead of ending the
    // listing with an exception.
    if (!entry.is_regular_file(error)) return false;
    const auto kind = imageio3::KindOfFileName(entry.path().string());
    return kind != imageio3::FileKind::Refused && kind != imageio3::FileKind::Folder;
}

// Only the first "%s" is replaced. For the name "sub/a", the pattern "out/%s.png" gives
// "out/sub/a.png" and the plain folder "out" gives "out/sub/a.jpg".
std::string OutputFor(const std::string& pattern, const std::string& name) {
    const auto at = pattern.find("%s");
    if (at == std::string::npos) return (fs::path(pattern) / (name + ".jpg")).string();
    return pattern.substr(0, at) + name + pattern.substr(at + 2);
}

// The picture files below `folder` with their names (paths below it, no extension), sorted.
template <class Iterator>
std::vector<std::pair<std::string, std::string>> FolderPictures(const fs::path& folder, std::string& problem) {
    std::vector<std::pair<std::string, std::string>> found;
    std::error_code error;
    // Advances with increment(error) because ++ would throw. An error ends the loop, and the
    // pictures found so far are still returned beside the problem.
    for (Iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!IsPictureFile(*it)) continue;
        const fs::path below = it->path().lexically_relative(folder);
        found.emplace_back(it->path().string(), (below.parent_path() / below.stem()).string());
    }
    if (error) problem = folder.string() + ": cannot be listed: " + error.message();
    // Directory order is unspecified; sorting makes it repeatable which of two clashing inputs
    // keeps its output.
    std::sort(found.begin(), found.end());
    return found;
}

// An output need not exist yet, so only the existing part of its path has links resolved and the
// rest is normalised as text. "out/../a.jpg" and "a.jpg" thus share a key when "out" is a plain
// folder or does not exist.
std::string SamePathKey(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path).lexically_normal().string() : canonical.string();
}

}  // namespace

InputList ListInputs(std::span<const char* const> operands, bool recurse) {
    InputList list;
    for (const char* operand : operands) {
        std::error_code error;
        // A path that is missing or cannot be queried also lands here and is listed as a file, not
        // refused.
        if (!fs::is_directory(operand, error)) {
            list.inputs.push_back({operand, fs::path(operand).stem().string()});
            continue;
        }
        std::string problem;
        auto pictures = recurse ? FolderPictures<fs::recursive_directory_iterator>(operand, problem)
                                : FolderPictures<fs::directory_iterator>(operand, problem);
        if (!problem.empty()) list.refused.push_back(problem);
        for (auto& [path, name] : pictures) list.inputs.push_back({std::move(path), std::move(name)});
    }
    return list;
}

BatchPlan PlanBatch(std::span<const char* const> operands, const std::string& pattern, bool recurse) {
    InputList list = ListInputs(operands, recurse);
    BatchPlan plan{{}, std::move(list.refused)};
    std::map<std::string, std::string> takenBy;  // output -> input
    for (const Input& input : list.inputs) {
        std::string output = OutputFor(pattern, input.name);
        const std::string key = SamePathKey(output);
        // Tested before the key is claimed, so an input refused here does not block a later one
        // from that output.
        if (key == SamePathKey(input.path)) {
            plan.refused.push_back(input.path + ": its output " + output + " would replace it");
        } else if (const auto [at, added] = takenBy.emplace(key, input.path); !added) {
            plan.refused.push_back(input.path + ": its output " + output + " is already that of " + at->second);
        } else {
            plan.jobs.push_back({input.path, std::move(output)});
        }
    }
    return plan;
}

// hardware_concurrency may return 0 when the count is unknown, hence the floor of one.
unsigned WorkersOr(unsigned asked) { return asked ? asked : std::max(1u, std::thread::hardware_concurrency()); }

int RunBatch(ModuleHost& module, std::span<const std::string> inputs, std::span<const std::string> refused,
             unsigned workers, bool showProgress, const JobRunner& run) {
    Progress progress(inputs.size() + refused.size(), showProgress);
    std::atomic<bool> failed = !refused.empty();
    for (const auto& line : refused) progress.Done(line);

    std::vector<std::unique_ptr<ModuleHost>> more;
    // No more workers than inputs: 8 asked for 3 inputs gives 3. The inner max keeps the upper
    // bound at 1 for an empty list, as clamp requires bounds in order.
    const size_t wanted = std::clamp<size_t>(workers, 1, std::max<size_t>(inputs.size(), 1));
    while (more.size() + 1 < wanted) {
        auto worker = std::make_unique<ModuleHost>();
        // A module that cannot be set up ends the growth, and the batch runs on the workers it
        // has.
        if (!*worker) break;
        more.push_back(std::move(worker));
    }

    std::atomic<size_t> next = 0;
    const auto work = [&](const ModuleHost& own) {
        // The atomic increment returns the old value, so each index goes to exactly one thread and
        // a slow picture does not hold up the others.
        for (size_t i; (i = next++) < inputs.size();) {
            std::string why;
            try {
                why = run(own, i);
            } catch (const std::exception& e) {
                why = e.what();
            }
            if (!why.empty()) failed = true;
            progress.Done(why.empty() ? why : inputs[i] + ": " + why);
        }
    };
    {
        // The calling thread is a worker too, which is why one fewer is created above. The jthread
        // destructors join at the end of this block, so the flag is read only after all work is
        // done and the modules outlive their threads.
        std::vector<std::jthread> threads;
        for (const auto& worker : more) threads.emplace_back(work, std::cref(*worker));
        work(module);
    }
    return failed ? 1 : 0;
}

}  // namespace host
