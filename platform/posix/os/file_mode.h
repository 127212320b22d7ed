#pragma once

#include <sys/types.h>

namespace platform::detail {

// The permissions for a file that is to take `target`'s place: its own when it is
// a regular file, else those a newly created one gets.
mode_t ModeFor(const char* target);

}  // namespace platform::detail
