// The entry points of every fuzz target, as libFuzzer calls them; the regression
// runner calls them the same way, so one source serves both.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
