// The options convert -o and sheet share: how each picture is read, how the
// result is saved, and the batch itself.
#pragma once

#include <cstdint>
#include <span>

#include "arguments.h"
#include "read_picture.h"

namespace host {

struct BatchOptions {
    ReadSpec read;
    const char* output = nullptr;  // -o
    uint32_t dpi = 300;
    uint8_t quality = 90;
    bool recurse = false;  // -r
    unsigned workers = 0;  // -j; 0: one per core
};

// -o, -r, -j, --dpi, --quality and --auto-orient.
std::span<const Option<BatchOptions>> BatchOptionTable();

}  // namespace host
