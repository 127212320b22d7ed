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
    if (!entry.is_regular_file(error)) return false;
    const auto kind = imageio3::KindOfFileName(entry.path().string());
    return kind != imageio3::FileKind::Refused && kind != imageio3::FileKind::Folder;
}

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
    for (Iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!IsPictureFile(*it)) continue;
        const fs::path below = it->path().lexically_relative(folder);
        found.emplace_back(it->path().string(), (below.parent_path() / below.stem()).string());
    }
    if (error) problem = folder.string() + ": cannot be listed: " + error.message();
    std::sort(found.begin(), found.end());
    return found;
}

std::string SamePathKey(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? fs::absolute(path).lexically_normal().string() : canonical.string();
}

}  // namespace

BatchPlan PlanBatch(std::span<const char* const> inputs, const std::string& pattern, bool recurse) {
    BatchPlan plan;
    std::map<std::string, std::string> takenBy;  // output -> input
    const auto add = [&](const std::string& input, const std::string& name) {
        std::string output = OutputFor(pattern, name);
        const std::string key = SamePathKey(output);
        if (key == SamePathKey(input)) {
            plan.refused.push_back(input + ": its output " + output + " would replace it");
        } else if (const auto [at, added] = takenBy.emplace(key, input); !added) {
            plan.refused.push_back(input + ": its output " + output + " is already that of " + at->second);
        } else {
            plan.jobs.push_back({input, std::move(output)});
        }
    };
    for (const char* input : inputs) {
        std::error_code error;
        if (!fs::is_directory(input, error)) {
            add(input, fs::path(input).stem().string());
            continue;
        }
        std::string problem;
        const auto pictures = recurse ? FolderPictures<fs::recursive_directory_iterator>(input, problem)
                                      : FolderPictures<fs::directory_iterator>(input, problem);
        if (!problem.empty()) plan.refused.push_back(problem);
        for (const auto& [path, name] : pictures) add(path, name);
    }
    return plan;
}

int RunBatch(ModuleHost& module, const BatchPlan& plan, unsigned workers, bool showProgress, const JobRunner& run) {
    Progress progress(plan.jobs.size() + plan.refused.size(), showProgress);
    std::atomic<bool> failed = !plan.refused.empty();
    for (const auto& line : plan.refused) progress.Done(line);

    std::vector<std::unique_ptr<ModuleHost>> more;
    const size_t wanted = std::clamp<size_t>(workers, 1, std::max<size_t>(plan.jobs.size(), 1));
    while (more.size() + 1 < wanted) {
        auto worker = std::make_unique<ModuleHost>();
        if (!*worker) break;
        more.push_back(std::move(worker));
    }

    std::atomic<size_t> next = 0;
    const auto work = [&](const ModuleHost& own) {
        for (size_t i; (i = next++) < plan.jobs.size();) {
            const Job& job = plan.jobs[i];
            std::string why;
            try {
                why = run(own, job);
            } catch (const std::exception& e) {
                why = e.what();
            }
            if (!why.empty()) failed = true;
            progress.Done(why.empty() ? why : job.input + ": " + why);
        }
    };
    {
        std::vector<std::jthread> threads;
        for (const auto& worker : more) threads.emplace_back(work, std::cref(*worker));
        work(module);
    }
    return failed ? 1 : 0;
}

}  // namespace host
