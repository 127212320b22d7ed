// A whole file mapped read-only, for decoders that want every byte at hand.
#pragma once

#include <array>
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
    // True while `path` names this file as it was mapped; a file put in its place,
    // or this one written or resized since, is another. Writes that leave both the
    // size and the file's times as they were (within the file system's clock) go
    // unseen.
    bool Unchanged(const char* path) const;
    // Gives back the memory of the pages that lie wholly before `offset`, for a
    // reader that has gone past them; the bytes stay readable (from the file
    // again). Only advice: nothing fails.
    void ReleaseBefore(size_t offset) const;

private:
    // The file's identity on its volume, its size and the times of its last changes.
    using Stamp = std::array<uint64_t, 5>;

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    Stamp stamp_{};
};

}  // namespace platform
