// Resources, shared libraries, files and folders, message boxes.
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// Resource 112 of type DIALOG holds the text Loading...; the same id under another type, or an
// unknown id, gives an empty result.
TEST(System, ResourcesAreFoundByIdAndType) {
    const auto dialog = platform::findResource(112, "DIALOG");
    EXPECT_FALSE(dialog.empty());
    EXPECT_NE(std::string(dialog.begin(), dialog.end()).find("Loading..."), std::string::npos);
    EXPECT_TRUE(platform::findResource(112, "RT_RCDATA").empty());
    EXPECT_TRUE(platform::findResource(4242, "DIALOG").empty());
}

TEST(System, LibrariesLoadBySystemNameAndGiveTheirSymbols) {
    // Loaded by its soname; a symbol the library lacks gives nullptr.
    platform::Library* maths = platform::loadLibrary("libm.so.6");
    ASSERT_NE(maths, nullptr);
    EXPECT_NE(platform::findSymbol(maths, "cos"), nullptr);
    EXPECT_EQ(platform::findSymbol(maths, "no_such_entry"), nullptr);
    platform::freeLibrary(maths);
    // A library that is not found gives nullptr whether it is named bare or by a full path.
    EXPECT_EQ(platform::loadLibrary("no-such-library.so"), nullptr);
    EXPECT_EQ(platform::loadLibrary("/nonexistent/folder/lib.so"), nullptr);
}

TEST(System, TemporaryFilesAreNewAndTheirPathsMustFit) {
    const std::string folder = platform::temporaryDirectory();
    char path[4096];
    // The new file's path is written into path, and its name begins with the prefix given.
    ASSERT_TRUE(platform::createTemporaryFile(folder.c_str(), "kts", path, sizeof path));
    const std::filesystem::path made(path);
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_EQ(made.filename().string().rfind("kts", 0), 0u);
    EXPECT_TRUE(platform::deleteFile(path));
    EXPECT_FALSE(std::filesystem::exists(made));
    char tiny[8];
    // Eight bytes cannot hold the folder and the name, so the call fails.
    EXPECT_FALSE(platform::createTemporaryFile(folder.c_str(), "kts", tiny, sizeof tiny));
}

TEST(System, TheUserDataFolderFollowsXdgAndIsCreated) {
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "puzzle-xdg-test";
    // Removes what an earlier run left, so the folder is seen to be created; the variable stays
    // set for the rest of the process.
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
    // Two bytes hold only "x"; a refused call must leave them as they were.
    char tiny[2] = "x";
    EXPECT_FALSE(platform::currentDirectory(tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "x");
}

} // namespace

namespace {

// A box is as wide as its longest line: unwrapped, a long message ran off a 1280-pixel screen
// with its reason at the end. Standard error keeps the message on one line.
TEST(System, MessageBoxesWrapLongLinesAtSpacesThenInsidePaths) {
    // Lines break at spaces, inside a path after a slash, and otherwise at 80 bytes, so 100 x's
    // give 80 and 20. With "a" and fifty two-byte é, the cut falls at 79 bytes, since 80 would
    // split the fortieth é; a space at a break stays at the end of its line.
    const std::string name(63, 'p');
    const std::string path = "/home/player/titles/a-title-with-a-long-name/music/"
                             "in-the-folder-of-the-title/background-music.mid";
    std::string accents = "a";
    for (int i = 0; i < 50; ++i)
        accents += "\xC3\xA9"; // é
    const struct {
        std::string text, shown;
    } cases[] = {
        {"gsetup_read_int: key image_w not found", "gsetup_read_int: key image_w not found"},
        {"The picture \"" + name + "\" could not be loaded: cannot open file '" + name +
             "': No such file or directory",
         "The picture \"" + name + "\" \ncould not be loaded: cannot open file \n'" + name +
             "': No such file \nor directory"},
        {"mci_error: MCI_OPEN open - cannot open " + path + ": it is a folder",
         "mci_error: MCI_OPEN open - cannot open \n/home/player/titles/a-title-with-a-long-name/"
         "music/in-the-folder-of-the-title/\nbackground-music.mid: it is a folder"},
        {std::string(100, 'x'), std::string(80, 'x') + "\n" + std::string(20, 'x')},
        {accents, accents.substr(0, 79) + "\n" + accents.substr(79)},
        {"First line\nsecond line", "First line\nsecond line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        platform::messageBox(nullptr, c.text.c_str(), "Error", platform::kBoxOk);
        // Standard error gets the title, a colon and the text unchanged; only the box's text is
        // wrapped.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: " + c.text + "\n");
        EXPECT_EQ(platform::headless::messageBoxes().back().text, c.shown);
    }
}

} // namespace
