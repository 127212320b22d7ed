// A command's arguments split into options, by the command's own table, and
// operands. Anything that looks like an option and is not in the table is a usage
// error; "--" ends the options and "-" alone is an operand.
#pragma once

#include <cstring>
#include <span>
#include <vector>

namespace host {

template <class Values>
struct Option {
    const char* name;
    bool takesValue;
    bool (*apply)(Values& values, const char* value);  // false: the value is refused
};

bool LooksLikeOption(const char* arg);
bool EndsOptions(const char* arg);
// Prints "imageio COMMAND: WHAT ARG (see imageio COMMAND --help)" on standard error.
void UsageError(const char* command, const char* what, const char* arg = nullptr);

// False, with the usage error printed, when an argument is refused.
template <class Values>
bool ParseArguments(const char* command, std::span<const Option<Values>> table, std::span<char* const> args,
                    Values& values, std::vector<const char*>& operands) {
    for (size_t i = 0; i < args.size(); ++i) {
        const char* arg = args[i];
        if (EndsOptions(arg)) {
            operands.insert(operands.end(), args.begin() + static_cast<ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (!LooksLikeOption(arg)) {
            operands.push_back(arg);
            continue;
        }
        const Option<Values>* option = nullptr;
        for (const auto& entry : table)
            if (std::strcmp(arg, entry.name) == 0) option = &entry;
        if (!option) {
            UsageError(command, "unknown option", arg);
            return false;
        }
        const char* value = nullptr;
        if (option->takesValue) {
            if (i + 1 >= args.size()) {
                UsageError(command, "a value is missing after", arg);
                return false;
            }
            value = args[++i];
        }
        if (!option->apply(values, value)) {
            UsageError(command, "bad or repeated", arg);
            return false;
        }
    }
    return true;
}

}  // namespace host
