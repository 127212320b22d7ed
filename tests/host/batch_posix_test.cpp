// imageio convert on many inputs at once: folders, output patterns, workers, the
// progress bar and the files it cannot convert.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using hosttest::RunHost;

const fs::path kSamples = IMAGEIO3_SAMPLES_DIR;

// The files below `folder`, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const fs::path& folder) {
    std::vector<std::string> files;
    // Subfolders are walked but not listed themselves. The order of a directory walk is
    // unspecified, hence the sort before lists are compared.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(folder).string());
    std::sort(files.begin(), files.end());
    return files;
}

// Looks for the JPEG start marker and for the end marker in the last two bytes, so a file cut off
// while being written does not pass.
bool IsJpeg(const fs::path& path) {
    const auto bytes = testsupport::ReadFile(path);
    return bytes.size() > 4 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[bytes.size() - 2] == 0xFF &&
           bytes[bytes.size() - 1] == 0xD9;
}

// Three good pictures, two bad ones, a file that is no picture and a subfolder.
class BatchTest : public testing::Test {
protected:
    BatchTest() {
        for (const char* name : {"harbour.jpg", "sunrise.bmp", "tiles.gif"}) fs::copy_file(kSamples / name, in_ / name);
        testsupport::WriteFile(in_ / "broken.jpg", {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'});
        testsupport::WriteFile(in_ / "cut.qkf", {8, 0, 0});
        testsupport::WriteFile(in_ / "notes.txt", {'h', 'i'});
        fs::create_directory(in_ / "more");
        fs::copy_file(kSamples / "tower.tif", in_ / "more/tower.tif");
    }
    testsupport::TempDir dir_;
    // Initialised from dir_, so it must stay declared after it.
    const fs::path in_ = dir_.path();
    testsupport::TempDir out_;
};

TEST_F(BatchTest, GoodFilesAreWrittenAndBadOnesNamedWithTheirReason) {
    // %s stands for the input's name without its extension, so sunrise.bmp becomes sunrise.jpg.
    // The bad files turn the status to 1 but do not keep the good ones from being written.
    const auto run = RunHost({"convert", in_.string(), "-o", (out_ / "%s.jpg").string(), "--fit", "64x48"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(FilesBelow(out_.path()), (std::vector<std::string>{"harbour.jpg", "sunrise.jpg", "tiles.jpg"}));
    for (const auto& name : FilesBelow(out_.path())) EXPECT_TRUE(IsJpeg(out_ / name)) << name;
    // The two bad files fail at different steps: broken.jpg is reported as unreadable, while
    // cut.qkf, three bytes long, already fails to open.
    EXPECT_NE(run.err.find((in_ / "broken.jpg").string() + ": cannot be read\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find((in_ / "cut.qkf").string() + ": cannot be opened: the module could not read it"),
              std::string::npos)
        << run.err;
    // A text file found in a folder is passed over without a message, unlike a picture that fails.
    EXPECT_EQ(run.err.find("notes.txt"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("pictures/s"), std::string::npos) << "no progress bar off a terminal";
}

TEST_F(BatchTest, AllGoodGivesStatus0AndRecursionKeepsTheSubfolders) {
    // With both bad pictures gone the status can be 0; notes.txt stays and does not count as a
    // failure.
    fs::remove(in_ / "broken.jpg");
    fs::remove(in_ / "cut.qkf");
    // Given a plain folder as output, convert writes JPEGs and, with -r, repeats the subfolders:
    // more/tower.tif becomes more/tower.jpg.
    const auto run = RunHost({"convert", in_.string(), "-r", "-o", out_.path().string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesBelow(out_.path()),
              (std::vector<std::string>{"harbour.jpg", "more/tower.jpg", "sunrise.jpg", "tiles.jpg"}));
}

TEST_F(BatchTest, FilesNamedOneByOneAndAPattern) {
    // A missing file that was named outright is an error, yet the two beside it are still
    // converted.
    const auto run = RunHost({"convert", (in_ / "harbour.jpg").string(), (in_ / "tiles.gif").string(),
                              (in_ / "missing.jpg").string(), "-o", (out_ / "small-%s.bmp").string(), "--fill",
                              "30x30"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(FilesBelow(out_.path()), (std::vector<std::string>{"small-harbour.bmp", "small-tiles.bmp"}));
    EXPECT_NE(run.err.find("missing.jpg: cannot be opened: no such file"), std::string::npos) << run.err;
}

TEST_F(BatchTest, InputsWritingTheSameFileAreRefused) {
    // sunrise.bmp and sunrise.qkf would both become sunrise.jpg. The message must name the refused
    // input, the shared output and the input that already has it.
    fs::copy_file(kSamples / "sunrise.qkf", in_ / "sunrise.qkf");
    const auto run = RunHost({"convert", in_.string(), "-o", out_.path().string(), "-j", "1"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find((in_ / "sunrise.qkf").string() + ": its output " + (out_ / "sunrise.jpg").string() +
                           " is already that of " + (in_ / "sunrise.bmp").string()),
              std::string::npos)
        << run.err;
}

TEST_F(BatchTest, AnInputIsNeverItsOwnOutput) {
    const auto picture = in_ / "harbour.jpg";
    const auto before = testsupport::ReadFile(picture);
    // With the input's own folder as output, harbour.jpg would be written over itself. Comparing
    // the bytes from before and after shows that the refusal came before any writing.
    const auto run = RunHost({"convert", picture.string(), "-o", in_.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("would replace it"), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::ReadFile(picture), before);
}

TEST_F(BatchTest, WorkersWriteWhatOneWorkerWrites) {
    // Six copies, the three good pictures and more/tower.tif, reached through -r, make the 10
    // outputs expected below.
    for (int copy = 0; copy < 6; ++copy)
        fs::copy_file(kSamples / "harbour.jpg", in_ / ("copy" + std::to_string(copy) + ".jpg"));
    testsupport::TempDir alone;
    const auto one = RunHost({"convert", in_.string(), "-r", "-o", alone.path().string(), "-j", "1", "--fit", "50x40"});
    const auto many = RunHost({"convert", in_.string(), "-r", "-o", out_.path().string(), "-j", "4", "--fit", "50x40"});
    // Both runs also meet the two bad files, so 1 is the right status here and not a sign of a
    // failed comparison.
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(many.status, 1);
    const auto files = FilesBelow(alone.path());
    ASSERT_EQ(files.size(), 10u);
    ASSERT_EQ(FilesBelow(out_.path()), files);
    // Output must be the same byte for byte, whatever the number of workers.
    for (const auto& name : files) EXPECT_EQ(testsupport::ReadFile(out_ / name), testsupport::ReadFile(alone / name)) << name;
}

TEST_F(BatchTest, AProgressBarOnlyOnATerminal) {
    const auto run = hosttest::RunHostOnTerminal({"convert", in_.string(), "-o", out_.path().string(), "-j", "2"});
    EXPECT_EQ(run.status, 1);
    // The total is the three good pictures and the two bad ones: failures advance the bar too,
    // while notes.txt and, without -r, the subfolder are not counted.
    EXPECT_NE(run.out.find("5/5"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("pictures/s"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("broken.jpg: cannot be read"), std::string::npos) << run.out;
    // One picture named on its own: no bar, even on a terminal.
    const auto single = hosttest::RunHostOnTerminal(
        {"convert", (in_ / "harbour.jpg").string(), (out_ / "single.bmp").string()});
    EXPECT_EQ(single.status, 0);
    EXPECT_EQ(single.out, "");
}

TEST_F(BatchTest, UsageErrors) {
    // In turn: no input, -r without -o, zero workers, and -o given twice.
    const std::vector<std::vector<std::string>> cases = {
        {"convert", "-o", out_.path().string()},
        {"convert", in_.string(), out_.path().string(), "-r"},
        {"convert", in_.string(), "-o", out_.path().string(), "-j", "0"},
        {"convert", in_.string(), "-o", out_.path().string(), "-o", out_.path().string()},
    };
    for (const auto& args : cases) EXPECT_EQ(RunHost(args).status, 2) << args.back();
    // Nothing was written, so the arguments are refused before any conversion starts.
    EXPECT_TRUE(fs::is_empty(out_.path()));
}

}  // namespace
