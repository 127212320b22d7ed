/*
 * Classifies single arguments and words the usage errors for the parsing templates in the header.
 */
#include "arguments.h"

#include <cstdio>

namespace host {

// Also true for "--", so ParseArguments has to test EndsOptions first.
bool LooksLikeOption(const char* arg) { return arg[0] == '-' && arg[1] != '\0'; }

bool EndsOptions(const char* arg) { return std::strcmp(arg, "--") == 0; }

void UsageError(const char* command, const char* what, const char* arg) {
    std::fprintf(stderr, "imageio %s: %s%s%s (see imageio %s --help)\n", command, what, arg ? " " : "",
                 arg ? arg : "", command);
}

}  // namespace host
