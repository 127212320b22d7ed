/*
 * Takes page memory from the system and gives it back, and keeps a global DIB handle locked for an
 * object's lifetime.
 */
#include "os/windows_api.h"
#include "platform/platform.h"
#include "system.h"

namespace platform {

// Committed pages come zero-filled.
void* detail::SystemAllocate(size_t size) { return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }

// MEM_RELEASE requires a size of zero and the address VirtualAlloc returned.
void detail::SystemFree(void* block) { VirtualFree(block, 0, MEM_RELEASE); }

DibLock::DibLock(imageio3::DibHandle handle) {
    if (!handle) return;
    if (void* data = GlobalLock(handle)) {
        // Set only once the lock succeeded, so the destructor unlocks nothing else.
        locked_ = handle;
        data_ = static_cast<const uint8_t*>(data);
        size_ = GlobalSize(handle);
    }
}

DibLock::~DibLock() {
    if (locked_) GlobalUnlock(locked_);
}

}  // namespace platform
