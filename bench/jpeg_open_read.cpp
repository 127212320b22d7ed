// Open + mode-0 Read of a JPEG through the module, against djpeg on the same file.
//
//   jpeg_open_read [--runs N] FILE   N paired runs of both (default 11); prints the
//                                    median times, the median of the per-pair time
//                                    ratios and the peak resident memory of each
//                                    against the 24-bit raster (width x height x 3)
//   jpeg_open_read --once FILE       one Open + Read, as the comparison runs it
//
// The module side is what a host does: load imageio3.so by the family protocol,
// Open the file, allocate its raster from the header and Read it in mode 0. Every
// process is timed from its start to its exit, so both sides pay their start-up.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_module.h"

extern char** environ;

namespace {

using namespace imageio3;
using bench::Module;

bool ReadHeader(const char* path, ImageDesc& header) {
    const Module module;
    return module.Open(path, header) && header.width > 0 && header.height > 0;
}

int OpenAndRead(const char* path) { return Module().OpenAndRead(path) ? 0 : 1; }

struct Run {
    double seconds;
    long peakKilobytes;
};

bool Spawn(const std::vector<std::string>& arguments, Run& run) {
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    clock_gettime(CLOCK_MONOTONIC, &end);
    run.seconds = static_cast<double>(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    run.peakKilobytes = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int Compare(const char* self, const char* path, int runs) {
    ImageDesc header{};
    if (!ReadHeader(path, header)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const double rasterBytes = static_cast<double>(header.width) * header.height * 3;
    const std::vector<std::string> codec = {self, "--once", path};
    const std::vector<std::string> djpeg = {"djpeg", "-bmp", "-outfile", "/dev/null", path};

    std::vector<double> codecSeconds, djpegSeconds, ratios;
    std::vector<long> codecPeaks, djpegPeaks;
    for (int i = -1; i < runs; ++i) {  // run -1 warms the page cache
        Run ours{};
        Run theirs{};
        if (!Spawn(codec, ours) || !Spawn(djpeg, theirs)) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        if (i < 0) continue;
        codecSeconds.push_back(ours.seconds);
        djpegSeconds.push_back(theirs.seconds);
        ratios.push_back(ours.seconds / theirs.seconds);
        codecPeaks.push_back(ours.peakKilobytes);
        djpegPeaks.push_back(theirs.peakKilobytes);
    }
    std::printf("picture              %s, %d x %d\n", path, header.width, header.height);
    std::printf("runs                 %d pairs\n", runs);
    std::printf("module Open+Read     median %.4f s\n", Median(codecSeconds));
    std::printf("djpeg -bmp           median %.4f s\n", Median(djpegSeconds));
    std::printf("time ratio           median %.3f (module / djpeg, pair by pair)\n", Median(ratios));
    std::printf("module peak RSS      %.2f x raster (%ld KiB)\n", Median(codecPeaks) * 1024.0 / rasterBytes,
                Median(codecPeaks));
    std::printf("djpeg peak RSS       %.2f x raster (%ld KiB)\n", Median(djpegPeaks) * 1024.0 / rasterBytes,
                Median(djpegPeaks));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--once") == 0) return OpenAndRead(argv[2]);
    if (argc == 2) return Compare(argv[0], argv[1], 11);
    if (argc == 4 && std::strcmp(argv[1], "--runs") == 0) {
        const int runs = std::atoi(argv[2]);
        if (runs > 0) return Compare(argv[0], argv[3], runs);
    }
    std::fprintf(stderr, "usage: %s [--runs N] FILE | --once FILE\n", argv[0]);
    return 2;
}
