#include "platform/thread_locals.h"

namespace platform {

// The C library lets a shared object with pending thread_local destructors go
// only at its thread's end, without the unload running inside that thread.
void RunWithOwnThreadLocals(const std::function<void()>& work) { work(); }

}  // namespace platform
