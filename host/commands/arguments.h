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

template <class Values>
const Option<Values>* FindOption(std::span<const Option<Values>> table, const char* arg) {
    for (const auto& entry : table)
        if (std::strcmp(arg, entry.name) == 0) return &entry;
    return nullptr;
}

// False, with the usage error printed, when an argument is refused. Options are
// looked up in `table`, then in `shared`, whose values are a base of `values`.
template <class Values, class Shared>
bool ParseArguments(const char* command, std::span<const Option<Values>> table,
                    std::span<const Option<Shared>> shared, std::span<char* const> args, Values& values,
                    std::vector<const char*>& operands) {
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
        const Option<Values>* own = FindOption(table, arg);
        const Option<Shared>* common = own ? nullptr : FindOption(shared, arg);
        if (!own && !common) {
            UsageError(command, "unknown option", arg);
            return false;
        }
        const char* value = nullptr;
        if (own ? own->takesValue : common->takesValue) {
            if (i + 1 >= args.size()) {
                UsageError(command, "a value is missing after", arg);
                return false;
            }
            value = args[++i];
        }
        if (!(own ? own->apply(values, value) : common->apply(static_cast<Shared&>(values), value))) {
            UsageError(command, "bad or repeated", arg);
            return false;
        }
    }
    return true;
}

template <class Values>
bool ParseArguments(const char* command, std::span<const Option<Values>> table, std::span<char* const> args,
                    Values& values, std::vector<const char*>& operands) {
    return ParseArguments<Values, Values>(command, table, {}, args, values, operands);
}

}  // namespace host
