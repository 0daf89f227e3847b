// Whole runs of the program on a machine that fails it: a data folder that cannot be made, a
// disk that fills while the wallpaper is written, a temporary folder that is missing or full
// while the background's texture goes through it, and no font at all. Each ends in a message
// or in the game playing on, never in a crash, a hang or a file half written.
#include "tests/game/whole_game.h"
#include "tests/support/full_disk.h"

#include <fontconfig/fontconfig.h>

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;

class MachineFaults : public WholeGame {
  protected:
    int run(std::uint32_t closeAt) {
        headless::at(closeAt, [] { headless::requestClose(frame()); });
        return WinMain(nullptr, nullptr, "", platform::kShowNormal);
    }
    // The Wallpaper command at 3200 ms, under the fault while it runs; the message it left.
    std::string wallpaperMessage(const std::function<void()>& fault = [] {}) {
        std::string message = "(none)";
        headless::at(3200, [fault] {
            fault();
            screen().onCommand(kButtonWallpaper, 0);
        });
        headless::at(3400, [&message] {
            if (!openMessage()) return;
            message = openMessage()->message();
            pressOk();
        });
        EXPECT_EQ(run(3600), 0);
        return message;
    }
    static std::vector<std::string> namesIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(MachineFaults, AWallpaperThatCannotBeWrittenIsReportedAndTheOldOneStaysWhole) {
    // A data folder that cannot be made: its parent is a file.
    title_.write("not-a-folder", "");
    setEnvironment("XDG_DATA_HOME", title_.path() / "not-a-folder");
    EXPECT_EQ(wallpaperMessage(), "The desktop wallpaper was not changed: the folder for the "
                                  "game's files could not be made.");
    EXPECT_TRUE(headless::desktopCalls().empty());

    // The disk fills while the picture is written over the last one.
    startAfresh();
    setEnvironment("XDG_DATA_HOME", dataHome_);
    const fs::path file = dataHome_ / "picture-puzzle" / "rovazav.bmp";
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "the wallpaper before";
    std::optional<FullDisk> full;
    const std::string message = wallpaperMessage([&full] { full.emplace(); });
    full.reset();
    EXPECT_EQ(message, "The desktop wallpaper was not changed: the picture could not be saved as " +
                           file.string() + " (cannot write '" + file.string() +
                           "': File too large).");
    std::ifstream kept(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the wallpaper before");
    EXPECT_EQ(namesIn(file.parent_path()), std::vector<std::string>{"rovazav.bmp"});
    EXPECT_TRUE(headless::desktopCalls().empty());
}

// The texture goes through a temporary file: without one the background stays unpainted and
// the game plays on without a word.
TEST_F(MachineFaults, ATemporaryFolderMissingOrFullLeavesTheGamePlayingWithoutAMessage) {
    const fs::path temporary = title_.path() / "tmp";
    for (const bool missing : {true, false}) {
        SCOPED_TRACE(missing ? "missing" : "full");
        startAfresh();
        if (!missing) fs::create_directory(temporary);
        setEnvironment("TMPDIR", temporary);
        std::optional<FullDisk> full;
        if (!missing) full.emplace();
        bool played = false;
        headless::at(2000, [&played] { played = frame() && platform::isWindowVisible(frame()); });
        EXPECT_EQ(run(2500), 0);
        full.reset();
        EXPECT_TRUE(played);
        EXPECT_TRUE(headless::messageBoxes().empty());
        if (!missing) {
            EXPECT_TRUE(fs::is_empty(temporary)) << "a half-written texture was left";
        }
    }
}

// Without a single face the game's text measures and draws nothing: it still starts, shows and
// answers its messages, and closes.
TEST_F(MachineFaults, WithoutAnyFontTheGameStillPlaysAndShowsItsMessages) {
    EXPECT_EXIT(
        {
            FcConfigSetCurrent(FcConfigCreate()); // a configuration that knows no fonts
            const std::string message = wallpaperMessage();
            const bool told = message.rfind("Your desktop wallpaper", 0) == 0;
            std::exit(told && headless::messageBoxes().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
