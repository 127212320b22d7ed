// Work whose libraries keep thread-local state, kept from pinning its module to
// the caller's thread.
#pragma once

#include <functional>

namespace platform {

// Runs `work` (which must not throw) and waits for it. On Windows it runs in a
// thread of its own: libstdc++ holds the DLL of every thread_local with a
// destructor loaded until that thread ends, and the release at the end of a
// host's thread would unload the DLL inside the thread's exit, which deadlocks.
// Elsewhere it runs on the calling thread.
void RunWithOwnThreadLocals(const std::function<void()>& work);

}  // namespace platform
