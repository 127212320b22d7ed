// A module that, once loaded, stays until the process ends.
#pragma once

namespace platform {

// Keeps the module holding `code` mapped until the process ends, whatever its
// holders release; they still release it as the family protocol has it. On POSIX
// the module is linked for that (-z nodelete) and this does nothing; on Windows
// the module pins itself.
void StayLoaded(const void* code);

}  // namespace platform
