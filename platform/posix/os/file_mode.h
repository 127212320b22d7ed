#pragma once

#include <sys/types.h>

namespace platform::detail {

// The permissions a newly created file gets: 0666 less the process's umask.
mode_t NewFileMode();

}  // namespace platform::detail
