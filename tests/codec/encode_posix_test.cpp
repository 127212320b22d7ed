/*
 * Checks on a real file system that encoding over an existing file either replaces it completely
 * or leaves it alone. Both tests plant a small old file, encode over it, then look at the target
 * and at the directory listing for leftovers.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "codec_output.h"
#include "codec_test_util.h"
#include "test_support.h"

namespace codectest {
namespace {

using testsupport::DecodeFile;
using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::TempDir;

TEST(AtomicWrite, ReplacesAFileOnlyWithACompleteOne) {
    TempDir dir;
    const auto target = dir / "photo.jpg";
    testsupport::WriteFile(target, {'o', 'l', 'd'});
    ::chmod(target.c_str(), 0604);
    Dib dib = MakePattern(16, 16);
    auto codec = CreateCodecImage();
    ASSERT_TRUE(Encode(*codec, target, dib));
    EXPECT_TRUE(DecodeFile(target));
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"photo.jpg"}) << "no temporary file is left";
    // Mode 0604 is an unlikely result of ordinary file creation, so finding it again shows that it
    // was carried over.
    struct stat st {};
    ::stat(target.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0604u) << "the replaced file keeps its permissions";
}

// A file size limit makes the write itself fail part way, even for root.
TEST(AtomicWrite, AFailedWriteKeepsTheOldFile) {
    TempDir dir;
    const auto target = dir / "photo.bmp";
    testsupport::WriteFile(target, {'o', 'l', 'd'});
    // The pixels alone take 600 * 200 = 120000 bytes, far above the 4096 allowed below.
    Dib dib = MakePattern(200, 200);
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default this signal ends the process; ignored, the oversized write returns an error that
    // the encoder can handle.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    auto codec = CreateCodecImage();
    // The result is checked only after limit and handler are restored, so a failing check cannot
    // leave them changed for later tests.
    const int result = Encode(*codec, target, dib);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(result);
    EXPECT_EQ(ReadFile(target), (std::vector<uint8_t>{'o', 'l', 'd'}));
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"photo.bmp"});
}

}  // namespace
}  // namespace codectest
