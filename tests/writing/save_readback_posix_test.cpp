// A save that fails part way, as on a full disk, leaves the existing file as it
// was, with its permissions; saves through symbolic links.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "real_codec_save.h"
#include "interchange/save_file.h"

namespace {

using namespace imageio3;
using writingtest::Gradient;
using writingtest::RealCodecSave;
using writingtest::Request;
using writingtest::TestRaster;
namespace fs = std::filesystem;

// Writes beyond `bytes` fail as on a full disk (EFBIG), for the scope's lifetime.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    sighandler_t previousHandler_;
};

TEST_F(RealCodecSave, AFullDiskLeavesTheExistingFileAsItWas) {
    const std::vector<uint8_t> old{'o', 'l', 'd', ' ', 'b', 'y', 't', 'e', 's'};
    testsupport::WriteFile(dir_ / "keep.bmp", old);
    SaveRequest request = Request();
    TestRaster picture(200, 200);
    {
        const FileSizeLimit full(4096);  // the 120 KB BMP cannot be written
        EXPECT_EQ(SaveFile(services_, (dir_ / "keep.bmp").c_str(), &picture.desc, 1, &request), 0);
    }
    EXPECT_EQ(testsupport::ReadFile(dir_ / "keep.bmp"), old);
    EXPECT_EQ(Files(), std::vector<std::string>{"keep.bmp"});
}

// The codec and the DICOM component replace a file the same way: the old file's
// permissions stay, and a save that fails part way leaves the old file as it was.
TEST_F(RealCodecSave, EverySaveKeepsTheReplacedFileAndItsPermissions) {
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    constexpr rlim_t kLimit = 4096;
    const std::vector<uint8_t> old{'o', 'l', 'd'};
    const TestRaster picture = Gradient(200, 200);
    SaveRequest request = Request();
    for (const char* name : {"photo.jpg", "page.bmp", "page.tif", "scan.dcm"}) {
        SCOPED_TRACE(name);
        const auto path = dir_ / name;
        testsupport::WriteFile(path, old);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        {
            const FileSizeLimit full(kLimit);
            EXPECT_EQ(SaveFile(services_, path.c_str(), &picture.desc, 1, &request), 0);
        }
        EXPECT_EQ(testsupport::ReadFile(path), old);

        ASSERT_EQ(SaveFile(services_, path.c_str(), &picture.desc, 1, &request), 1);
        EXPECT_GT(fs::file_size(path), kLimit) << "the failed save did not reach the limit";
        EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), 0600u);
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"page.bmp", "page.tif", "photo.jpg", "scan.dcm"}));
}

// Every writer saves through a symbolic link into the file it names, and none
// saves under a path that Open refuses.
TEST_F(RealCodecSave, EverySaveWritesThroughALinkAndNoneUnderAPathOpenRefuses) {
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    const TestRaster picture = Gradient(20, 10);
    SaveRequest request = Request();
    fs::create_directory(dir_ / "real");
    for (const char* name : {"photo.jpg", "page.bmp", "page.tif", "scan.dcm"}) {
        SCOPED_TRACE(name);
        const auto file = dir_ / "real" / name;
        testsupport::WriteFile(file, {'o', 'l', 'd'});
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        fs::create_symlink(fs::path("real") / name, dir_ / name);
        ASSERT_EQ(SaveFile(services_, (dir_ / name).c_str(), &picture.desc, 1, &request), 1);
        EXPECT_TRUE(fs::is_symlink(dir_ / name));
        EXPECT_GT(fs::file_size(file), 3u);
        EXPECT_EQ(static_cast<unsigned>(fs::status(file).permissions()), 0600u);

        const std::string folder = dir_.path().string() + "/";
        const std::string path = folder + std::string(260 - folder.size() - std::strlen(name), 'x') + name;
        ASSERT_EQ(path.size(), 260u);
        EXPECT_EQ(SaveFile(services_, path.c_str(), &picture.desc, 1, &request), 0);
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_EQ(Files(), (std::vector<std::string>{"page.bmp", "page.tif", "photo.jpg", "real", "scan.dcm"}));
}

}  // namespace
