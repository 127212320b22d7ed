// What each system's folder supplies to the code both share.
#pragma once

#include <cstddef>

namespace platform::detail {

// Zero-filled read-write memory of `size` bytes (not 0), or null; freed by SystemFree.
void* SystemAllocate(size_t size);
void SystemFree(void* block);

// The message as the system shows it when no sink is set.
void ShowSystemMessage(const char* text);

}  // namespace platform::detail
