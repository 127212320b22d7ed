// A mapped file whose path has come to name other bytes: what POSIX lets others
// do to a file while it is mapped.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/mapped_file.h"
#include "test_support.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

TEST(MappedFileUnchanged, TellsAFileReplacedCutShortOrRemoved) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*change)(const std::filesystem::path& path);
    };
    const Case cases[] = {
        {"replaced",
         [](const std::filesystem::path& path) {
             const auto other = path.parent_path() / "other.jpg";
             WriteFile(other, {1, 2, 3, 4});
             // The new file holds the same four bytes, so comparing size or content could not tell
             // it from the mapped one.
             std::filesystem::rename(other, path);
         }},
        {"cut short", [](const std::filesystem::path& path) { ASSERT_EQ(::truncate(path.c_str(), 2), 0); }},
        {"rewritten", [](const std::filesystem::path& path) { WriteFile(path, {5, 6, 7}); }},
        {"removed", [](const std::filesystem::path& path) { std::filesystem::remove(path); }},
    };
    for (const Case& c : cases) {
        // A fresh folder for each case keeps one change from reaching the next.
        TempDir dir;
        const auto path = dir / "a.jpg";
        WriteFile(path, {1, 2, 3, 4});
        const platform::MappedFile file(path.c_str());
        // Shows that the mapping matches before the change, so the false below can only come from
        // the change. The mapped bytes are not read afterwards, since the file may have been cut
        // short.
        ASSERT_TRUE(file.Unchanged(path.c_str())) << c.name;
        c.change(path);
        EXPECT_FALSE(file.Unchanged(path.c_str())) << c.name;
    }
}

}  // namespace
