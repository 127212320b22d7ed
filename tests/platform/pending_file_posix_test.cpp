// Saving a file whole on POSIX: the permissions a replacement keeps or a new file
// gets, owners, symbolic and hard links, and the files a save must not replace.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/pending_file.h"
#include "test_support.h"
#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;
using platform::PendingFile;
using platform::SaveRefusal;
using Published = platform::PendingFile::Published;
using testsupport::Listing;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// The two contents differ in length as well as in bytes, so a partly overwritten file equals
// neither.
const std::vector<uint8_t> kOld{'o', 'l', 'd'};
const std::vector<uint8_t> kNew{'n', 'e', 'w', '!'};

// Follows links and keeps the permission bits along with set-user-ID, set-group-ID and sticky.
// Failure gives 0, which no test here expects, so a missing file fails the comparison.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The umask belongs to the whole process, so it is put back on leaving the scope. Copying is
// barred because a second destructor would set it again.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

TEST(PendingFile, AReplacementKeepsThePermissionsOfTheFileItReplaces) {
    TempDir dir;
    // With this mask a new file asked for as 0666 gets 0640. An existing 0664 would also shrink to
    // 0640 if the mask were applied to it, so shared.jpg shows that a replacement escapes the
    // mask.
    const ScopedUmask mask(027);
    struct Case {
        const char* name;
        mode_t existing;  // 0: no file there yet
        mode_t expected;
    } const cases[] = {
        {"private.jpg", 0600, 0600},
        {"shared.jpg", 0664, 0664},
        {"new.jpg", 0, 0640},  // a new file's, after the umask
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = dir / c.name;
        if (c.existing) {
            WriteFile(target, kOld);
            // Set explicitly, because the mode given at creation is subject to the umask.
            ASSERT_EQ(::chmod(target.c_str(), c.existing), 0);
        }
        ASSERT_TRUE(platform::ReplaceFile(target.c_str(), kNew));
        EXPECT_EQ(ReadFile(target), kNew);
        EXPECT_EQ(ModeOf(target), c.expected);
    }
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"new.jpg", "private.jpg", "shared.jpg"}));
}

// As DCMTK does: the writer opens the temporary file by name and truncates it.
TEST(PendingFile, AWriterByNameWritesBesideTheTargetUnderItsPermissions) {
    TempDir dir;
    const auto target = dir / "scan.dcm";
    WriteFile(target, kOld);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    auto file = PendingFile::Beside(target.c_str());
    ASSERT_TRUE(file);
    // Being in the same folder keeps the final rename within one file system.
    EXPECT_EQ(fs::path(file->path()).parent_path(), dir.path());
    WriteFile(file->path(), kNew);
    EXPECT_EQ(ReadFile(target), kOld) << "the target changes only when replaced";
    ASSERT_TRUE(file->Replace());
    // Destroys the pending file before the checks, so they also show that its cleanup leaves the
    // replaced target alone.
    file.reset();
    EXPECT_EQ(ReadFile(target), kNew);
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"scan.dcm"});
}

// Uses lstat, so a symbolic link is described itself and not what it names. On failure the result
// is all zeros.
struct stat StatOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// The save as an ordinary user would make it, in a child process: the reason
// it gives, or -1 when the child could not run it.
int SaveUnprivileged(const fs::path& target) {
    // The child can hand back only a number, so the refusal travels as an int and None stands for
    // success.
    return testsupport::RunUnprivileged([&target] {
        SaveRefusal refusal = SaveRefusal::None;
        platform::ReplaceFile(target.c_str(), kNew, &refusal);
        return static_cast<int>(refusal);
    });
}

// A folder of the unprivileged user, as the folder a user saves into is theirs.
void GiveToUnprivileged(const fs::path& path) {
    const auto user = testsupport::Unprivileged();
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_EQ(::lchown(path.c_str(), user.uid, user.gid), 0) << path;
}

// Renaming over a file needs write permission on the folder, not on the file, so a save has to
// check the file itself. A file of another owner that anyone may write is refused too, since the
// replacement would belong to the user who saves.
TEST(PendingFile, AnOrdinaryUserReplacesOnlyFilesTheyCouldWrite) {
    TempDir dir;
    // The user owns the folder, so a refusal below is due to the file and not to the folder.
    GiveToUnprivileged(dir.path());
    const auto user = testsupport::Unprivileged();
    struct Case {
        const char* name;
        bool own;
        mode_t mode;
        SaveRefusal expected;
    } const cases[] = {
        {"own.jpg", true, 0600, SaveRefusal::None},
        {"read-only.jpg", true, 0444, SaveRefusal::NotWritable},
        {"others.jpg", false, 0644, SaveRefusal::NotWritable},
        {"others-writable.jpg", false, 0666, SaveRefusal::OwnerNotKept},
    };
    for (const auto& c : cases) {
        // Without the right to act for others, the test's own files would not belong to someone
        // else, so those two cases are left out.
        if (!c.own && !testsupport::CanActForOthers()) continue;
        SCOPED_TRACE(c.name);
        const auto target = dir / c.name;
        WriteFile(target, kOld);
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        if (c.own) GiveToUnprivileged(target);
        const struct stat before = StatOf(target);

        EXPECT_EQ(SaveUnprivileged(target), static_cast<int>(c.expected)) << platform::Describe(c.expected);
        const struct stat after = StatOf(target);
        // A refused save must leave the old content whole, not only report its reason.
        EXPECT_EQ(ReadFile(target), c.expected == SaveRefusal::None ? kNew : kOld);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        // The cases with another owner run only where the caller can act for others, and files it
        // makes are then expected to belong to user 0.
        EXPECT_EQ(after.st_uid, c.own ? user.uid : 0u);
    }
    // Four targets, or two when the cases of others were skipped; a higher count would mean a
    // leftover temporary file.
    EXPECT_EQ(Listing(dir.path()).size(), testsupport::CanActForOthers() ? 4u : 2u) << "no temporary file is left";
}

TEST(PendingFile, AReplacementKeepsTheOwnerAndGroupOfTheFile) {
    if (!testsupport::CanActForOthers()) GTEST_SKIP() << "needs a caller that may give files away";
    TempDir dir;
    const auto user = testsupport::Unprivileged();
    const auto target = dir / "theirs.tif";
    WriteFile(target, kOld);
    // A mode other than the usual one for new files, so keeping it is visible along with the owner
    // and group.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    GiveToUnprivileged(target);
    ASSERT_TRUE(platform::ReplaceFile(target.c_str(), kNew));
    EXPECT_EQ(ReadFile(target), kNew);
    EXPECT_EQ(StatOf(target).st_uid, user.uid);
    EXPECT_EQ(StatOf(target).st_gid, user.gid);
    EXPECT_EQ(ModeOf(target), 0640u);
}

TEST(PendingFile, OnlyARegularFileIsReplaced) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.bmp");
    // A link is judged by what it leads to, so this one must be refused like the pipe.
    fs::create_symlink("pipe.bmp", dir / "to-pipe.bmp");
    for (const char* name : {"pipe.bmp", "folder.bmp", "to-pipe.bmp"}) {
        SCOPED_TRACE(name);
        SaveRefusal refusal = SaveRefusal::None;
        EXPECT_FALSE(platform::ReplaceFile((dir / name).c_str(), kNew, &refusal));
        EXPECT_EQ(refusal, SaveRefusal::NotRegularFile);
        // The by-name way of saving applies the same rule and gives no pending file at all.
        EXPECT_EQ(PendingFile::Beside((dir / name).c_str()), nullptr);
    }
    // StatOf does not follow links, so these two lines show that the pipe and the link are both
    // still what they were.
    EXPECT_TRUE(S_ISFIFO(StatOf(dir / "pipe.bmp").st_mode));
    EXPECT_TRUE(S_ISLNK(StatOf(dir / "to-pipe.bmp").st_mode));
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"folder.bmp", "pipe.bmp", "to-pipe.bmp"}));
}

// The link stays and the file it names is replaced in its own folder, with its
// own permissions.
TEST(PendingFile, ASaveThroughASymbolicLinkReplacesTheFileItNames) {
    TempDir dir;
    fs::create_directory(dir / "real");
    const auto file = dir / "real" / "photo.jpg";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, then what it names
        bool fileExists;
    } const cases[] = {
        {"relative, into another folder", {{"photo.jpg", "real/photo.jpg"}}, true},
        {"absolute", {{"photo.jpg", file.string()}}, true},
        {"a link to a link", {{"photo.jpg", "middle.jpg"}, {"middle.jpg", "real/photo.jpg"}}, true},
        {"to a file not there yet", {{"photo.jpg", "real/photo.jpg"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case saved, so that fileExists alone decides whether a target
        // is there.
        fs::remove_all(dir / "real");
        fs::create_directory(dir / "real");
        // Removes the link itself, not its target; creating a link fails if its name is taken.
        for (const auto& [link, _] : c.links) fs::remove(dir / link);
        if (c.fileExists) {
            WriteFile(file, kOld);
            // An unusual mode that a common umask would not produce, so finding it later means it
            // was carried over.
            ASSERT_EQ(::chmod(file.c_str(), 0604), 0);
        }
        for (const auto& [link, names] : c.links) fs::create_symlink(names, dir / link);

        // Starts with a wrong reason, so the check for None proves that a successful save writes
        // it.
        SaveRefusal refusal = SaveRefusal::WriteFailed;
        ASSERT_TRUE(platform::ReplaceFile((dir / "photo.jpg").c_str(), kNew, &refusal));
        EXPECT_EQ(refusal, SaveRefusal::None);
        EXPECT_EQ(ReadFile(file), kNew);
        // The mode of a new file depends on the umask in force, so it is compared only for a
        // replaced one.
        if (c.fileExists) {
            EXPECT_EQ(ModeOf(file), 0604u);
        }
        for (const auto& [link, names] : c.links) {
            ASSERT_TRUE(fs::is_symlink(dir / link)) << link;
            EXPECT_EQ(fs::read_symlink(dir / link), names) << link;
        }
        // The save must happen beside the real file and leave no temporary file there.
        EXPECT_EQ(Listing(dir / "real"), std::vector<std::string>{"photo.jpg"});
    }
}

TEST(PendingFile, LinksThatLeadNowhereAreRefused) {
    TempDir dir;
    // Each link names the other, so following them never reaches a file. A link may be created
    // before its target exists, which makes the loop possible.
    fs::create_symlink("b.jpg", dir / "a.jpg");
    fs::create_symlink("a.jpg", dir / "b.jpg");
    SaveRefusal refusal = SaveRefusal::None;
    EXPECT_FALSE(platform::ReplaceFile((dir / "a.jpg").c_str(), kNew, &refusal));
    EXPECT_EQ(refusal, SaveRefusal::LinkLoop);
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a.jpg", "b.jpg"}));
}

// A save by rename gives the name a new file: the file's other names keep the
// old content.
TEST(PendingFile, AHardLinkedFileIsReplacedUnderItsNameOnly) {
    TempDir dir;
    WriteFile(dir / "photo.jpg", kOld);
    fs::create_hard_link(dir / "photo.jpg", dir / "copy.jpg");
    ASSERT_TRUE(platform::ReplaceFile((dir / "photo.jpg").c_str(), kNew));
    EXPECT_EQ(ReadFile(dir / "photo.jpg"), kNew);
    EXPECT_EQ(ReadFile(dir / "copy.jpg"), kOld);
    // The count drops from 2 to 1 because photo.jpg now names a new file and copy.jpg alone keeps
    // the old one.
    EXPECT_EQ(fs::hard_link_count(dir / "copy.jpg"), 1u);
}

// Names up to the system's longest save; a path Open would refuse does not.
TEST(PendingFile, LongNamesAreSavedAndPathsOpenRefusesAreNot) {
    TempDir dir;
    GiveToUnprivileged(dir.path());
    // With its extension this makes 255 bytes, the usual limit for one name. A temporary name made
    // by lengthening the target's would not fit.
    const std::string longest(251, 'n');
    const int saved = testsupport::RunUnprivileged([&] {
        // Changing into the folder lets the child use bare names, so the length of the folder's
        // path does not count against the path limit. The codes 100 and 101 tell a failed chdir
        // from a failed save.
        if (::chdir(dir.path().c_str()) != 0) return 100;
        for (const std::string& name : {std::string(244, 'n') + ".jpg", longest + ".jpg"})
            if (!platform::ReplaceFile(name.c_str(), kNew)) return 101;
        return 0;
    });
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(ReadFile(dir / (longest + ".jpg")), kNew);

    const std::string folder = dir.path().string() + "/";
    // Pads the name to bring the whole path to an exact length. For a folder of 20 characters that
    // is 235 letters plus 4 for the extension, 259 in all; the next path has one letter more. 259
    // must be accepted and 260 refused.
    const std::string longestPath = folder + std::string(259 - folder.size() - 4, 'p') + ".bmp";
    const std::string tooLong = folder + std::string(260 - folder.size() - 4, 'q') + ".bmp";
    ASSERT_EQ(longestPath.size(), 259u);
    EXPECT_TRUE(platform::ReplaceFile(longestPath.c_str(), kNew));
    SaveRefusal refusal = SaveRefusal::None;
    EXPECT_FALSE(platform::ReplaceFile(tooLong.c_str(), kNew, &refusal));
    EXPECT_EQ(refusal, SaveRefusal::PathTooLong);
    EXPECT_EQ(PendingFile::Beside(tooLong.c_str()), nullptr);
    EXPECT_FALSE(fs::exists(tooLong));
    // The two names saved by the child and the path of 259 characters.
    EXPECT_EQ(Listing(dir.path()).size(), 3u) << "no temporary file is left";
}

// The set merges equal texts, so ten entries mean that ten reasons read differently. The list is
// written out by hand: a new reason has to be added here and to the count.
TEST(PendingFile, EveryRefusalHasItsOwnReason) {
    std::set<std::string> texts;
    for (const auto refusal : {SaveRefusal::None, SaveRefusal::NoName, SaveRefusal::PathTooLong, SaveRefusal::LinkLoop,
                               SaveRefusal::NotRegularFile, SaveRefusal::NotWritable, SaveRefusal::OwnerNotKept,
                               SaveRefusal::NoTemporaryFile, SaveRefusal::WriteFailed, SaveRefusal::ReplaceFailed})
        texts.insert(platform::Describe(refusal));
    EXPECT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts.count("unknown"), 0u);
}

}  // namespace
