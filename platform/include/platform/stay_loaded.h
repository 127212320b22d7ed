// Modules that, once loaded, stay until the process ends.
#pragma once

namespace platform {

// Keeps the module holding `code` mapped until the process ends, whatever its
// holders release; they still release it as the family protocol has it. On POSIX
// the module is linked for that (-z nodelete) and this does nothing; on Windows
// the module pins itself.
void StayLoaded(const void* code);

// For a module whose libraries keep thread_local state with destructors. On
// Windows libstdc++ holds such a DLL loaded until every thread that touched the
// state has ended, and the last release, at a host thread's end, would unload the
// DLL inside that thread's exit, which deadlocks: there the module stays loaded
// until the process ends. POSIX unloads such a module after the thread's end, and
// this does nothing.
void StayLoadedForThreadLocals(const void* code);

}  // namespace platform
