// Module loading by family name: the name mapping, the refused names and the
// search order, which never includes the working directory. The built module
// itself serves as the library to find.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/platform.h"
#include "test_support.h"

namespace {

using testsupport::LibDir;
using testsupport::ScopedSearchPath;

class ScopedWorkingDirectory {
public:
    explicit ScopedWorkingDirectory(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingDirectory() { std::filesystem::current_path(previous_); }
    ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
    ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

private:
    std::filesystem::path previous_;
};

TEST(LoadModule, MapsTheFamilyNameToTheSharedLibraryAndFindsItsExport) {
    ScopedSearchPath search(LibDir());
    for (const char* name : {"imageio3.dll", "imageio3"}) {
        SCOPED_TRACE(name);
        const auto before = platform::ReadCounters();
        imageio3::ModuleHandle module = platform::LoadModule(name);
        ASSERT_NE(module, nullptr);
        EXPECT_NE(platform::FindExport(module, "CreateClassOnce"), nullptr);
        EXPECT_EQ(platform::FindExport(module, "NoSuchExport"), nullptr);
        platform::UnloadModule(module);
        const auto after = platform::ReadCounters();
        EXPECT_EQ(after.moduleLoads - before.moduleLoads, 1u);
        EXPECT_EQ(after.moduleUnloads - before.moduleUnloads, 1u);
    }
}

TEST(LoadModule, RefusesNamesWithAFolderAndEmptyNames) {
    ScopedSearchPath search(LibDir());
    const std::string absolute = (LibDir() / "imageio3.so").string();
    ASSERT_TRUE(std::filesystem::exists(absolute));
    const char* const names[] = {absolute.c_str(), "./imageio3.dll", "lib\\imageio3.dll", "", nullptr};
    for (const char* name : names)
        EXPECT_EQ(platform::LoadModule(name), nullptr) << (name ? name : "(null)");
}

TEST(LoadModule, NeverSearchesTheWorkingDirectory) {
    ScopedWorkingDirectory cwd(LibDir());
    ASSERT_TRUE(std::filesystem::exists("imageio3.so"));
    testsupport::TempDir empty;
    {
        ScopedSearchPath search(empty.path());
        EXPECT_EQ(platform::LoadModule("imageio3.dll"), nullptr);
    }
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

TEST(LoadModule, NullHandlesAreHarmless) {
    const auto before = platform::ReadCounters();
    EXPECT_EQ(platform::FindExport(nullptr, "CreateClassOnce"), nullptr);
    platform::UnloadModule(nullptr);
    EXPECT_EQ(platform::ReadCounters().moduleUnloads, before.moduleUnloads);
}

}  // namespace
