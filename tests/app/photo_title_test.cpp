// A picture file played as a title made on the fly in the cache folder.
#include "app/photo_title.h"

#include "app/codec_binding.h"
#include "app/settings.h"
#include "app/startup.h"
#include "game/puzzle.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
namespace headless = platform::headless;

namespace {

// The 90 x 60 picture that every fixture test copies. At 3:2 it is expected to play on a 4 x 3
// grid, which is the same shape as the 600 x 400 case below.
constexpr const char* kPicture = PUZZLE_SOURCE_DIR "/tests/titles/minimal/chelsea.png"; // 90 x 60
constexpr const char* kSample = PUZZLE_SOURCE_DIR "/titles/sample";

// The expected grids put four tiles on the long side. When that would leave fewer than two rows or
// columns, two are kept and the long side grows instead, up to eight. For example, 3000 x 1000
// gives 6 x 2 and 5000 x 500 gives 8 x 2. A 1 x 1 picture counts as square.
TEST(PhotoGrid, TilesAreNearSquareWithFourOnTheLongSide) {
    struct Case {
        int width, height;
        PhotoGrid grid;
    };
    const Case cases[] = {
        {800, 600, {4, 3}},   // 4:3
        {600, 800, {3, 4}},   // 3:4
        {500, 500, {4, 4}},   // 1:1
        {1920, 1080, {4, 2}}, // 16:9
        {600, 400, {4, 3}},   // 3:2
        {3000, 1000, {6, 2}}, // 3:1
        // A 10:1 panorama keeps two rows, so it can be scrambled, and at most eight columns.
        {5000, 500, {8, 2}},
        {500, 5000, {2, 8}},
        {1, 1, {4, 4}},
    };
    // Each failure names the picture size, so one case among several can be told apart.
    for (const Case& c : cases) {
        const PhotoGrid grid = photoGrid(c.width, c.height);
        EXPECT_EQ(grid.columns, c.grid.columns) << c.width << " x " << c.height;
        EXPECT_EQ(grid.rows, c.grid.rows) << c.width << " x " << c.height;
    }
}

// HOME is set to a fixed folder so the expected paths do not depend on who runs the tests. An
// XDG_CACHE_HOME that is not absolute falls back to the home cache, as an unset one does.
TEST(PhotoTitlesRoot, IsTheXdgCacheFolderOrElseTheHomeCache) {
    struct Case {
        const char* cache; // nullptr: unset
        const char* expected;
    };
    const Case cases[] = {
        {"/var/cache/someone", "/var/cache/someone/picture-puzzle"},
        {nullptr, "/home/someone/.cache/picture-puzzle"},
        {"relative/cache", "/home/someone/.cache/picture-puzzle"}, // ignored, as XDG says
    };
    // HOME is kept before it is overwritten and put back at the end. If it was unset, an empty
    // string is put back.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", "/home/someone", 1);
    for (const Case& c : cases) {
        if (c.cache)
            ::setenv("XDG_CACHE_HOME", c.cache, 1);
        else
            ::unsetenv("XDG_CACHE_HOME");
        EXPECT_EQ(photoTitlesRoot(), c.expected) << (c.cache ? c.cache : "unset");
    }
    ::setenv("HOME", home.c_str(), 1);
}

// A folder for the pictures and another for the cache; the codec bound.
class PhotoTitle : public testing::Test {
  protected:
    // The headless backend and frame clock are reset so that nothing left by an earlier test in
    // the same process carries over. XDG_CACHE_HOME points into the test folder, so made titles
    // land there. The codec must bind, or no picture can be read.
    void SetUp() override {
        headless::reset();
        frameClock = {};
        fs::create_directory(folder_.path() / "pictures");
        ::setenv("XDG_CACHE_HOME", (folder_.path() / "cache").c_str(), 1);
        ASSERT_TRUE(loadCodecLibrary(nullptr));
    }
    void TearDown() override {
        unbindCodecLibrary();
        ::unsetenv("XDG_CACHE_HOME");
    }
    // Copies the fixture picture under the given name. std::filesystem::copy_file throws if that
    // name already exists, so each name can be used once per test.
    fs::path picture(const std::string& name) const {
        const fs::path path = folder_.path() / "pictures" / name;
        fs::copy_file(kPicture, path);
        return path;
    }
    // Reads a string setting from the working directory into a buffer of kMaxPath bytes.
    std::string readString(const char* key) const {
        char value[kMaxPath];
        readSettingString(key, value, sizeof value);
        return value;
    }
    // Returns bare file names in directory order. The tests compare either a single name or only
    // the count, so that order does not matter.
    static std::vector<fs::path> filesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder))
            files.push_back(entry.path().filename());
        return files;
    }

    TitleFolder folder_;
};

// The stem is 196 characters, and with ".png" the file name is 200 characters. The title must take
// the stem, not the whole name, as its display name.
TEST_F(PhotoTitle, APictureWithA200CharacterNamePlaysWithItsNameAndRealSize) {
    const std::string stem(196, 'x');
    const fs::path photo = picture(stem + ".png");
    std::string error;
    const std::string title = makePhotoTitle(photo.string(), kSample, error);
    ASSERT_FALSE(title.empty()) << error;

    // The title lies in the cache, and nothing was written beside the picture.
    EXPECT_EQ(fs::path(title).parent_path(), folder_.path() / "cache" / "picture-puzzle");
    // Only the copied picture stays in the pictures folder, so making the title wrote nothing
    // beside it.
    EXPECT_EQ(filesIn(photo.parent_path()), std::vector<fs::path>{photo.filename()});

    // The settings are read from the working directory, so the title folder becomes the working
    // directory.
    fs::current_path(title);
    EXPECT_EQ(readString("name"), stem);
    EXPECT_EQ(readSettingInt("image_w"), 90);
    EXPECT_EQ(readSettingInt("image_h"), 60);
    // A 90 x 60 picture gives 4 columns and 3 rows. The blank starts in the last cell, which is
    // column 4 - 1 = 3 and row 3 - 1 = 2.
    EXPECT_EQ(readSettingInt("scr_cx"), 4);
    EXPECT_EQ(readSettingInt("scr_cy"), 3);
    EXPECT_EQ(readSettingInt("scr_blank_x"), 3);
    EXPECT_EQ(readSettingInt("scr_blank_y"), 2);
    EXPECT_EQ(readSettingInt("showtimecompletion"), 1);
    EXPECT_EQ(readString("finaltext"), "");
    // The sample's music, named from the title folder.
    EXPECT_TRUE(fs::equivalent(readString("bckgmusic"), fs::path(kSample) / "music.mid"));
    EXPECT_TRUE(fs::equivalent(readString("finalmusic"), fs::path(kSample) / "final.mid"));

    // The whole program plays it: the picture loads, the music opens, nothing goes wrong.
    unbindCodecLibrary();
    platform::Window* frame = nullptr;
    std::string caption;
    headless::setDisplay({1400, 1100}, {0, 0, 1400, 1100});
    // At 4000 ms of virtual time the frame's caption is recorded and the frame is asked to close,
    // which ends WinMain.
    headless::at(4000, [&] {
        frame = platform::getParent(clientWindow());
        caption = headless::windowState(frame).title;
        headless::requestClose(frame);
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);
    EXPECT_EQ(caption, stem);
    // Gtest evaluates the streamed message only when the check fails, and then the list is not
    // empty, so front() always has a box to read.
    EXPECT_TRUE(headless::messageBoxes().empty()) << headless::messageBoxes().front().text;
    bool musicLoaded = false;
    // One LoadMusic call of any kind among the recorded audio calls is enough.
    for (const headless::AudioCall& call : headless::audioCalls())
        musicLoaded |= call.kind == headless::AudioCall::Kind::LoadMusic;
    EXPECT_TRUE(musicLoaded);
    ASSERT_TRUE(loadCodecLibrary(nullptr));
}

// The third path reaches a.png through "..". It must map to the same folder as the first call, so
// the folder is chosen from the picture's resolved location, not its spelling.
TEST_F(PhotoTitle, EachPictureHasAFolderOfItsOwnAndAgainTheSameOne) {
    std::string error;
    const std::string first = makePhotoTitle(picture("a.png").string(), kSample, error);
    const std::string second = makePhotoTitle(picture("b.png").string(), kSample, error);
    const std::string firstAgain = makePhotoTitle(
        (folder_.path() / "pictures" / ".." / "pictures" / "a.png").string(), kSample, error);
    EXPECT_NE(first, second);
    EXPECT_EQ(first, firstAgain);
    // The settings file was replaced whole: no temporary file is left beside it.
    EXPECT_EQ(filesIn(first).size(), 4u); // gsetup.ini, picture, BLEEP3.wav, app.ico
}

// A text file under a .png name fails in the codec. The codec's reason is passed through, the
// title is empty, and not even the cache folder is created.
TEST_F(PhotoTitle, APictureTheCodecCannotLoadGivesTheCodecsReasonAndNoTitle) {
    const fs::path notes = folder_.path() / "pictures" / "notes.png";
    std::ofstream(notes) << "shopping: bread, milk\n";
    std::string error;
    EXPECT_EQ(makePhotoTitle(notes.string(), kSample, error), "");
    EXPECT_EQ(error, "unknown picture format (not JPEG, PNG, BMP, GIF or WebP)");
    EXPECT_FALSE(fs::exists(folder_.path() / "cache"));
}

} // namespace
