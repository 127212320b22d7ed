// The reference host run as a user runs it, on files made for the test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using testsupport::TempDir;

// The status is -1 when the shell did not exit normally; out and err hold the full text of the two
// streams.
struct HostRun {
    int status;
    std::string out;
    std::string err;
};

// Runs `imageio ARGS` (arguments already quoted for the shell).
HostRun RunHost(const TempDir& dir, const std::string& args) {
    const std::string out = dir / "stdout";
    const std::string err = dir / "stderr";
    // args goes into the command as it is, so the caller quotes paths and may leave a wildcard for
    // the shell to expand. The streams are redirected to files in dir, which each run overwrites
    // and reads back before returning.
    const std::string command =
        std::string("'") + IMAGEIO3_HOST_BINARY + "' " + args + " >'" + out + "' 2>'" + err + "'";
    // std::system returns a wait status, not an exit code, so it has to be unpacked with the
    // macros below.
    const int raw = std::system(command.c_str());
    const auto text = [](const std::string& path) {
        const auto bytes = testsupport::ReadFile(path);
        return std::string(bytes.begin(), bytes.end());
    };
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text(out), text(err)};
}

// Works for paths without a single quote of their own, which would end the quoting early.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

class HostTest : public testing::Test {
protected:
    HostTest() {
        // a 3 x 2 qkf and a 5 x 1 tem, rows right after their headers
        std::vector<uint8_t> qkf = {8, 0, 0, 0, 3, 0, 2, 0};
        // The header gives width 3 at byte 4 and height 2 at byte 6, low byte first. A row is 3 *
        // 3 = 9 bytes padded to 10, the stride that info must report.
        qkf.resize(8 + 10 * 2, 0x33);
        testsupport::WriteFile(qkf_, qkf);
        std::vector<uint8_t> tem = {9, 0, 0, 0, 0, 5, 0, 1, 0};
        // Here width 5 is at byte 5 and height 1 at byte 7, and a row of 15 bytes is padded to 16.
        tem.resize(9 + 16, 0x44);
        testsupport::WriteFile(tem_, tem);
        testsupport::WriteFile(cut_, {8, 0, 0});
    }
    // Declared before the paths below, which are built from it. The redirected streams go to the
    // second folder, so runs add nothing to the one being described.
    TempDir dir;
    TempDir output;
    const std::string qkf_ = dir / "small.qkf";
    // The capital extension checks that the kind is recognised whatever the case.
    const std::string tem_ = dir / "row.TEM";
    const std::string cut_ = dir / "cut.qkf";
};

TEST_F(HostTest, InfoDescribesEachFileAndFolder) {
    // The empty string runs info without the option; all three runs must print the same.
    for (const char* depth : {"", "--depth-mode 0 ", "--depth-mode 1 "}) {
        SCOPED_TRACE(depth);
        const HostRun run = RunHost(output, std::string("info ") + depth + Quoted(qkf_) + " " + Quoted(tem_) + " " +
                                            Quoted(dir.path().string()));
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, qkf_ + ": kind=qkf width=3 height=2 stride=10 planes=1 bitsPerPixel=24\n" + tem_ +
                               ": kind=tem width=5 height=1 stride=16 planes=1 bitsPerPixel=24\n" +
                               dir.path().string() + ": kind=folder width=214 height=140 stride=642 planes=1 "
                               "bitsPerPixel=24\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(HostTest, InfoSaysWhyAFileCannotBeOpenedAndGoesOn) {
    const std::string missing = dir / "missing.qkf";
    const std::string refused = dir / "photo.tga";
    // The file is empty, but the reason expected below is its kind, not its content.
    testsupport::WriteFile(refused, {});
    // The good file comes last, so its line on standard output shows that the three failures
    // before it did not stop the run.
    const HostRun run = RunHost(output, "info " + Quoted(missing) + " " + Quoted(refused) + " " + Quoted(cut_) + " " +
                                        Quoted(qkf_));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, qkf_ + ": kind=qkf width=3 height=2 stride=10 planes=1 bitsPerPixel=24\n");
    EXPECT_NE(run.err.find("imageio: cannot open " + missing + ": no such file\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("imageio: cannot open " + refused + ": the module does not read files of this kind\n"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("imageio: cannot open " + cut_ + ": the module could not read it"), std::string::npos)
        << run.err;
}

TEST_F(HostTest, UsageErrorsExitWith2) {
    // In turn: no command, no file, a depth mode out of range, an option without its value, and an
    // unknown command.
    for (const std::string& args : {std::string(""), std::string("info"), "info --depth-mode 2 " + Quoted(qkf_),
                                    std::string("info --depth-mode"), std::string("frobnicate")}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(RunHost(output, args).status, 2);
    }
}

TEST_F(HostTest, HelpExplainsEveryCommand) {
    const HostRun run = RunHost(output, "--help");
    EXPECT_EQ(run.status, 0);
    for (const char* text : {"imageio info [--depth-mode 0|1] [--json] FILE...", "bitsPerPixel", "exit status", "--help"})
        EXPECT_NE(run.out.find(text), std::string::npos) << text;
}

TEST_F(HostTest, EverySampleOpens) {
    // The wildcards stand outside the quotes so that the shell expands them, while the folder's
    // path stays protected.
    const HostRun run = RunHost(output, std::string("info '") + IMAGEIO3_SAMPLES_DIR + "'/*.qkf '" +
                                        IMAGEIO3_SAMPLES_DIR + "'/*.tem '" + IMAGEIO3_SAMPLES_DIR + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("kind=folder"), std::string::npos);
}

}  // namespace
