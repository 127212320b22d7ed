// Shared by the module's page memory and the codec's pixel buffers, which live in
// different libraries.
#pragma once

#include <cstddef>

namespace platform {

// Large rasters are written once from start to end; huge pages spare them one
// page fault per 4 KiB where the system offers them. Only advice: nothing fails.
void PreferHugePages(void* block, size_t size);

}  // namespace platform
