/*
 * Ties each command's name and texts to the function that runs it, in one constant table that
 * outlives the call.
 */
#include "commands.h"

#include <array>

namespace host {

std::span<const Command> Commands() {
    static constexpr std::array kCommands = {
        Command{"info", kInfoUsage, kInfoHelp, RunInfo},
        Command{"exif", kExifUsage, kExifHelp, RunExif},
        Command{"convert", kConvertUsage, kConvertHelp, RunConvert},
        Command{"sheet", kSheetUsage, kSheetHelp, RunSheet},
    };
    return kCommands;
}

}  // namespace host
