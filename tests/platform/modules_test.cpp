// Module loading by family name: the name mapping, the refused names and the
// search order, which never includes the working directory. The built module
// itself serves as the library to find.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/platform.h"
#include "test_support.h"

namespace {

using testsupport::LibDir;
using testsupport::ScopedSearchPath;
using testsupport::ScopedWorkingDirectory;

// The name is accepted with or without .dll, and both forms must lead to the same built library.
TEST(LoadModule, MapsTheFamilyNameToTheSharedLibraryAndFindsItsExport) {
    ScopedSearchPath search(LibDir());
    for (const char* name : {"imageio3.dll", "imageio3"}) {
        SCOPED_TRACE(name);
        // Read anew for each name, so each round has to show exactly one load and one unload.
        const auto before = platform::ReadCounters();
        imageio3::ModuleHandle module = platform::LoadModule(name);
        ASSERT_NE(module, nullptr);
        EXPECT_NE(platform::FindExport(module, "CreateClassOnce"), nullptr);
        // A missing export gives null while the module itself stays loaded and usable.
        EXPECT_EQ(platform::FindExport(module, "NoSuchExport"), nullptr);
        platform::UnloadModule(module);
        const auto after = platform::ReadCounters();
        EXPECT_EQ(after.moduleLoads - before.moduleLoads, 1u);
        EXPECT_EQ(after.moduleUnloads - before.moduleUnloads, 1u);
    }
}

TEST(LoadModule, RefusesNamesWithAFolderAndEmptyNames) {
    ScopedSearchPath search(LibDir());
    const std::string absolute = (LibDir() / (std::string("imageio3") + testsupport::kModuleSuffix)).string();
    // The file is really there, so the null below comes from refusing the name and not from
    // failing to find it.
    ASSERT_TRUE(std::filesystem::exists(absolute));
    const char* const names[] = {absolute.c_str(), "./imageio3.dll", "lib\\imageio3.dll", "", nullptr};
    for (const char* name : names)
        EXPECT_EQ(platform::LoadModule(name), nullptr) << (name ? name : "(null)");
}

TEST(LoadModule, NeverSearchesTheWorkingDirectory) {
    // The library lies in the working directory while the search path names an empty folder, so a
    // load could succeed only by looking in the working directory.
    ScopedWorkingDirectory cwd(LibDir());
    // The relative path proves that the change of directory took effect; without it the test could
    // pass for the wrong reason.
    ASSERT_TRUE(std::filesystem::exists(std::string("imageio3") + testsupport::kModuleSuffix));
    testsupport::TempDir empty;
    ScopedSearchPath search(empty.path());
    EXPECT_EQ(platform::LoadModule("imageio3.dll"), nullptr);
}

TEST(LoadModule, NullHandlesAreHarmless) {
    // Unloading null must not be counted, or loads and unloads would no longer balance.
    const auto before = platform::ReadCounters();
    EXPECT_EQ(platform::FindExport(nullptr, "CreateClassOnce"), nullptr);
    platform::UnloadModule(nullptr);
    EXPECT_EQ(platform::ReadCounters().moduleUnloads, before.moduleUnloads);
}

}  // namespace
