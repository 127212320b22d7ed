/*
 * Advises the kernel to back a block's whole 2 MiB stretches with huge pages.
 */
#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace platform {

void PreferHugePages(void* block, size_t size) {
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    // 5 MiB starting at 1 MiB gives 2 to 6 MiB.
    const auto start = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<uintptr_t>(block) + size) & ~(kHugePage - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace platform
