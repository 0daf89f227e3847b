// Resources, shared libraries, files and folders.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(System, ResourcesAreFoundByIdAndType) {
    const auto dialog = platform::findResource(112, "DIALOG");
    EXPECT_FALSE(dialog.empty());
    EXPECT_NE(std::string(dialog.begin(), dialog.end()).find("Loading..."), std::string::npos);
    EXPECT_TRUE(platform::findResource(112, "RT_RCDATA").empty());
    EXPECT_TRUE(platform::findResource(4242, "DIALOG").empty());
}

TEST(System, LibrariesLoadBySystemNameAndGiveTheirSymbols) {
    platform::Library* maths = platform::loadLibrary("libm.so.6");
    ASSERT_NE(maths, nullptr);
    EXPECT_NE(platform::findSymbol(maths, "cos"), nullptr);
    EXPECT_EQ(platform::findSymbol(maths, "no_such_entry"), nullptr);
    platform::freeLibrary(maths);
    EXPECT_EQ(platform::loadLibrary("no-such-library.so"), nullptr);
    EXPECT_EQ(platform::loadLibrary("/nonexistent/folder/lib.so"), nullptr);
}

TEST(System, TemporaryFilesAreNewAndTheirPathsMustFit) {
    const std::string folder = platform::temporaryDirectory();
    char path[4096];
    ASSERT_TRUE(platform::createTemporaryFile(folder.c_str(), "kts", path, sizeof path));
    const std::filesystem::path made(path);
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_EQ(made.filename().string().rfind("kts", 0), 0u);
    EXPECT_TRUE(platform::deleteFile(path));
    EXPECT_FALSE(std::filesystem::exists(made));
    char tiny[8];
    EXPECT_FALSE(platform::createTemporaryFile(folder.c_str(), "kts", tiny, sizeof tiny));
}

TEST(System, TheUserDataFolderFollowsXdgAndIsCreated) {
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "puzzle-xdg-test";
    std::filesystem::remove_all(base);
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);
    EXPECT_EQ(platform::userDataDirectory(), (base / "picture-puzzle").string());
    EXPECT_TRUE(std::filesystem::is_directory(base / "picture-puzzle"));
    std::filesystem::remove_all(base);
}

TEST(System, TheWorkingDirectoryIsRefusedWhenItDoesNotFit) {
    char path[4096];
    ASSERT_TRUE(platform::currentDirectory(path, sizeof path));
    EXPECT_EQ(std::filesystem::path(path), std::filesystem::current_path());
    char tiny[2] = "x";
    EXPECT_FALSE(platform::currentDirectory(tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "x");
}

} // namespace
