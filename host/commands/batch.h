// Many pictures at once: the inputs (files, and folders with -r recursed), the
// output path of each, and workers that each hold their own ImageIO object.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "module_host.h"

namespace host {

// A picture file to work on and its name: the file name without extension, or,
// for a file found in a folder input, its path below that folder.
struct Input {
    std::string path;
    std::string name;
};

struct InputList {
    std::vector<Input> inputs;
    std::vector<std::string> refused;  // "INPUT: reason", in input order
};

// Files as they are given; a folder gives the files in it (and, with `recurse`,
// in its subfolders) whose kind the module reads, sorted.
InputList ListInputs(std::span<const char* const> operands, bool recurse);

struct Job {
    std::string input;
    std::string output;
};

struct BatchPlan {
    std::vector<Job> jobs;
    std::vector<std::string> refused;
};

// Output paths come from `pattern`: its "%s" replaced by the input's name, or,
// without "%s", a folder to write NAME.jpg into. An input whose output another
// input already takes, or that would be its own output, is refused.
BatchPlan PlanBatch(std::span<const char* const> operands, const std::string& pattern, bool recurse);

// Works on item `index`; an empty string for success, else the reason it failed.
using JobRunner = std::function<std::string(const ModuleHost& module, size_t index)>;

// `asked`, or one worker per core when 0.
unsigned WorkersOr(unsigned asked);

// Runs one job per input on `workers` threads (`module` is the first one's);
// refused inputs and failures, named by their input, are reported on standard
// error, with a progress bar when `showProgress`. Exit status: 0 when every
// input was done, else 1.
int RunBatch(ModuleHost& module, std::span<const std::string> inputs, std::span<const std::string> refused,
             unsigned workers, bool showProgress, const JobRunner& run);

}  // namespace host
