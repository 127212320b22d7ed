// Many pictures converted at once: the inputs (files, and folders with -r
// recursed) planned into jobs with their output paths, then run by workers that
// each hold their own ImageIO object.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "module_host.h"

namespace host {

struct Job {
    std::string input;
    std::string output;
};

struct BatchPlan {
    std::vector<Job> jobs;
    std::vector<std::string> refused;  // "INPUT: reason", in input order
};

// Output paths come from `pattern`: its "%s" replaced by the input's name without
// its extension (for a file found in a folder input, its path below that folder),
// or, without "%s", a folder to write NAME.jpg into. A folder input contributes
// the files whose kind the module reads; an input whose output another input
// already takes, or that would be its own output, is refused.
BatchPlan PlanBatch(std::span<const char* const> inputs, const std::string& pattern, bool recurse);

// Converts one job; an empty string for success, else the reason it failed.
using JobRunner = std::function<std::string(const ModuleHost& module, const Job& job)>;

// Runs the jobs on `workers` threads (`module` is the first one's); refused
// inputs and failures are reported on standard error, with a progress bar when
// `showProgress`. Exit status: 0 when every input was converted, else 1.
int RunBatch(ModuleHost& module, const BatchPlan& plan, unsigned workers, bool showProgress, const JobRunner& run);

}  // namespace host
