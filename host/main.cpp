// imageio: the reference host. Loads the imageio3 module by the family protocol
// and runs one command through its ImageIO component.
#include <cstdio>
#include <cstring>
#include <span>

#include "commands/arguments.h"
#include "commands/commands.h"
#include "module_host.h"

namespace {

// The match is exact and case-sensitive, so "--Help" or "--help=x" is not a help request.
bool AsksForHelp(const char* arg) { return std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0; }

void PrintCommandHelp(const host::Command& command) {
    std::printf("  imageio %s\n%s\n\n", command.usage, command.help);
}

void PrintHelp() {
    std::printf("usage: imageio COMMAND ARGS...\n\n"
                "Runs one command through the imageio3 module, loaded from the module folder of\n"
                "the installation this program belongs to (or the build tree's lib/). Messages\n"
                "the module shows to the user appear as \"Error: TEXT\" lines on standard error.\n"
                "Arguments after -- are never options.\n\n");
    for (const auto& command : host::Commands()) PrintCommandHelp(command);
    std::printf("  imageio --help\n  imageio COMMAND --help\n      Shows this text, or one command's.\n");
}

// True when ARGS, before any --, ask for the command's help.
bool HelpAsked(std::span<char* const> args) {
    for (const char* arg : args) {
        // The end-of-options test comes first, so "imageio COMMAND -- --help" hands --help to the
        // command as plain data, while "imageio COMMAND --help --" prints the help.
        if (host::EndsOptions(arg)) return false;
        if (AsksForHelp(arg)) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The argc test must come first, since argv[1] is a null pointer when no argument was given.
    // Help is printed in both cases, but a missing command exits with 2 and a request for help
    // with 0.
    if (argc < 2 || AsksForHelp(argv[1])) {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    const std::span<char* const> args(argv + 2, static_cast<size_t>(argc - 2));
    for (const auto& command : host::Commands()) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        // Help is answered before the module is loaded, so it works even where the module cannot
        // be found.
        if (HelpAsked(args)) {
            PrintCommandHelp(command);
            return 0;
        }
        // The module is held until the command's result has been computed; the destructor then
        // releases the component and unloads the library.
        host::ModuleHost module;
        if (!module) {
            std::fprintf(stderr, "imageio: %s\n", module.error().c_str());
            return 1;
        }
        return command.run(module, args);
    }
    std::fprintf(stderr, "imageio: unknown command '%s' (see imageio --help)\n", argv[1]);
    return 2;
}
