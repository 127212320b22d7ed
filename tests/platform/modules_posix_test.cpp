// The POSIX search order: LD_LIBRARY_PATH's absolute entries in order, its
// relative ones never, and the system library folders of the built architecture.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "test_support.h"

namespace {

using testsupport::LibDir;
using testsupport::ScopedSearchPath;
using testsupport::ScopedWorkingDirectory;

TEST(LoadModule, IgnoresRelativeSearchEntries) {
    ScopedWorkingDirectory cwd(LibDir());
    ASSERT_TRUE(std::filesystem::exists("imageio3.so"));
    for (const char* relative : {".", "", "./"}) {
        ScopedSearchPath search(relative);
        EXPECT_EQ(platform::LoadModule("imageio3.dll"), nullptr) << "LD_LIBRARY_PATH=" << relative;
    }
}

TEST(LoadModule, SearchesEveryAbsoluteEntryInOrder) {
    testsupport::TempDir empty;
    ScopedSearchPath search(empty.path().string() + ":relative:" + LibDir().string());
    imageio3::ModuleHandle module = platform::LoadModule("imageio3.dll");
    EXPECT_NE(module, nullptr);
    platform::UnloadModule(module);
}

// libtiff's development files, which the build needs, put libtiff.so in the
// system's library folder for the architecture built for.
TEST(LoadModule, SearchesTheSystemLibraryFoldersOfTheBuiltArchitecture) {
    testsupport::TempDir empty;
    ScopedSearchPath search(empty.path());
    imageio3::ModuleHandle module = platform::LoadModule("libtiff.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(platform::FindExport(module, "TIFFClientOpen"), nullptr);
    platform::UnloadModule(module);
}

}  // namespace
