#include <cstdlib>

#include "counters.h"
#include "platform.h"

namespace platform {

// calloc hands large blocks straight from fresh zero pages, and keeps the
// sanitizers able to see every overrun.
void* PageAlloc(size_t size) {
    if (size == 0) return nullptr;
    void* block = std::calloc(size, 1);
    if (block) ++detail::Tallies().pageAllocs;
    return block;
}

void PageFree(void* block) {
    if (!block) return;
    std::free(block);
    ++detail::Tallies().pageFrees;
}

PageBuffer PageBuffer::Allocate(size_t size) {
    PageBuffer buffer;
    buffer.data_ = static_cast<uint8_t*>(PageAlloc(size));
    return buffer;
}

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
    if (this != &other) {
        PageFree(data_);
        data_ = other.data_;
        other.data_ = nullptr;
    }
    return *this;
}

void PageBuffer::Reset() {
    PageFree(data_);
    data_ = nullptr;
}

DibLock::DibLock(imageio3::DibHandle handle) {
    if (handle && handle->data) {
        data_ = static_cast<const uint8_t*>(handle->data);
        size_ = handle->size;
    }
}

}  // namespace platform
