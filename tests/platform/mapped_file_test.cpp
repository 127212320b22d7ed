// A whole file mapped for the decoders, what maps to nothing, and what tells a
// mapping from the file its path names now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mapped_file.h"
#include "test_support.h"

namespace {

using platform::MappedFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(MappedFile, HoldsEveryByteOfTheFile) {
    TempDir dir;
    const std::vector<uint8_t> bytes{'G', 'I', 'F', '8', '9', 'a', 0, 255};
    WriteFile(dir / "a.gif", bytes);
    const MappedFile file((dir / "a.gif").string().c_str());
    ASSERT_TRUE(file);
    EXPECT_EQ(std::vector<uint8_t>(file.bytes().begin(), file.bytes().end()), bytes);
}

// Giving pages back is advice: every byte reads the same after it, wherever the
// offset falls, also past the end.
TEST(MappedFile, KeepsEveryByteReadableWhenPagesAreGivenBack) {
    TempDir dir;
    std::vector<uint8_t> bytes(300000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    WriteFile(dir / "a.jpg", bytes);
    const MappedFile file((dir / "a.jpg").string().c_str());
    ASSERT_TRUE(file);
    for (const size_t offset : {size_t{0}, size_t{100}, size_t{4096}, size_t{150001}, bytes.size(), size_t{1} << 30}) {
        EXPECT_EQ(std::vector<uint8_t>(file.bytes().begin(), file.bytes().end()), bytes) << offset;
        file.ReleaseBefore(offset);
        EXPECT_EQ(std::vector<uint8_t>(file.bytes().begin(), file.bytes().end()), bytes) << offset;
    }
}

TEST(MappedFile, IsEmptyForEmptyFilesFoldersPipesAndMissingFiles) {
    TempDir dir;
    WriteFile(dir / "empty.gif", {});
    const testsupport::ScopedPipe held(dir);
    const std::string& pipe = held.path();
    for (const std::string& path : {(dir / "empty.gif").string(), dir.path().string(), pipe,
                                    (dir / "missing.gif").string(), std::string()}) {
        const MappedFile file(path.c_str());
        EXPECT_FALSE(file) << path;
        EXPECT_TRUE(file.bytes().empty()) << path;
    }
    EXPECT_FALSE(MappedFile(nullptr));
}

// While a file is mapped, Windows lets others grow it but neither cut it short nor
// replace it; those are told on POSIX (mapped_file_posix_test.cpp).
TEST(MappedFileUnchanged, TellsTheMappedFileFromAGrownOneAndAnother) {
    TempDir dir;
    const auto path = dir / "a.jpg";
    WriteFile(path, {1, 2, 3, 4});
    WriteFile(dir / "b.jpg", {1, 2, 3, 4});
    const MappedFile file(path.string().c_str());
    ASSERT_TRUE(file);
    EXPECT_TRUE(file.Unchanged(path.string().c_str()));
    EXPECT_FALSE(file.Unchanged((dir / "b.jpg").string().c_str())) << "the same bytes in another file";
    EXPECT_FALSE(file.Unchanged((dir / "missing.jpg").string().c_str()));
    EXPECT_FALSE(file.Unchanged(nullptr));
    std::ofstream(path, std::ios::binary | std::ios::app) << 'x';
    EXPECT_FALSE(file.Unchanged(path.string().c_str())) << "grown";
}

}  // namespace
