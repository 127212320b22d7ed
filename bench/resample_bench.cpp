// Times resample3 as a fit or fill delivery uses it: a fresh instance per
// resampling (load, SetTarget, Resample, release) on a 24-bit raster in document
// layout. The raster comes from a binary PPM, so other tools can be timed on the
// very same pixels.
//   resample_bench [--runs N] IN.ppm WIDTH HEIGHT
// Prints the median milliseconds of N runs (default 11) after one warm-up run.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "raster/image_desc.h"
#include "platform/platform.h"

namespace {

using namespace imageio3;
namespace resample = siblings::resample;

// Owns the pixels of one 24-bit picture. Rows start `stride` bytes apart, which may exceed width x
// 3, so code must step by `stride` and not by the packed row length.
struct Raster {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    platform::PageBuffer bits;
    // The descriptor borrows the pixel pointer and must not outlive this Raster. Pixels can be
    // written through it even when the Raster itself is const, which is how ResampleOnce fills its
    // target.
    ImageDesc Desc() const { return {0, width, height, stride, 1, 24, bits.data()}; }
};

// P6 with maxval 255, turned into blue-green-red rows with an even stride.
bool ReadPpm(const char* path, Raster& raster) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> raster.width >> raster.height >> maxval;
    // Exactly one blank separates maxval from the pixels. Skipping further whitespace would
    // swallow pixel bytes that happen to have the value of a blank.
    in.get();
    if (!in || magic != "P6" || maxval != 255 || raster.width <= 0 || raster.height <= 0) return false;
    // Stride and size stay in 64 bits until the size has been accepted; only then is the stride
    // narrowed to the descriptor's 32-bit field.
    const int64_t stride = DocumentStride(raster.width, 3);
    const int64_t bytes = RasterBytes(stride, raster.height);
    if (bytes <= 0) return false;
    raster.stride = static_cast<int32_t>(stride);
    raster.bits = platform::PageBuffer::Allocate(static_cast<size_t>(bytes));
    if (!raster.bits) return false;
    // PPM rows are packed, so each is read here first and then placed at its stride. A file that
    // ends early fails the whole read.
    std::vector<uint8_t> row(static_cast<size_t>(raster.width) * 3);
    for (int32_t y = 0; y < raster.height; ++y) {
        if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size()))) return false;
        uint8_t* out = raster.bits.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
        for (size_t x = 0; x < row.size(); x += 3) {
            // Red and blue trade places: file bytes 10, 20, 30 are stored as 30, 20, 10.
            out[x] = row[x + 2];
            out[x + 1] = row[x + 1];
            out[x + 2] = row[x];
        }
    }
    return true;
}

// The component reference is local, so loading and letting go of resample3 both fall inside the
// caller's timing.
bool ResampleOnce(const Raster& source, const Raster& target) {
    const ComponentRef resampler = ComponentRef::Load(resample::kFile);
    if (!resampler) return false;
    // SetTarget requires somewhere to put these two sizes; nothing here uses them afterwards.
    int32_t scratchWidth = 0;
    int32_t scratchHeight = 0;
    if (!resampler.Call<resample::SetTargetFn>(resample::kSetTarget, target.width, target.height, int32_t{0},
                                               &scratchWidth, &scratchHeight))
        return false;
    const ImageDesc input = source.Desc();
    ImageDesc output = target.Desc();
    return resampler.Call<resample::ResampleFn>(resample::kResample, &input, &output) != 0;
}

// Returns -1 for empty text, trailing characters or overflow, so "12x" gives -1. A negative number
// parses as itself; callers reject everything below 1.
int ParseInt(const char* text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
    return error == std::errc() && *end == '\0' ? value : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 11;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--runs") == 0) {
        runs = ParseInt(argv[2]);
        first = 3;
    }
    // `first` indexes the PPM argument: with "--runs 5 a.ppm 640 480", argc is 6 and first is 3,
    // leaving the three operands needed.
    if (argc - first != 3 || runs < 1) {
        std::fprintf(stderr, "usage: resample_bench [--runs N] IN.ppm WIDTH HEIGHT\n");
        return 2;
    }
    if (!std::getenv("LD_LIBRARY_PATH")) ::setenv("LD_LIBRARY_PATH", IMAGEIO3_BENCH_LIB_DIR, 1);
    Raster source;
    if (!ReadPpm(argv[first], source)) {
        std::fprintf(stderr, "resample_bench: %s is not a binary 8-bit PPM\n", argv[first]);
        return 1;
    }
    Raster target;
    target.width = ParseInt(argv[first + 1]);
    target.height = ParseInt(argv[first + 2]);
    const int64_t stride = DocumentStride(target.width, 3);
    const int64_t bytes = RasterBytes(stride, target.height);
    if (target.width <= 0 || target.height <= 0 || bytes <= 0) return 2;
    target.stride = static_cast<int32_t>(stride);
    // One target buffer serves every run, which keeps its allocation out of the timings.
    target.bits = platform::PageBuffer::Allocate(static_cast<size_t>(bytes));

    std::vector<double> times;
    // Run 0 is the warm-up and is not recorded, so 11 runs make 12 calls.
    for (int i = 0; i <= runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!ResampleOnce(source, target)) {
            std::fprintf(stderr, "resample_bench: resample3 failed\n");
            return 1;
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (i > 0) times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    // With 11 times this takes index 5, the middle one; with an even count, the upper of the two
    // middle values.
    std::printf("%.3f\n", times[times.size() / 2]);
    return 0;
}
