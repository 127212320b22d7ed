// What the fuzz targets share: the follow-up calls a host makes on a decoded
// picture, the page-memory balance, and a scratch folder for the parsers that
// only take a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imgcodec/codec_image.h"
#include "platform/platform.h"

namespace fuzz {

// A host would not hand out more for one picture; larger pictures are checked
// up to their buffer size only, which keeps the fuzzers within their memory limit.
inline constexpr uint64_t kLargestHostBuffer = uint64_t{64} << 20;

// Bytes of the DIB rows a header describes (stride x |height|).
uint64_t DibBytes(const BITMAPINFOHEADER& header);

// Reports a broken promise of the code under test and aborts, so that libFuzzer
// keeps the input as a crash.
[[noreturn]] void Fail(const char* what);

// Reads every byte of a block the code under test handed out (only its ends
// when it is larger than kLargestHostBuffer), so that the sanitizers see a block
// shorter than claimed.
void Touch(const uint8_t* data, size_t size);

// After a successful decode: the header, the buffer size, the alpha plane and
// GetImgBitsBuffer into a buffer of exactly the size reported, bottom row first.
void DriveDecoded(CodecImage& codec);

// Fails when the scope released fewer (or more) page blocks than it allocated.
class PageBalance {
public:
    PageBalance() : start_(platform::ReadCounters()) {}
    ~PageBalance();
    PageBalance(const PageBalance&) = delete;
    PageBalance& operator=(const PageBalance&) = delete;

private:
    platform::Counters start_;
};

// Writes the input as `name` in this process's scratch folder (in /dev/shm when
// there is one, removed at exit) and returns its path.
std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size);

}  // namespace fuzz
