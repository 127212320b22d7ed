// Classification of paths into file kinds, as one table of cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/file_kind.h"
#include "test_support.h"

namespace {

using imageio3::Classify;
using imageio3::FileKind;

// Checks how a path is turned into a file kind, using a table of paths run against a real
// temporary folder. The folders are created first, because a name is looked up on disk before its
// extension counts. Further tests fix the length limit and the separate directory check. A case is
// placed inside the temporary folder unless its path is marked to be used bare.
struct KindCase {
    std::string path;  // relative to the test folder unless it starts with '='
    FileKind kind;
};

TEST(Classify, GivesEveryPathItsKind) {
    testsupport::TempDir dir;
    // A real folder with a picture's extension: if the extension were tried first, this would come
    // out as Jpeg.
    std::filesystem::create_directory(dir / "pictures.jpg");
    std::filesystem::create_directory(dir / "plain");
    // Puts a dot in a folder name, so that a file without an extension inside it has its last dot
    // before the separator.
    std::filesystem::create_directory(dir / "my.dir");
    const KindCase cases[] = {
        // folders come first, whatever their name
        {"pictures.jpg", FileKind::Folder},
        {"plain", FileKind::Folder},
        {"no-such-folder/", FileKind::Folder},  // a trailing separator is enough
        {"no-such-folder.jpg/", FileKind::Folder},
        // every extension that is read, in any case
        {"a.qkf", FileKind::Qkf},
        {"A.QKF", FileKind::Qkf},
        {"a.qki", FileKind::Page},
        {"a.qkj", FileKind::Page},
        {"a.qid", FileKind::Page},
        {"a.QPM", FileKind::Page},
        {"a.tif", FileKind::Tiff},
        {"a.jpg", FileKind::Jpeg},
        {"a.JPG", FileKind::Jpeg},
        {"a.jpeg", FileKind::Jpeg},
        {"a.Jpeg", FileKind::Jpeg},
        {"a.bmp", FileKind::Bmp},
        {"a.ico", FileKind::Ico},
        {"a.gif", FileKind::Gif},
        {"a.wmf", FileKind::Wmf},
        {"a.dcm", FileKind::Dicom},
        {"a.mds", FileKind::Mds},
        {"a.qgf", FileKind::Graphic},
        {"a.tem", FileKind::Tem},
        {"a.qyy", FileKind::Collage},
        {"a.qyz", FileKind::Collage},
        {"a.qcv", FileKind::Collage},
        {"a.shp", FileKind::Shape},
        {"a.sha", FileKind::Shape},
        {"a.shm", FileKind::Shape},
        // aliases
        {"a.tiff", FileKind::Tiff},
        {"a.TIFF", FileKind::Tiff},
        {"a.jpe", FileKind::Jpeg},
        {"a.jfif", FileKind::Jpeg},
        {"a.JFIF", FileKind::Jpeg},
        {"a.dib", FileKind::Bmp},
        {"=tiff", FileKind::Tiff},
        {"a.png", FileKind::Png},
        {"a.PNG", FileKind::Png},
        {"a.webp", FileKind::Webp},
        {"a.heic", FileKind::Heif},
        {"a.HEIF", FileKind::Heif},
        {"a.hif", FileKind::Heif},
        {"a.avif", FileKind::Avif},
        // refused
        {"a.webm", FileKind::Refused},
        {"a.heics", FileKind::Refused},
        {"a.PCX", FileKind::Refused},
        {"a.tga", FileKind::Refused},
        {"a.tiffs", FileKind::Refused},
        {"a.jfi", FileKind::Refused},
        {"a.jpegs", FileKind::Refused},
        {"a.pngs", FileKind::Refused},
        {"a.", FileKind::Refused},
        {"a.jp", FileKind::Refused},
        // only the text after the last dot counts
        {"archive.old.qkf", FileKind::Qkf},
        {"a.jpg.png", FileKind::Png},
        {"a.png.pcx", FileKind::Refused},
        {"my.dir/picture", FileKind::Refused},  // extension "dir/picture"
        {"my.dir/picture.tem", FileKind::Tem},
        // without a dot the whole path is the extension
        {"=jpg", FileKind::Jpeg},
        {"=JPEG", FileKind::Jpeg},
        {"=qkf", FileKind::Qkf},
        {"=jpegs", FileKind::Refused},
        {"=avif", FileKind::Avif},
        {"no-dot-at-all", FileKind::Refused},
        {"=", FileKind::Refused},
    };
    for (const auto& c : cases) {
        // The mark is removed and the rest passed on alone, so "=jpg" tests the bare text "jpg".
        // Joined to the folder it would carry a path in front and no longer be a whole path
        // without a dot.
        const std::string path = c.path.starts_with('=') ? c.path.substr(1) : (dir / c.path).string();
        EXPECT_EQ(Classify(path.c_str()), c.kind) << '"' << path << '"';
    }
    // Tested apart from the table, since a std::string cannot hold a null pointer.
    EXPECT_EQ(Classify(nullptr), FileKind::Refused);
}

TEST(Classify, RefusesPathsOf260BytesOrMore) {
    const std::string folder = "/tmp/";
    // Fills the middle with 'a' so that the whole path has exactly the asked length: for 259 and
    // ".jpg" that is 5 + 250 + 4. The length must not be less than folder and tail together,
    // because the unsigned subtraction would wrap.
    const auto named = [&](size_t length, const std::string& tail) {
        return folder + std::string(length - folder.size() - tail.size(), 'a') + tail;
    };
    // 259 characters are the most that is accepted; with the terminating zero they fill 260 bytes.
    EXPECT_EQ(Classify(named(259, ".jpg").c_str()), FileKind::Jpeg);
    EXPECT_EQ(Classify(named(259, "/").c_str()), FileKind::Folder);
    EXPECT_EQ(Classify(named(260, ".jpg").c_str()), FileKind::Refused);
    // The length limit goes before the rule that a trailing separator means a folder, which still
    // held at 259.
    EXPECT_EQ(Classify(named(260, "/").c_str()), FileKind::Refused);
    EXPECT_EQ(Classify(named(4000, ".qkf").c_str()), FileKind::Refused);
}

TEST(IsDirectory, ATrailingSeparatorNamesAFolderWithoutLookingAtTheDisk) {
    testsupport::TempDir dir;
    // An existing file, so the check below must tell a file from a folder and not merely find that
    // something is there.
    testsupport::WriteFile(dir / "file.jpg", {});
    EXPECT_TRUE(imageio3::IsDirectory("/no/such/folder/"));
    EXPECT_TRUE(imageio3::IsDirectory(dir.path().string().c_str()));
    EXPECT_FALSE(imageio3::IsDirectory((dir / "file.jpg").string().c_str()));
    EXPECT_FALSE(imageio3::IsDirectory((dir / "missing").string().c_str()));
}

}  // namespace
