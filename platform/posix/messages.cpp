/*
 * Prints a message as one prefixed line on standard error.
 */
#include <cstdio>

#include "system.h"

namespace platform {

void detail::ShowSystemMessage(const char* text) { std::fprintf(stderr, "Error: %s\n", text); }

}  // namespace platform
