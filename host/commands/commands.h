// The reference host's commands, one file each, listed in one table.
#pragma once

#include <span>

#include "module_host.h"

namespace host {

struct Command {
    const char* name;
    const char* usage;
    const char* help;
    // RunInfo and RunExif return 0 when all went well, 1 when a file failed and 2 for a usage
    // error.
    int (*run)(ModuleHost& module, std::span<char* const> args);
};

std::span<const Command> Commands();

// Const arrays stay private to their source file in C++ unless declared extern, and the table in
// commands.cpp has to link to these.
extern const char kInfoUsage[];
extern const char kInfoHelp[];
int RunInfo(ModuleHost& module, std::span<char* const> args);

extern const char kExifUsage[];
extern const char kExifHelp[];
int RunExif(ModuleHost& module, std::span<char* const> args);

extern const char kConvertUsage[];
extern const char kConvertHelp[];
int RunConvert(ModuleHost& module, std::span<char* const> args);

extern const char kSheetUsage[];
extern const char kSheetHelp[];
int RunSheet(ModuleHost& module, std::span<char* const> args);

}  // namespace host
