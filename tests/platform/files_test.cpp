// Files opened for reading with a share mode, mapped to advisory locks: who may
// open a file while someone else holds it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/platform.h"
#include "test_support.h"

namespace {

using platform::File;
using platform::Share;
using testsupport::TempDir;
using testsupport::WriteFile;

// The trace below prints these as numbers: 0 for Read, 1 for Exclusive, 2 for Write.
enum class Access { Read, Exclusive, Write };

// Returns either kind of holder as a shared_ptr<void>, which still destroys the real object, so
// the test can treat files and write locks alike. The file stays held while the pointer lives;
// null means the open was refused.
std::shared_ptr<void> Hold(Access access, const std::string& path) {
    switch (access) {
        case Access::Read: return File::OpenRead(path.c_str(), Share::Read);
        case Access::Exclusive: return File::OpenRead(path.c_str(), Share::Exclusive);
        case Access::Write: return platform::WriteLock::Open(path.c_str());
    }
    // Each enumerator returns above, so this is reached only by a value outside the enum.
    return nullptr;
}

struct ShareCase {
    Access held;
    Access wanted;
    bool granted;
};

TEST(File, ShareModesDecideWhoMayOpenAFileHeldByAnother) {
    // All nine pairs of the three modes; two readers are the only pair that may share the file.
    const ShareCase cases[] = {
        {Access::Read, Access::Read, true},           {Access::Read, Access::Exclusive, false},
        {Access::Read, Access::Write, false},         {Access::Exclusive, Access::Read, false},
        {Access::Exclusive, Access::Exclusive, false}, {Access::Exclusive, Access::Write, false},
        {Access::Write, Access::Read, false},         {Access::Write, Access::Exclusive, false},
        {Access::Write, Access::Write, false},
    };
    TempDir dir;
    const std::string path = (dir / "held.qkf").string();
    WriteFile(path, {1, 2, 3});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << int(c.held) << ", wanted " << int(c.wanted));
        // Both opens come from this one process, so the lock has to conflict between two opens and
        // not merely between two processes.
        auto first = Hold(c.held, path);
        ASSERT_TRUE(first);
        // The second holder is a temporary and is gone at the end of this statement, so it cannot
        // disturb the retry below.
        EXPECT_EQ(Hold(c.wanted, path) != nullptr, c.granted);
        first.reset();
        EXPECT_TRUE(Hold(c.wanted, path)) << "released holder still blocks";
    }
}

TEST(File, RefusesFoldersMissingFilesAndPipesWithoutBlocking) {
    TempDir dir;
    const testsupport::ScopedPipe held(dir);
    // Opening a named pipe for reading can wait for a writer, so a missing check would show as a
    // hang rather than a failed expectation.
    const std::string& pipe = held.path();
    for (const std::string& path : {dir.path().string(), (dir / "missing.qkf").string(), pipe, std::string()}) {
        EXPECT_EQ(File::OpenRead(path.c_str(), Share::Read), nullptr) << path;
        EXPECT_EQ(File::OpenRead(path.c_str(), Share::Exclusive), nullptr) << path;
    }
    // Tested apart from the loop because a std::string cannot be made from a null pointer.
    EXPECT_EQ(File::OpenRead(nullptr, Share::Read), nullptr);
    EXPECT_EQ(platform::WriteLock::Open(dir.path().string().c_str()), nullptr);
}

TEST(File, ReadsShortAtTheEndAndSeeksFromTheStart) {
    TempDir dir;
    const std::string path = (dir / "data.tem").string();
    WriteFile(path, {10, 11, 12, 13, 14});
    auto file = File::OpenRead(path.c_str(), Share::Read);
    ASSERT_TRUE(file);
    uint8_t buffer[8] = {};
    EXPECT_EQ(file->Read(buffer, 2), 2u);
    // The read above left the position at 2. A seek relative to it would land at 5, the end, and
    // read nothing; from the start it lands on 13.
    ASSERT_TRUE(file->Seek(3));
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 2u);
    EXPECT_EQ(buffer[0], 13);
    EXPECT_EQ(buffer[1], 14);
    ASSERT_TRUE(file->Seek(100));  // past the end: allowed, and nothing to read there
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
}

TEST(File, ReadsPastFourGibibytes) {
    TempDir dir;
    const std::string path = (dir / "large.qkf").string();
    // Cut to 32 bits this offset would be 5, where the file holds zeros, so a truncated seek would
    // read four zero bytes instead of "far".
    constexpr uint64_t kFar = (uint64_t{1} << 32) + 5;
    {
        std::ofstream out(path, std::ios::binary);  // sparse: the bytes before kFar take no disk
        out.seekp(static_cast<std::streamoff>(kFar));
        out.write("far", 3);
    }
    // The stream is closed by the block above, so its bytes are written out before the file is
    // opened here.
    auto file = File::OpenRead(path.c_str(), Share::Read);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Seek(kFar));
    // One byte longer than the text: the read must stop short at 3, and the zero left over ends
    // the string.
    char buffer[4] = {};
    EXPECT_EQ(file->Read(buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "far");
}

TEST(IsDirectoryOnDisk, TellsFoldersFromFiles) {
    TempDir dir;
    WriteFile(dir / "file", {});
    EXPECT_TRUE(platform::IsDirectoryOnDisk(dir.path().string().c_str()));
    EXPECT_FALSE(platform::IsDirectoryOnDisk((dir / "file").string().c_str()));
    EXPECT_FALSE(platform::IsDirectoryOnDisk((dir / "missing").string().c_str()));
    EXPECT_FALSE(platform::IsDirectoryOnDisk(nullptr));
}

}  // namespace
