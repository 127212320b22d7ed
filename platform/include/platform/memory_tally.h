// Bytes a library holds in its large blocks and the most it held at once, for
// tests. The module's page memory keeps one and the codec's pixel buffers another:
// they live in different libraries, so each has its own.
#pragma once

#include <atomic>
#include <cstddef>

namespace platform {

class MemoryTally {
public:
    void Add(size_t bytes) {
        const size_t held = held_.fetch_add(bytes) + bytes;
        size_t peak = peak_.load();
        while (held > peak && !peak_.compare_exchange_weak(peak, held)) {
        }
    }
    void Remove(size_t bytes) { held_.fetch_sub(bytes); }
    size_t Held() const { return held_.load(); }
    size_t Peak() const { return peak_.load(); }
    // The mark starts again from what is held now.
    void RestartPeak() { peak_.store(held_.load()); }

private:
    std::atomic<size_t> held_{0};
    std::atomic<size_t> peak_{0};
};

}  // namespace platform
