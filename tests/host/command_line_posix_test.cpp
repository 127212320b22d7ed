// The reference host's command line: options each command refuses, help for each
// command, and info's JSON and orientation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host_run.h"
#include "test_support.h"

namespace {

using hosttest::RunHost;
using Args = std::vector<std::string>;

const std::string kSample = std::string(IMAGEIO3_SAMPLES_DIR) + "/harbour.jpg";

TEST(CommandLine, EveryCommandRefusesAnOptionItDoesNotKnow) {
    testsupport::TempDir dir;
    const std::string out = (dir / "out.bmp").string();
    // The unknown option stands before the files in some cases and after them in others, so a
    // command that stops looking at options after its first file would fail here.
    const Args cases[] = {
        {"info", "--frob", kSample},
        {"info", kSample, "--frob"},
        {"exif", "--frob", kSample},
        {"convert", kSample, out, "--frob"},
        {"convert", "--frob", kSample, out},
        {"convert", kSample, "-o", dir.path().string(), "-x"},
        {"sheet", kSample, "-o", out, "--frob"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1]);
        const auto run = RunHost(args);
        // Status 2 marks a wrong command line, as against 1 for a file that could not be handled.
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("unknown option"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // The convert and sheet cases name outputs in this folder; it must stay empty, so the option
    // is refused before anything is written.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(CommandLine, ArgumentsAfterTwoDashesAreFiles) {
    testsupport::TempDir dir;
    // After the two dashes --json is a file name. The run therefore fails with status 1 for a file
    // it cannot open, not with 2 for a usage error, and does not switch to JSON.
    const auto run = RunHost({"info", "--", "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("cannot open --json"), std::string::npos) << run.err;
}

TEST(CommandLine, EachCommandHasItsHelp) {
    for (const std::string command : {"info", "exif", "convert", "sheet"}) {
        SCOPED_TRACE(command);
        for (const char* flag : {"--help", "-h"}) {
            const auto run = RunHost({command, flag});
            EXPECT_EQ(run.status, 0);
            // Position 0 means the help begins with this command's own usage line; the space after
            // the name keeps a longer name from matching.
            EXPECT_EQ(run.out.find("  imageio " + command + " "), 0u) << run.out;
            EXPECT_NE(run.out.find("exit status"), std::string::npos);
        }
    }
    const auto all = RunHost({"--help"});
    for (const char* text : {"imageio info [--depth-mode 0|1] [--json] FILE...", "imageio exif FILE",
                             "imageio convert IN... -o OUT", "--auto-orient", "imageio sheet IN... -o OUT",
                             "imageio COMMAND --help"})
        EXPECT_NE(all.out.find(text), std::string::npos) << text;
}

TEST(CommandLine, InfoPrintsOneJsonObjectPerFile) {
    testsupport::TempDir dir;
    const std::string missing = (dir / "missing.qkf").string();
    const std::string orientation6 =
        (testsupport::CorpusDir() / "jpeg/exif-samples/orientation/portrait_6.jpg").string();
    // Covers a picture, a folder, a missing file and a turned JPEG in one run. The missing file
    // turns the status to 1, but its error is an object in its place on standard output, and the
    // file after it is still described.
    const auto run = RunHost({"info", "--json", kSample, dir.path().string(), missing, orientation6});
    EXPECT_EQ(run.status, 1);
    // The whole text is compared, so key order, spacing and one object per line are fixed too.
    // Strides are width * 3, as in 640 * 3 = 1920. The folder has no orientation and gets null,
    // while the JPEG that needs no turning gets 1.
    EXPECT_EQ(run.out, "{\"file\": \"" + kSample +
                           "\", \"kind\": \"jpeg\", \"width\": 640, \"height\": 427, \"stride\": 1920, "
                           "\"planes\": 1, \"bitsPerPixel\": 24, \"orientation\": 1}\n"
                           "{\"file\": \"" + dir.path().string() +
                           "\", \"kind\": \"folder\", \"width\": 214, \"height\": 140, \"stride\": 642, "
                           "\"planes\": 1, \"bitsPerPixel\": 24, \"orientation\": null}\n"
                           "{\"file\": \"" + missing + "\", \"error\": \"no such file\"}\n"
                           "{\"file\": \"" + orientation6 +
                           "\", \"kind\": \"jpeg\", \"width\": 600, \"height\": 450, \"stride\": 1800, "
                           "\"planes\": 1, \"bitsPerPixel\": 24, \"orientation\": 6}\n");
}

TEST(CommandLine, InfoShowsTheOrientationAJpegRecords) {
    const auto folder = testsupport::CorpusDir() / "jpeg/exif-samples/orientation";
    // Info reports the size as stored: portrait_8 is 600 x 450 although it is upright at 450 x
    // 600. The orientation is shown beside the size and not applied to it.
    const auto run = RunHost({"info", (folder / "landscape_3.jpg").string(), (folder / "portrait_8.jpg").string()});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("landscape_3.jpg: kind=jpeg width=600 height=450 stride=1800 planes=1 bitsPerPixel=24 "
                           "orientation=3\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("portrait_8.jpg: kind=jpeg width=600 height=450 stride=1800 planes=1 bitsPerPixel=24 "
                           "orientation=8\n"),
              std::string::npos)
        << run.out;
}

}  // namespace
