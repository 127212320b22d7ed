/*
 * Both requests to keep code loaded do nothing on this platform.
 */
#include "platform/stay_loaded.h"

namespace platform {

void StayLoaded(const void*) {}

void StayLoadedForThreadLocals(const void*) {}

}  // namespace platform
