#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "counters.h"
#include "platform.h"

namespace platform {

namespace {

constexpr uintptr_t kHugePage = uintptr_t{2} << 20;

// Rasters are written once from start to end; huge pages spare them one page
// fault per 4 KiB where the system offers them.
void PreferHugePages(void* block, size_t size) {
    const auto start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

// calloc hands large blocks straight from fresh zero pages, and keeps the
// sanitizers able to see every overrun.
void* PageAlloc(size_t size) {
    if (size == 0) return nullptr;
    void* block = std::calloc(size, 1);
    if (!block) return nullptr;
    ++detail::Tallies().pageAllocs;
    PreferHugePages(block, size);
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
