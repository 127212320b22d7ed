// Saving a file whole: writers that write by name, nothing left behind, and
// publishing under a name without ever replacing a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/pending_file.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using platform::PendingFile;
using Published = platform::PendingFile::Published;
using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The contents differ in length as well as in bytes, 3 against 4, so a file that was only partly
// overwritten, such as "old!", equals neither.
const std::vector<uint8_t> kOld{'o', 'l', 'd'};
const std::vector<uint8_t> kNew{'n', 'e', 'w', '!'};

// As DCMTK does: the writer opens the temporary file by name and truncates it.
TEST(PendingFile, AWriterByNameWritesBesideTheTarget) {
    TempDir dir;
    const auto target = dir / "scan.dcm";
    WriteFile(target, kOld);
    auto file = PendingFile::Beside(target.string().c_str());
    ASSERT_TRUE(file);
    // A temporary file in the target's own folder shares its file system, so a rename can put it
    // in place without copying.
    EXPECT_EQ(fs::path(file->path()).parent_path(), dir.path());
    WriteFile(file->path(), kNew);
    EXPECT_EQ(ReadFile(target), kOld) << "the target changes only when replaced";
    ASSERT_TRUE(file->Replace());
    // The object is destroyed before the folder is listed, so the checks below also cover what its
    // destructor does after a successful Replace.
    file.reset();
    EXPECT_EQ(ReadFile(target), kNew);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"scan.dcm"});
}

TEST(PendingFile, ASaveThatIsNotCompletedLeavesEverythingAsItWas) {
    TempDir dir;
    WriteFile(dir / "keep.bmp", kOld);
    fs::create_directory(dir / "folder.bmp");
    const auto before = Listing(dir.path());
    {
        // The scope ends with bytes written but neither Replace nor PublishAs called, which is how
        // a save is abandoned.
        auto file = PendingFile::Beside((dir / "keep.bmp").string().c_str());
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->Write(kNew));
    }
    EXPECT_FALSE(platform::ReplaceFile((dir / "folder.bmp").string().c_str(), kNew)) << "a folder is not replaced";
    // In order: no name at all, a folder that does not exist, a path that runs through a regular
    // file, and a path that ends in a separator and so names no file.
    const std::string refused[] = {"", (dir / "missing" / "a.bmp").string(), (dir / "keep.bmp" / "a.bmp").string(),
                                   dir.path().string() + "/"};
    for (const auto& target : refused) EXPECT_EQ(PendingFile::Beside(target.c_str()), nullptr) << target;
    EXPECT_EQ(PendingFile::Beside(nullptr), nullptr);
    EXPECT_EQ(Listing(dir.path()), before) << "no temporary file is left";
    EXPECT_EQ(ReadFile(dir / "keep.bmp"), kOld);
    EXPECT_TRUE(fs::is_empty(dir / "folder.bmp"));
}

TEST(PendingFile, PublishingNeverReplacesAFile) {
    TempDir dir;
    WriteFile(dir / "relay-1.bmp", kOld);
    auto file = PendingFile::Beside((dir / "relay-2.bmp").string().c_str());
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Write(kNew));
    // The three refusals come before the success on the same object, so they also show that a
    // refused name leaves the file open to another try.
    EXPECT_EQ(file->PublishAs("relay-1.bmp"), Published::NameTaken);
    EXPECT_EQ(file->PublishAs(""), Published::Failed);
    EXPECT_EQ(file->PublishAs("sub/relay-2.bmp"), Published::Failed);
    EXPECT_EQ(file->PublishAs("relay-2.bmp"), Published::Done);
    // The refused Write must not touch the published bytes either; relay-2.bmp is compared with
    // kNew below.
    EXPECT_FALSE(file->Write(kOld)) << "a published file is complete";
    file.reset();
    EXPECT_EQ(ReadFile(dir / "relay-1.bmp"), kOld);
    EXPECT_EQ(ReadFile(dir / "relay-2.bmp"), kNew);
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"relay-1.bmp", "relay-2.bmp"}));
}

}  // namespace
