/*
 * Counts file work for the whole process: Tally raises one counter per kind, and ReadCodecFileWork
 * takes a snapshot of them.
 */
#include "file_work.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "imgcodec/codec_image.h"

namespace imgcodec {
namespace {

// Atomics only so that codec objects on other threads cannot tear them.
std::array<std::atomic<uint64_t>, 4>& Tallies() {
    // Indexed by the FileWork value, so a new enumerator needs a larger array.
    static std::array<std::atomic<uint64_t>, 4> tallies{};
    return tallies;
}

}  // namespace

void Tally(FileWork work) { Tallies()[static_cast<size_t>(work)].fetch_add(1, std::memory_order_relaxed); }

}  // namespace imgcodec

CodecFileWork ReadCodecFileWork() {
    const auto& t = imgcodec::Tallies();
    using imgcodec::FileWork;
    const auto read = [&t](FileWork work) { return t[static_cast<size_t>(work)].load(); };
    // The last figure is the mappings still open: 5 made and 3 released give 2.
    return {read(FileWork::Mapping), read(FileWork::HeaderRead), read(FileWork::Decode),
            read(FileWork::Mapping) - read(FileWork::Unmapping)};
}
