#include "platform/thread_locals.h"

#include <thread>

namespace platform {

// The thread's end drops the reference on the DLL while its caller still holds
// it loaded.
void RunWithOwnThreadLocals(const std::function<void()>& work) { std::thread(work).join(); }

}  // namespace platform
