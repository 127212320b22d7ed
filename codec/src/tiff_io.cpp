/*
 * Lets libtiff read and write TIFFs in memory through client callbacks. The reader serves the
 * caller's bytes, the writer a vector that grows, and both pass their State as the handle, which
 * holds the current position. That State must stay at one address while the TIFF is open, and the
 * reader's input must outlive it. Finish closes the writer's TIFF before handing its bytes over.
 */
#include "tiff_io.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace imgcodec {
namespace {

using ReadState = TiffReader::State;
using WriteState = TiffWriter::State;

// Returning 1 marks the message as handled, so libtiff does not pass it on to its global handlers.
int DropMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct OptionsRelease {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// The options can be released on return because libtiff copies what it needs from them. Close and
// unmap do nothing, as the memory belongs to the State or the caller.
TiffHandle Open(const char* mode, thandle_t state, TIFFReadWriteProc read, TIFFReadWriteProc write,
                TIFFSeekProc seek, TIFFSizeProc size, TIFFMapFileProc map) {
    const std::unique_ptr<TIFFOpenOptions, OptionsRelease> options(TIFFOpenOptionsAlloc());
    if (!options) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), DropMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), DropMessage, nullptr);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), kMaxSingleAllocation);
    const auto close = [](thandle_t) { return 0; };
    const auto unmap = [](thandle_t, tdata_t, toff_t) {};
    return TiffHandle(TIFFClientOpenExt("memory", mode, state, read, write, seek, close, size, map, unmap,
                                        options.get()));
}

// Both positions are offsets from the start; a seek outside 0..limit fails.
toff_t Seek(toff_t& position, uint64_t end, toff_t offset, int whence) {
    // A backward seek arrives as a huge unsigned number and turns negative here: -8 from the end
    // of 100 bytes gives 92.
    const auto target = static_cast<int64_t>(offset);
    int64_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<int64_t>(position);
    if (whence == SEEK_END) base = static_cast<int64_t>(end);
    // A sum that would overflow or fall before the start fails and leaves the position alone. A
    // target past the end is accepted: reads there return 0, and a write fills the gap with zeros.
    if ((target > 0 && base > std::numeric_limits<int64_t>::max() - target) || base + target < 0)
        return static_cast<toff_t>(-1);
    position = static_cast<toff_t>(base + target);
    return position;
}

tmsize_t ReadFromInput(thandle_t handle, void* buffer, tmsize_t size) {
    auto& state = *static_cast<ReadState*>(handle);
    if (size < 0 || state.position >= state.in.size) return 0;
    // Near the end the read comes up short: 20 bytes asked at 90 of 100 give 10.
    const size_t count = std::min<uint64_t>(static_cast<uint64_t>(size), state.in.size - state.position);
    std::memcpy(buffer, state.in.data + state.position, count);
    state.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t RefuseWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t SeekInput(thandle_t handle, toff_t offset, int whence) {
    auto& state = *static_cast<ReadState*>(handle);
    return Seek(state.position, state.in.size, offset, whence);
}

toff_t InputSize(thandle_t handle) { return static_cast<ReadState*>(handle)->in.size; }

// Lets libtiff read strips in place instead of copying them.
int MapInput(thandle_t handle, tdata_t* base, toff_t* size) {
    // libtiff reads straight through this pointer, so the input must stay in place while the TIFF
    // is open.
    const auto& state = *static_cast<ReadState*>(handle);
    *base = const_cast<uint8_t*>(state.in.data);
    *size = state.in.size;
    return 1;
}

tmsize_t ReadFromBytes(thandle_t handle, void* buffer, tmsize_t size) {
    auto& state = *static_cast<WriteState*>(handle);
    if (size < 0 || state.position >= state.bytes.size()) return 0;
    const size_t count = std::min<uint64_t>(static_cast<uint64_t>(size), state.bytes.size() - state.position);
    std::memcpy(buffer, state.bytes.data() + state.position, count);
    state.position += count;
    return static_cast<tmsize_t>(count);
}

// Called from libtiff's C code: nothing may throw through it.
tmsize_t WriteToBytes(thandle_t handle, void* buffer, tmsize_t size) {
    auto& state = *static_cast<WriteState*>(handle);
    // The failure is remembered, so that Finish reports it whatever libtiff does with the -1.
    if (size < 0 || state.position > std::numeric_limits<size_t>::max() - static_cast<uint64_t>(size)) {
        state.failed = true;
        return -1;
    }
    const size_t end = static_cast<size_t>(state.position) + static_cast<size_t>(size);
    try {
        // Grows but does not shrink: libtiff goes back to fill in earlier offsets, and the bytes
        // after them must survive.
        if (end > state.bytes.size()) state.bytes.resize(end);
    } catch (const std::bad_alloc&) {
        state.failed = true;
        return -1;
    }
    std::memcpy(state.bytes.data() + state.position, buffer, static_cast<size_t>(size));
    state.position = end;
    return size;
}

toff_t SeekBytes(thandle_t handle, toff_t offset, int whence) {
    auto& state = *static_cast<WriteState*>(handle);
    return Seek(state.position, state.bytes.size(), offset, whence);
}

toff_t BytesSize(thandle_t handle) { return static_cast<WriteState*>(handle)->bytes.size(); }

// The vector may move as it grows, so no lasting pointer can be given out; libtiff uses the read
// callback instead.
int NoMap(thandle_t, tdata_t*, toff_t*) { return 0; }

}  // namespace

// For empty input tiff_ stays null and libtiff is not called.
TiffReader::TiffReader(Input in) : state_{in, 0} {
    if (!in.data || in.size == 0) return;
    tiff_ = Open("r", &state_, ReadFromInput, RefuseWrite, SeekInput, InputSize, MapInput);
}

TiffWriter::TiffWriter() {
    // The "l" asks for little-endian output on every platform.
    tiff_ = Open("wl", &state_, ReadFromBytes, WriteToBytes, SeekBytes, BytesSize, NoMap);
}

bool TiffWriter::Finish(std::vector<uint8_t>& out) {
    if (!tiff_) return false;
    // Flushing first gives a result to check. Closing may write as well, so `failed` is read after
    // the reset. A second call finds no TIFF and returns false.
    const bool flushed = TIFFFlush(tiff_.get()) == 1;
    tiff_.reset();
    if (!flushed || state_.failed) return false;
    out = std::move(state_.bytes);
    return true;
}

}  // namespace imgcodec
