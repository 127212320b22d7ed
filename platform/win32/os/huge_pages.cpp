#include "platform/huge_pages.h"

namespace platform {

// Large pages on Windows need a privilege a host does not hold; there is nothing to advise.
void PreferHugePages(void*, size_t) {}

}  // namespace platform
