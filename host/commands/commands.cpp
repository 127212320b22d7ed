#include "commands.h"

#include <array>

namespace host {

std::span<const Command> Commands() {
    static constexpr std::array kCommands = {
        Command{"info", "info [--depth-mode 0|1] FILE...",
                "Opens each file and prints its kind, width, height, stride, planes and bits per\n"
                "pixel. --depth-mode 1 reports codec pictures at their own depth. Exits 1 when a\n"
                "file cannot be opened.",
                RunInfo},
        Command{"convert", kConvertUsage, kConvertHelp, RunConvert},
    };
    return kCommands;
}

}  // namespace host
