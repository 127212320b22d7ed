// A whole file mapped read-only, for decoders that want every byte at hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

// Empty when the path names no readable regular file, or an empty one.
class MappedFile {
public:
    explicit MappedFile(const char* path);
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    explicit operator bool() const { return data_ != nullptr; }
    std::span<const uint8_t> bytes() const { return {data_, size_}; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace platform
