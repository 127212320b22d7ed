/*
 * Holds the checks and the plumbing that the fuzz targets share. WriteScratchFile puts an input on
 * disk, in a folder made on the first call and kept for later ones. After a decode, DriveDecoded
 * asks the codec for its header, then its size, then its pixels, because each step relies on
 * values the one before has checked. A broken expectation ends in Fail, which aborts instead of
 * returning, so code after a check may take its condition as given.
 */
#include "harness.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "fuzz_target.h"
#include "raster/image_desc.h"

namespace fuzz {
namespace {

bool IsDepth(uint16_t bitCount) {
    for (uint16_t depth : {1, 2, 4, 8, 16, 24, 32})
        if (bitCount == depth) return true;
    return false;
}

class ScratchFolder {
public:
    ScratchFolder() {
        struct stat st {};
        const char* tmp = std::getenv("TMPDIR");
        // /dev/shm is backed by memory, which spares the disk one write per input; an empty TMPDIR
        // counts as unset.
        const std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm"
                                 : tmp && *tmp                                         ? tmp
                                                                                       : "/tmp";
        // mkdtemp overwrites the six X in place, so it needs a writable string, and the path is
        // stored only afterwards.
        std::string pattern = base + "/imageio3-fuzz-" + std::to_string(::getpid()) + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) Fail("cannot create the scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error code overload does not throw on a failed removal, which would end the process
        // from inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

void Touch(const uint8_t* data, size_t size) {
    if (size == 0) return;
    uint8_t sum = data[0] ^ data[size - 1];
    if (size <= kLargestHostBuffer)
        for (size_t i = 0; i < size; ++i) sum ^= data[i];
    // The volatile store uses the sum, so the compiler cannot drop the reads that produced it.
    [[maybe_unused]] volatile uint8_t sink = sum;
}

// Both sizes are widened before std::abs, as the lowest 32-bit value has no positive counterpart.
// With DIB rows padded to four bytes, 10 x -4 pixels at 24 bits give 32 * 4 = 128 bytes.
uint64_t DibBytes(const BITMAPINFOHEADER& header) {
    const uint64_t width = static_cast<uint64_t>(std::abs(int64_t{header.biWidth}));
    const uint64_t rows = static_cast<uint64_t>(std::abs(int64_t{header.biHeight}));
    return static_cast<uint64_t>(imageio3::DibStride(static_cast<int64_t>(width), header.biBitCount)) * rows;
}

void DriveDecoded(CodecImage& codec) {
    BITMAPINFO info{};
    if (!codec.GetBITMAPINFO(&info)) Fail("GetBITMAPINFO fails after a successful decode");
    const BITMAPINFOHEADER& header = info.bmiHeader;
    // A negative height is valid and means top-down rows; a width must be positive, which makes
    // the plain cast below lossless.
    if (header.biWidth <= 0 || header.biHeight == 0) Fail("a decoded picture without pixels");
    if (!IsDepth(header.biBitCount)) Fail("a bit count no DIB has");
    if (header.biClrUsed > 256) Fail("a colour table larger than BITMAPINFO holds");

    const uint64_t width = static_cast<uint64_t>(header.biWidth);
    const uint64_t rows = static_cast<uint64_t>(std::abs(int64_t{header.biHeight}));
    const uint32_t size = codec.GetImgBitsBufSize();
    // Compared in 64 bits, so a size that was cut to 32 bits on its way out does not match.
    if (size != DibBytes(header)) Fail("GetImgBitsBufSize disagrees with the header");
    if (codec.alphaPlane && header.biBitCount != 24) Fail("an alpha plane beside pixels not 24 bits deep");
    if (size > kLargestHostBuffer) return;

    if (codec.alphaPlane) Touch(codec.alphaPlane, width * rows);
    codec.SetTopDownBottomUp(1);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    if (!codec.GetImgBitsBuffer(buffer.get())) Fail("GetImgBitsBuffer fails after a successful decode");
    // Read a second time because fetching the pixels must leave the plane allocated and at its
    // full size.
    if (codec.alphaPlane) Touch(codec.alphaPlane, width * rows);
}

PageBalance::~PageBalance() {
    const platform::Counters end = platform::ReadCounters();
    // Compares the growth inside the scope, so blocks held from before do not count: from 10
    // allocated and 8 freed to 13 and 11 passes.
    if (end.pageAllocs - start_.pageAllocs != end.pageFrees - start_.pageFrees)
        Fail("page memory allocated and not released");
}

std::string WriteScratchFile(const char* name, const uint8_t* data, size_t size) {
    static ScratchFolder folder;
    std::string path = folder.path() + "/" + name;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    // The flush brings out errors of buffered writes here, since FileCloser drops the result of
    // fclose. An empty input passes, with zero bytes asked for and written.
    if (!file || std::fwrite(data, 1, size, file.get()) != size || std::fflush(file.get()) != 0)
        Fail("cannot write the scratch file");
    return path;
}

}  // namespace fuzz

// Messages are the user's dialogs; a fuzzer shows none of them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::SetMessageSink([](const char*) {});
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
#define IMAGEIO3_FUZZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Nested, because a preprocessor without __has_feature could not parse the call even behind a
// defined() test in one condition.
#define IMAGEIO3_FUZZ_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(IMAGEIO3_FUZZ_ADDRESS_SANITIZER)
// libheif 1.15's AV1 plugin leaves dav1d's buffers behind when dav1d refuses
// the data of a broken item; no code of ours holds them.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libdav1d.so\n";
}
#endif
