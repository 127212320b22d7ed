/*
 * Shows a text in an error box and waits for its dismissal.
 */
#include "os/windows_api.h"
#include "system.h"

namespace platform {

void detail::ShowSystemMessage(const char* text) { MessageBoxA(nullptr, text, "Error", MB_OK); }

}  // namespace platform
