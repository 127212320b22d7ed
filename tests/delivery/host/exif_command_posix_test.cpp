// imageio exif, run as a user runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

// Runs the built executable through a shell and judges it by its standard output and exit status,
// which Exif collects into a CommandRun for the tests to compare.
struct CommandRun {
    int status;
    std::string out;
};

CommandRun Exif(const std::string& arguments) {
    // The arguments are pasted in unquoted, so the shell splits them: "a b" arrives as two words
    // and "" as none.
    const std::string command = std::string(IMAGEIO_EXE) + " exif " + arguments + " 2>/dev/null";
    CommandRun run{-1, {}};
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // A child ended by a signal has no exit status and gives -1, which no test expects.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(ExifCommand, PrintsTheRecordOfAnOpenablePathAsJson) {
    testsupport::TempDir folder;  // a folder opens and has no EXIF record
    const CommandRun run = Exif(folder.path().string());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "{\n  \"file\": \"" + folder.path().string() + "\",\n  \"exif\": false\n}\n");
}

TEST(ExifCommand, FailuresAndUsage) {
    testsupport::TempDir folder;
    EXPECT_EQ(Exif((folder / "missing.jpg").string()).status, 1);
    EXPECT_EQ(Exif("").status, 2);
    EXPECT_EQ(Exif("a b").status, 2);
}

}  // namespace
