#pragma once

#include <cstddef>
#include <cstdint>

#include "decoded_image.h"

namespace imgcodec {

// A whole file mapped read-only for the decoders; empty when it cannot be read.
class MappedFile {
public:
    explicit MappedFile(const char* path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    explicit operator bool() const { return data_ != nullptr; }
    Input input() const { return {static_cast<const uint8_t*>(data_), size_}; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace imgcodec
