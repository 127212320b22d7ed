#include "platform/stay_loaded.h"

#include "windows_api.h"

namespace platform {

void StayLoaded(const void* code) {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       static_cast<LPCSTR>(code), &module);
}

}  // namespace platform
