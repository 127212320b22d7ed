// The Windows search order ends in the system folder; a name with a drive is
// refused like one with a folder.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_support.h"

namespace {

TEST(LoadModule, SearchesTheSystemFolder) {
    testsupport::TempDir empty;
    testsupport::ScopedSearchPath search(empty.path());
    imageio3::ModuleHandle module = platform::LoadModule("version.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(platform::FindExport(module, "GetFileVersionInfoA"), nullptr);
    platform::UnloadModule(module);
}

TEST(LoadModule, RefusesANameWithADrive) {
    testsupport::ScopedSearchPath search(testsupport::LibDir());
    EXPECT_EQ(platform::LoadModule("C:imageio3.dll"), nullptr);
}

}  // namespace
