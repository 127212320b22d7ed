// SaveFile of a raster a host holds, for the comparison with cjpeg on the same pixels.
//
//   raster_save PPM OUT [QUALITY]   reads the binary PPM (maxval 255) into a host
//                                   raster, saves it to OUT (the format by OUT's
//                                   extension, JPEG at QUALITY, default 90) and
//                                   prints the wall and CPU seconds of the save call
//
// The raster is what a host holds: blue, green, red, rows top to bottom, even
// stride. Reading the PPM stands for however the host came by its pixels, so the
// process as a whole pays for both, the save call alone for the save.
#include <sys/resource.h>
#include <time.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_module.h"

namespace {

using bench::HostRaster;

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// The next number of a PPM header, past blanks and comments.
bool HeaderNumber(std::FILE* f, long& value) {
    int c = std::fgetc(f);
    while (c == '#' || std::isspace(c)) {
        if (c == '#')
            while (c != '\n' && c != EOF) c = std::fgetc(f);
        c = std::fgetc(f);
    }
    if (!std::isdigit(c)) return false;
    value = 0;
    for (; std::isdigit(c); c = std::fgetc(f)) value = value * 10 + (c - '0');
    return c != EOF && std::isspace(c);  // one blank ends the header's last number
}

// The PPM's pixels as blue, green, red rows.
std::unique_ptr<HostRaster> ReadPpm(const char* path) {
    const File f(std::fopen(path, "rb"));
    long width = 0;
    long height = 0;
    long maxval = 0;
    if (!f || std::fgetc(f.get()) != 'P' || std::fgetc(f.get()) != '6' || !HeaderNumber(f.get(), width) ||
        !HeaderNumber(f.get(), height) || !HeaderNumber(f.get(), maxval) || maxval != 255 || width <= 0 ||
        height <= 0 || width > 65535 || height > 65535)
        return nullptr;
    auto raster = std::make_unique<HostRaster>(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!*raster) return nullptr;
    const auto rowBytes = static_cast<size_t>(width) * 3;
    for (long y = 0; y < height; ++y) {
        uint8_t* row = raster->desc.bits + static_cast<size_t>(y) * static_cast<size_t>(raster->desc.stride);
        if (std::fread(row, 1, rowBytes, f.get()) != rowBytes) return nullptr;
        for (size_t x = 0; x < rowBytes; x += 3) std::swap(row[x], row[x + 2]);
    }
    return raster;
}

double Seconds(const timespec& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9; }
double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct Clock {
    double wall;
    double cpu;
    static Clock Now() {
        timespec wall{};
        clock_gettime(CLOCK_MONOTONIC, &wall);
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {Seconds(wall), Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s PPM OUT [QUALITY]\n", argv[0]);
        return 2;
    }
    const int quality = argc == 4 ? std::atoi(argv[3]) : 90;
    const auto raster = ReadPpm(argv[1]);
    if (!raster) {
        std::fprintf(stderr, "cannot read %s as a binary PPM\n", argv[1]);
        return 1;
    }
    const bench::Module module;
    const Clock start = Clock::Now();
    const bool saved = module.Save(argv[2], raster->desc, static_cast<uint8_t>(quality));
    const Clock end = Clock::Now();
    if (!saved) {
        std::fprintf(stderr, "cannot save %s\n", argv[2]);
        return 1;
    }
    std::printf("%.6f %.6f\n", end.wall - start.wall, end.cpu - start.cpu);
    return 0;
}
