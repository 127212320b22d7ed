#include "platform/stay_loaded.h"

#include "windows_api.h"

namespace platform {

void StayLoaded(const void* code) {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       static_cast<LPCSTR>(code), &module);
}

// Running the scaling on threads of the module's own, which end while it is still
// held, crashes instead: the threads library frees thread-local storage at such a
// thread's end before libstdc++ has destroyed what lives there.
void StayLoadedForThreadLocals(const void* code) { StayLoaded(code); }

}  // namespace platform
