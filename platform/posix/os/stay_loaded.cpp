#include "platform/stay_loaded.h"

namespace platform {

void StayLoaded(const void*) {}

}  // namespace platform
