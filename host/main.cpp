// imageio: the reference host. Loads the imageio3 module by the family protocol
// and runs one command through its ImageIO component.
#include <cstdio>
#include <cstring>
#include <span>

#include "commands/commands.h"
#include "module_host.h"

namespace {

void PrintHelp() {
    std::printf("usage: imageio COMMAND ARGS...\n\n"
                "Runs one command through the imageio3 module, loaded from ../lib beside this\n"
                "program. Messages the module shows to the user appear as \"Error: TEXT\" lines\n"
                "on standard error.\n\n");
    for (const auto& command : host::Commands())
        std::printf("  imageio %s\n%s\n\n", command.usage, command.help);
    std::printf("  imageio --help\n      Shows this text.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    for (const auto& command : host::Commands()) {
        if (std::strcmp(argv[1], command.name) != 0) continue;
        host::ModuleHost module;
        if (!module) {
            std::fprintf(stderr, "imageio: %s\n", module.error().c_str());
            return 1;
        }
        return command.run(module, std::span<char* const>(argv + 2, static_cast<size_t>(argc - 2)));
    }
    std::fprintf(stderr, "imageio: unknown command '%s' (see imageio --help)\n", argv[1]);
    return 2;
}
