#include <cstdlib>

#include "platform/huge_pages.h"
#include "platform/platform.h"
#include "system.h"

namespace platform {

// calloc hands large blocks straight from fresh zero pages, and keeps the
// sanitizers able to see every overrun.
void* detail::SystemAllocate(size_t size) {
    void* block = std::calloc(size, 1);
    if (block) PreferHugePages(block, size);
    return block;
}

void detail::SystemFree(void* block) { std::free(block); }

DibLock::DibLock(imageio3::DibHandle handle) {
    if (handle && handle->data) {
        data_ = static_cast<const uint8_t*>(handle->data);
        size_ = handle->size;
    }
}

DibLock::~DibLock() = default;

}  // namespace platform
