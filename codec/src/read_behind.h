// A mapped file read once from its start: the pages behind the reading need not
// stay in memory beside the rows they became.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mapped_file.h"

namespace imgcodec {

class ReadBehind {
public:
    // Null: the bytes are no file's mapping, and nothing is given back.
    explicit ReadBehind(const platform::MappedFile* file) : file_(file) {}

    // The reading has got to `read`, a byte of the mapping.
    void Past(const uint8_t* read) {
        if (!file_) return;
        const auto offset = static_cast<size_t>(read - file_->bytes().data());
        if (offset < released_ + kStep) return;
        file_->ReleaseBefore(offset);
        released_ = offset;
    }

private:
    static constexpr size_t kStep = size_t{256} << 10;
    const platform::MappedFile* file_;
    size_t released_ = 0;
};

}  // namespace imgcodec
