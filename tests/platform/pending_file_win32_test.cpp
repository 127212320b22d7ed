// Replacing a file that another program holds open: its share mode decides, and
// no outcome loses the old content or leaves the target without a name.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef ReplaceFile  // a macro of windows.h that would rename platform::ReplaceFile

#include <string>
#include <vector>

#include "platform/pending_file.h"
#include "test_support.h"

namespace {

using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

const std::vector<uint8_t> kOld{'o', 'l', 'd'};
const std::vector<uint8_t> kNew{'n', 'e', 'w', '!'};

// Another program's reader, holding the file open with `share`.
class Reader {
public:
    // `share` is what this handle lets others do while it is open. OPEN_EXISTING creates nothing,
    // so a missing file gives INVALID_HANDLE_VALUE, which the tests rule out before they go on.
    Reader(const std::string& path, DWORD share)
        : file_(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr)) {}
    ~Reader() {
        if (*this) CloseHandle(file_);
    }
    // A copy would close the same handle a second time.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    explicit operator bool() const { return file_ != INVALID_HANDLE_VALUE; }
    std::vector<uint8_t> ReadAll() const {
        // 64 bytes are ample for the 3 and 4 byte contents used here; anything longer would be cut
        // off.
        std::vector<uint8_t> bytes(64);
        DWORD read = 0;
        // Going back to the start lets ReadAll be called again on the same handle. If the read
        // fails, `read` stays 0 and the result is empty, which matches neither content.
        SetFilePointer(file_, 0, nullptr, FILE_BEGIN);
        ::ReadFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
        bytes.resize(read);
        return bytes;
    }

private:
    HANDLE file_;
};

TEST(PendingFile, AReaderThatForbidsRenamingMakesTheReplaceFailWithTheOldFileKept) {
    TempDir dir;
    const std::string target = (dir / "photo.jpg").string();
    WriteFile(target, kOld);
    {
        // Without FILE_SHARE_DELETE, Windows refuses to rename or delete the file for as long as
        // this handle is open.
        const Reader reader(target, FILE_SHARE_READ);
        ASSERT_TRUE(reader);
        EXPECT_FALSE(platform::ReplaceFile(target.c_str(), kNew));
        EXPECT_EQ(reader.ReadAll(), kOld);
    }
    EXPECT_EQ(ReadFile(target), kOld);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"photo.jpg"}) << "nothing is left beside it";
    EXPECT_TRUE(platform::ReplaceFile(target.c_str(), kNew)) << "once the reader is gone";
    EXPECT_EQ(ReadFile(target), kNew);
}

TEST(PendingFile, AReaderThatAllowsRenamingKeepsTheOldContentWhileTheTargetTakesTheNew) {
    TempDir dir;
    const std::string target = (dir / "photo.jpg").string();
    WriteFile(target, kOld);
    {
        // FILE_SHARE_DELETE permits the rename. The handle stays with the file it opened and not
        // with the name, so the reader and the target path show different contents.
        const Reader reader(target, FILE_SHARE_READ | FILE_SHARE_DELETE);
        ASSERT_TRUE(reader);
        ASSERT_TRUE(platform::ReplaceFile(target.c_str(), kNew));
        EXPECT_EQ(reader.ReadAll(), kOld);
        EXPECT_EQ(ReadFile(target), kNew);
    }
    // Listed only after the reader's scope, because a deleted file can keep its directory entry
    // until the last handle to it closes.
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"photo.jpg"}) << "the old file goes with its reader";
}

TEST(PendingFile, ANewFileTakesItsName) {
    TempDir dir;
    const std::string target = (dir / "new.bmp").string();
    ASSERT_TRUE(platform::ReplaceFile(target.c_str(), kNew));
    EXPECT_EQ(ReadFile(target), kNew);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"new.bmp"});
}

}  // namespace
