// A whole file mapped for the decoders, and what maps to nothing.
#include <gtest/gtest.h>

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

}  // namespace
