// What a DICOM Open + Read costs a host against a JPEG of about the same size, and
// what many threads reading DICOM cost in time and memory.
//
//   dicom_open_read [DICOM JPEG]   defaults: corpus dicom/pydicom/MR_small.dcm (64 x 64)
//                                  and jpeg/pillow/hopper.jpg (128 x 128)
//
// 1. One ImageIO object: 51 Open + mode-0 Read of each file, alternating; the first
//    operation and the median of the other 50 for each.
// 2. 8 threads, each with its own ImageIO object, 400 DICOM operations each, ten
//    rounds: the wall time of each round, and the resident memory and the heap in
//    use after it.
// Each DICOM operation loads dicomio3 through the family protocol and releases it.
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "bench_module.h"

namespace {

using bench::Module;

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

long ResidentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long HeapKilobytes() { return static_cast<long>(mallinfo2().uordblks / 1024); }

bool SingleThreaded(const std::string& dicom, const std::string& jpeg) {
    const Module module;
    constexpr int kOperations = 51;
    std::vector<double> seconds[2];
    const std::string* files[2] = {&dicom, &jpeg};
    for (int i = 0; i < kOperations; ++i)
        for (int f = 0; f < 2; ++f) {
            const double start = Now();
            if (!module.OpenAndRead(files[f]->c_str())) {
                std::fprintf(stderr, "cannot open and read %s\n", files[f]->c_str());
                return false;
            }
            seconds[f].push_back(Now() - start);
        }
    std::printf("one object, %d Open+Read of each, alternating\n", kOperations);
    for (int f = 0; f < 2; ++f) {
        const std::vector<double> later(seconds[f].begin() + 1, seconds[f].end());
        std::printf("  %-48s first %8.3f ms   later median %8.3f ms\n", files[f]->c_str(), seconds[f][0] * 1e3,
                    Median(later) * 1e3);
    }
    return true;
}

bool ManyThreads(const std::string& dicom) {
    constexpr int kThreads = 8;
    constexpr int kOperations = 400;
    std::printf("%d threads, each its own object, %d DICOM Open+Read each\n", kThreads, kOperations);
    std::printf("  before the first round: resident %7ld KiB, heap in use %7ld KiB\n", ResidentKilobytes(),
                HeapKilobytes());
    for (int round = 1; round <= 10; ++round) {
        std::vector<int> failures(kThreads);
        const double start = Now();
        {
            std::vector<std::jthread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    const Module module;
                    for (int i = 0; i < kOperations; ++i) failures[t] += module.OpenAndRead(dicom.c_str()) ? 0 : 1;
                });
        }
        const double elapsed = Now() - start;
        const int failed = std::accumulate(failures.begin(), failures.end(), 0);
        std::printf("  round %2d: %6.3f s, %6.3f ms per operation of a thread, resident %7ld KiB, heap in use %7ld KiB%s\n",
                    round, elapsed, elapsed * 1e3 / kOperations, ResidentKilobytes(), HeapKilobytes(),
                    failed ? ", some failed" : "");
        if (failed) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string corpus = IMAGEIO3_BENCH_CORPUS_DIR;
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: %s [DICOM JPEG]\n", argv[0]);
        return 2;
    }
    const std::string dicom = argc == 3 ? argv[1] : corpus + "/dicom/pydicom/MR_small.dcm";
    const std::string jpeg = argc == 3 ? argv[2] : corpus + "/jpeg/pillow/hopper.jpg";
    return SingleThreaded(dicom, jpeg) && ManyThreads(dicom) ? 0 : 1;
}
