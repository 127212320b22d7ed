// libtiff over memory: a picture read from an Input, a file built in a byte
// vector. libtiff's errors and warnings go to per-handle handlers that drop
// them; its results alone report failure.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <tiffio.h>

#include "decoded_image.h"

namespace imgcodec {

// No single block libtiff, or this codec beside it, allocates for a picture the
// codec accepts comes near this; damaged files claim far more.
constexpr tmsize_t kMaxSingleAllocation = tmsize_t{1} << 30;

struct TiffClose {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffClose>;

class TiffReader {
public:
    // The input must outlive the reader; the first directory is read.
    explicit TiffReader(Input in);
    TiffReader(const TiffReader&) = delete;
    TiffReader& operator=(const TiffReader&) = delete;
    TIFF* get() const { return tiff_.get(); }

    struct State {
        Input in;
        toff_t position = 0;
    };

private:
    State state_;
    TiffHandle tiff_;  // after state_: closed before the state it reads goes
};

class TiffWriter {
public:
    TiffWriter();
    TiffWriter(const TiffWriter&) = delete;
    TiffWriter& operator=(const TiffWriter&) = delete;
    TIFF* get() const { return tiff_.get(); }
    // Writes the directory and closes the file; false if anything failed.
    bool Finish(std::vector<uint8_t>& out);

    struct State {
        std::vector<uint8_t> bytes;
        toff_t position = 0;
        bool failed = false;
    };

private:
    State state_;
    TiffHandle tiff_;
};

}  // namespace imgcodec
