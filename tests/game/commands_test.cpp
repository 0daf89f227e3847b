// The game screen's left strip, its commands and the completion of a game: the completion text,
// and whole runs of the program in which the menu is pressed and the puzzle solved.
#include "app/codec_binding.h"
#include "game/game_screen.h"
#include "platform/print.h"
#include "print/print.h"
#include "sound/music.h"
#include "ui/message_dialog.h"
#include "ui/router.h"

#include "tests/game/whole_game.h"
#include "tests/platform/pdf_probe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;

// Runs the whole program headlessly under a scripted millisecond clock to check the game screen's
// left strip, its Print, Wallpaper, Scramble and Help commands, and what a solved puzzle shows and
// plays. Tests schedule actions with headless::at or per-step hooks with headless::onEveryStep,
// then call run, which schedules a close and blocks in WinMain until the window goes. Values are
// captured into locals or shared pointers while the program runs and checked after WinMain
// returns. onSolved and solveAndNoteTheCompletion step a BoardSolver until the board is solved and
// then hand control on. The Printing fixture polls for each page set-up dialog and gives it the
// next scripted step; pictureOnSheet measures the picture on the sample page and in the rendered
// PDF.
TEST(CompletionText, TheTimeTheClosingTextBothOrNeither) {
    // Shared by the first and fourth cases; the fourth adds the separator line and the closing
    // text after it.
    const std::string time125 = "CONGRATULATIONS!\nYou have solved the puzzle in 2:05 minutes.";
    // 125 s reads 2:05 and 3600 s reads 60:00, so minutes never roll into hours; an empty closing
    // text acts like null, and with neither time nor text the result is empty.
    const struct {
        bool showTime;
        std::uint32_t seconds;
        const char* closing;
        std::string expected;
    } cases[] = {
        {true, 125, nullptr, time125},
        {true, 3600, nullptr, "CONGRATULATIONS!\nYou have solved the puzzle in 60:00 minutes."},
        {true, 59, "", "CONGRATULATIONS!\nYou have solved the puzzle in 0:59 minutes."},
        {true, 125, "Well done.", time125 + "\n-------\nWell done."},
        {false, 125, "Well done.", "Well done."},
        {false, 125, nullptr, ""},
        {false, 125, "", ""},
    };
    // Each case is checked on its own, and the streamed fields name the one that failed.
    for (const auto& c : cases)
        EXPECT_EQ(composeCompletionText(c.showTime, c.seconds, c.closing), c.expected)
            << c.showTime << " " << c.seconds << " " << (c.closing ? c.closing : "null");
}

// Counts the recorded audio calls of one kind, matching only the file name and not the folder when
// a path is given. The comparison adds 0 or 1 per call.
int callsOf(headless::AudioCall::Kind kind, const std::string& path = {}) {
    int count = 0;
    for (const headless::AudioCall& call : headless::audioCalls())
        count += call.kind == kind && (path.empty() || fs::path(call.path).filename() == path);
    return count;
}

// Solves the board once play begins, and runs then at the first step that finds it solved.
void onSolved(std::function<void()> then) {
    // Both live in shared pointers so the copies held by the step hook outlive this function.
    auto solver = std::make_shared<BoardSolver>();
    auto done = std::make_shared<bool>(false);
    // The hook runs at every step for the rest of the run, so done keeps then from running a
    // second time and stops further solver steps.
    headless::onEveryStep([solver, done, then] {
        if (*done || !solver->step()) return;
        *done = true;
        then();
    });
}

std::string fileText(const fs::path& path) {
    // Read in binary so line endings stay exactly as stored, because the result is compared byte
    // for byte with the completion message.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program on the 3 x 3 title.
class Commands : public WholeGame {
  protected:
    // Anything the test wants to see must be scheduled before this call, since WinMain returns
    // only once the window has closed.
    void run(std::uint32_t closeAt) {
        // The close is requested at a fixed clock time, so every earlier scheduled action runs
        // first.
        headless::at(closeAt, [] { headless::requestClose(frame()); });
        // A return value of 0 also shows that the program ended normally after the close request.
        EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);
    }
    // One more run in the same test, with no file of the game's left from the last.
    void startAnotherRun() {
        // The data home is cleared as well, so a wallpaper or other file saved by the previous
        // pass cannot satisfy this one.
        startAfresh();
        fs::remove_all(dataHome_);
    }
};

TEST_F(Commands, TheMenuAndTheGoalPictureStandInTheLeftStrip) {
    WidgetPoint menuAt{}, pictureAt{};
    WidgetSize menuSize{}, pictureSize{};
    bool printOn = true, wallpaperOn = true;
    // Read at 3100 ms while the program still runs, because the screen and its panels are gone
    // once WinMain returns.
    headless::at(3100, [&] {
        menuAt = screen().menuPanel().getPosition();
        menuSize = screen().menuPanel().getSize();
        pictureAt = screen().goalPanel().getPosition();
        pictureSize = screen().goalPanel().getSize();
        printOn = enabled(kButtonPrint);
        wallpaperOn = enabled(kButtonWallpaper);
    });
    run(3200);
    EXPECT_EQ(menuSize, (WidgetSize{100, 117}));
    EXPECT_EQ(menuAt, (WidgetPoint{50, 30}));
    // The 120 x 90 picture makes a 174 x 166 panel, centred in the 200-pixel strip.
    EXPECT_EQ(pictureSize, (WidgetSize{174, 166}));
    EXPECT_EQ(pictureAt, (WidgetPoint{13, 180}));
    // Before the puzzle is solved, both buttons are disabled.
    EXPECT_FALSE(printOn);
    EXPECT_FALSE(wallpaperOn);
}

TEST_F(Commands, PrintAndWallpaperSayTheyComeOnlyAfterThePuzzleIsSolved) {
    std::vector<std::string> messages;
    int step = 0;
    for (int id : {kButtonPrint, kButtonWallpaper}) {
        // The first press is at 3200 ms and the second at 3600 ms. Each message is read 200 ms
        // after its press and closed with OK so that the next press can reach the screen.
        const std::uint32_t at = 3200 + 400 * std::uint32_t(step++);
        headless::at(at, [id] { pressAt(onButton(id)); });
        headless::at(at + 200, [&messages] {
            messages.push_back(openMessage() ? openMessage()->message() : "(none)");
            if (openMessage()) pressOk();
        });
    }
    // At 4200 ms, after both OKs, no message should still stand.
    headless::at(4200, [&] { messages.push_back(openMessage() ? "still open" : "closed"); });
    run(4300);
    const std::string text =
        "This feature will become available after the puzzle has been completed.";
    EXPECT_EQ(messages, (std::vector<std::string>{text, text, "closed"}));
    // Neither press got as far as the desktop.
    EXPECT_TRUE(headless::desktopCalls().empty());
}

// Scramble is pressed at 12000 ms, while the board is being played.
TEST_F(Commands, ScrambleMidPlayPutsEveryTileHomeAndPausesWithoutRestartingTheMusic) {
    setBackgroundMusic("theme.ogg");
    std::optional<BoardPhase> phase;
    bool home = false;
    headless::at(12000, [] { pressAt(onButton(kButtonScramble)); });
    headless::at(12050, [&] {
        phase = puzzleBoard()->phase();
        home = true;
        // Cell i must hold the tile whose home is i, and cell 8, the last of the 3 x 3, must hold
        // no tile.
        for (int i = 0; i < 9; ++i) {
            const Tile* tile = puzzleBoard()->tileInCell(i);
            home = home && (tile ? tile->homeIndex == i : i == 8);
        }
    });
    run(12100);
    EXPECT_EQ(phase, BoardPhase::Waiting);
    EXPECT_TRUE(home);
    // One start in the whole run means the scramble did not restart the background music.
    EXPECT_EQ(callsOf(headless::AudioCall::Kind::StartMusic), 1);
}

// What the completion did, seen from inside its message.
struct CompletionSeen {
    // Clock time in ms of the step that found the board solved; 0 means it was never solved.
    std::uint32_t solvedAt = 0;
    std::string message = "(none)";
    bool printOn = false, wallpaperOn = false;
    // Loads of end.ogg counted while the message stands, 300 ms after solving.
    int closingLoadsUnderMessage = 0;
};

// Solves the board, notes what the completion shows, and presses OK.
std::shared_ptr<CompletionSeen> solveAndNoteTheCompletion() {
    auto seen = std::make_shared<CompletionSeen>();
    onSolved([seen] {
        seen->solvedAt = headless::now();
        // 300 ms after solving, the buttons and the music are sampled while the message should
        // still stand. With no message, message stays "(none)" and nothing is pressed.
        headless::at(headless::now() + 300, [seen] {
            seen->printOn = enabled(kButtonPrint);
            seen->wallpaperOn = enabled(kButtonWallpaper);
            seen->closingLoadsUnderMessage =
                callsOf(headless::AudioCall::Kind::LoadMusic, "end.ogg");
            if (!openMessage()) return;
            seen->message = openMessage()->message();
            pressOk();
        });
    });
    return seen;
}

TEST_F(Commands, SolvingUnlocksBothButtonsAndShowsTheTimeFromTheStartOfTheGame) {
    auto seen = solveAndNoteTheCompletion();
    std::optional<bool> onAfterNewGame;
    // Sent as a command at 60000 ms, long after the solve; 100 ms later both buttons are read
    // again.
    headless::at(60000, [] { screen().onCommand(kButtonScramble, 0); });
    headless::at(60100,
                 [&] { onAfterNewGame = enabled(kButtonPrint) && enabled(kButtonWallpaper); });
    run(60200);

    ASSERT_NE(seen->solvedAt, 0u) << "never solved";
    EXPECT_TRUE(seen->printOn);
    EXPECT_TRUE(seen->wallpaperOn);
    // A new game after a solve leaves Print and Wallpaper enabled.
    EXPECT_EQ(onAfterNewGame, true);
    // The time, the separator and the title's closing text.
    const std::string head = "CONGRATULATIONS!\nYou have solved the puzzle in ";
    // The message ends with the separator line and the whole of the title's final.txt.
    const std::string tail = " minutes.\n-------\n" + fileText(title_.path() / "final.txt");
    ASSERT_EQ(seen->message.substr(0, head.size()), head) << seen->message;
    // There must be room between head and tail for the time itself.
    ASSERT_GT(seen->message.size(), head.size() + tail.size());
    EXPECT_EQ(seen->message.substr(seen->message.size() - tail.size()), tail);
    // The game started as the loading box stood, at 0 ms: the time counts the pause and the
    // scramble, up to the tick after the board was found solved.
    unsigned minutes = 0, seconds = 99;
    // The time is parsed as minutes, a colon, then seconds.
    ASSERT_EQ(std::sscanf(seen->message.c_str() + head.size(), "%u:%u", &minutes, &seconds), 2);
    const unsigned shown = minutes * 60 + seconds;
    // Shown whole seconds lie between the solving step and one 100 ms tick later. For example,
    // solvedAt 4950 allows 4 or 5, because (4950 + 100) / 1000 is 5.
    EXPECT_GE(shown, seen->solvedAt / 1000);
    EXPECT_LE(shown, (seen->solvedAt + 100) / 1000);
    // At least 4 seconds pass before the board can be found solved.
    EXPECT_GE(shown, 4u);
}

// The index of the first call of the kind for the file (any file when empty) from start on.
std::size_t findCall(headless::AudioCall::Kind kind, const std::string& file, std::size_t start) {
    // Returns calls.size() when no call matches, so "less than size" reads as "found" in the
    // callers.
    const auto& calls = headless::audioCalls();
    for (std::size_t i = start; i < calls.size(); ++i)
        if (calls[i].kind == kind && (file.empty() || fs::path(calls[i].path).filename() == file))
            return i;
    return calls.size();
}

TEST_F(Commands, TheClosingMusicPlaysUnderTheMessageThenTheMusicGoesBackAsTheTitleSays) {
    using Kind = headless::AudioCall::Kind;
    const std::string none;
    // With both, the background music starts again from its beginning; with only a closing
    // music it stops; with only a background music that plays on throughout.
    for (const auto& [background, closing] :
         {std::pair{"theme.ogg", "end.ogg"}, std::pair{"", "end.ogg"},
          std::pair{"theme.ogg", ""}}) {
        SCOPED_TRACE(std::string(background) + " / " + closing);
        // Each pass is a fresh run, and the audio calls recorded for it start empty.
        startAnotherRun();
        setSetting("bckgmusic", background);
        setSetting("finalmusic", closing);
        // Only named files are written into the title, so an empty setting has no file behind it.
        for (const char* music : {background, closing})
            if (*music) title_.write(music, "music");
        auto seen = solveAndNoteTheCompletion();
        run(60000);
        ASSERT_NE(seen->solvedAt, 0u);
        const auto& calls = headless::audioCalls();
        const std::size_t end = findCall(Kind::LoadMusic, "end.ogg", 0);
        // Without a closing music, end.ogg is never loaded and the background music is loaded
        // once, never reloaded.
        if (!*closing) {
            EXPECT_EQ(end, calls.size());
            EXPECT_EQ(callsOf(Kind::LoadMusic, "theme.ogg"), 1);
            continue;
        }
        // The closing music is already loaded while the message stands.
        EXPECT_EQ(seen->closingLoadsUnderMessage, 1);
        ASSERT_LT(end, calls.size());
        // Some music is started after the closing music's load.
        EXPECT_LT(findCall(Kind::StartMusic, none, end), calls.size());
        // The background is searched for only after the closing music's load, so the first load at
        // start-up is not counted.
        const std::size_t backAgain = findCall(Kind::LoadMusic, "theme.ogg", end);
        if (*background) {
            ASSERT_LT(backAgain, calls.size());
            EXPECT_LT(findCall(Kind::StartMusic, none, backAgain), calls.size());
            // After OK, not with the window's closing.
            EXPECT_GE(calls[backAgain].time, seen->solvedAt + 300);
            EXPECT_LE(calls[backAgain].time, seen->solvedAt + 1000);
        } else {
            EXPECT_EQ(backAgain, calls.size());
            // With only a closing music, an unload follows it after OK, and nothing is started
            // after the unload.
            const std::size_t stopped = findCall(Kind::UnloadMusic, none, end);
            ASSERT_LT(stopped, calls.size());
            EXPECT_GE(calls[stopped].time, seen->solvedAt + 300);
            EXPECT_LE(calls[stopped].time, seen->solvedAt + 1000);
            EXPECT_EQ(findCall(Kind::StartMusic, none, stopped), calls.size());
        }
    }
}

TEST_F(Commands, WithNeitherTimeNorTextThereIsNoMessageAndTheClosingMusicGivesWayAtOnce) {
    // Both parts of the completion text are turned off, so there is nothing to show.
    setSetting("showtimecompletion", "0");
    setSetting("finaltext", "");
    setBackgroundMusic("theme.ogg");
    setSetting("finalmusic", "end.ogg");
    title_.write("end.ogg", "music");
    bool everAMessage = false;
    auto solver = std::make_shared<BoardSolver>();
    std::uint32_t solvedAt = 0;
    // The hook watches for a message at every step, before and after the solve.
    headless::onEveryStep([&, solver] {
        everAMessage = everAMessage || openMessage();
        // Only the first solving step's time is kept; later steps are not run through the solver.
        if (solvedAt == 0 && solver->step()) solvedAt = headless::now();
    });
    run(60000);
    ASSERT_NE(solvedAt, 0u);
    EXPECT_FALSE(everAMessage);
    // The closing music is still loaded once even though no message stands.
    EXPECT_EQ(callsOf(headless::AudioCall::Kind::LoadMusic, "end.ogg"), 1);
    // The background music is back within the same tick: loaded again right after the end's.
    const auto& calls = headless::audioCalls();
    // The first call of any kind on end.ogg, then the first call on theme.ogg after it.
    const auto end = std::find_if(calls.begin(), calls.end(), [](const auto& call) {
        return fs::path(call.path).filename() == "end.ogg";
    });
    ASSERT_NE(end, calls.end());
    const auto back = std::find_if(end + 1, calls.end(), [](const auto& call) {
        return fs::path(call.path).filename() == "theme.ogg";
    });
    ASSERT_NE(back, calls.end());
    // Equal clock times mean both happened in the same step.
    EXPECT_EQ(back->time, end->time);
}

TEST_F(Commands, ClosingTheWindowUnderTheCompletionMessageEndsTheGame) {
    bool closedUnderMessage = false;
    onSolved([&] {
        // The window is closed 300 ms after solving, while the message still stands, instead of
        // pressing OK.
        headless::at(headless::now() + 300, [&] {
            closedUnderMessage = openMessage() != nullptr;
            headless::requestClose(frame());
        });
    });
    // The close scheduled at 90000 ms is a fallback. run still expects WinMain to return 0 after
    // the earlier close.
    run(90000);
    EXPECT_TRUE(closedUnderMessage);
}

// ---- wallpaper and help -----------------------------------------------------------------------

// Width and height from a BMP file's header.
std::optional<std::pair<int, int>> bmpSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    char header[26];
    // Fewer than 26 bytes, or no "BM" signature, gives no size.
    if (!in.read(header, sizeof header) || header[0] != 'B' || header[1] != 'M')
        return std::nullopt;
    std::int32_t width = 0, height = 0;
    // Width is the 4 bytes at offset 18 and height the 4 at offset 22, copied in the host's byte
    // order.
    std::memcpy(&width, header + 18, 4);
    std::memcpy(&height, header + 22, 4);
    // A negative height marks rows stored top-down, so only its magnitude is the height.
    return std::pair{width, std::abs(height)};
}

// A title whose picture is a BMP of the given size.
void usePictureOfSize(const TitleFolder& title, int width, int height) {
    // The BMP is saved between the codec bind and unbind, with the allocator installed first.
    installImageAllocator(std::malloc, std::free, std::realloc);
    bindCodecLibrary(nullptr);
    OwnedImage picture(createImage(width, height, kFormatBgr24));
    // A single colour, so every pixel of the picture differs from white.
    fillImage(*picture, 0x3366CC);
    ASSERT_TRUE(codecSaveBmp(picture.get(), (title.path() / "picture.bmp").c_str()));
    unbindCodecLibrary();
}

TEST_F(Commands, TheWallpaperIsThePictureFittedToTheScreenInTheGamesOwnFolder) {
    struct Case {
        int width, height, fittedWidth, fittedHeight;
    };
    // 1600 x 1200 comes down to the 1024 x 768 screen, and 300 x 200 goes up to 600 x 400.
    const Case cases[] = {{1600, 1200, 1024, 768}, {300, 200, 600, 400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        startAnotherRun();
        // The screen and its work area are both 1024 x 768 from the origin.
        headless::setDisplay({1024, 768}, {0, 0, 1024, 768});
        usePictureOfSize(title_, c.width, c.height);
        setSetting("image", "picture.bmp");
        std::vector<std::string> messages;
        // Twice: the second replaces the first's file.
        for (std::uint32_t at : {3200u, 3600u}) {
            // Sent as a command instead of a button press, so the wallpaper is set here without
            // solving the puzzle first.
            headless::at(at, [] { screen().onCommand(kButtonWallpaper, 0); });
            headless::at(at + 200, [&messages] {
                messages.push_back(openMessage() ? openMessage()->message() : "(none)");
                if (openMessage()) pressOk();
            });
        }
        run(4000);
        const std::string changed = "Your desktop wallpaper has been changed.";
        EXPECT_EQ(messages, (std::vector<std::string>{changed, changed}));
        // The file sits in the game's own folder under the data home, under a fixed name.
        const fs::path file = dataHome_ / "picture-puzzle" / "rovazav.bmp";
        ASSERT_EQ(headless::desktopCalls().size(), 2u);
        for (const headless::DesktopCall& call : headless::desktopCalls()) {
            EXPECT_EQ(call.kind, headless::DesktopCall::Kind::Wallpaper);
            EXPECT_EQ(fs::path(call.target), file);
        }
        EXPECT_EQ(bmpSize(file), (std::pair{c.fittedWidth, c.fittedHeight}));
        // One entry in the folder means the second wallpaper wrote over the first file instead of
        // adding one.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), {}), 1);
    }
}

TEST_F(Commands, AWallpaperTheDesktopRefusesIsReportedWithWhereThePictureWasSaved) {
    std::string message;
    headless::at(3200, [] {
        // The next desktop call fails with this reason, which then appears in the message next to
        // the saved file's path.
        headless::failNextDesktopCall("no desktop that the game knows runs here");
        screen().onCommand(kButtonWallpaper, 0);
    });
    headless::at(3400, [&] {
        message = openMessage() ? openMessage()->message() : "(none)";
        if (openMessage()) pressOk();
    });
    run(3600);
    const std::string file = (dataHome_ / "picture-puzzle" / "rovazav.bmp").string();
    EXPECT_EQ(message, "The desktop wallpaper could not be changed: no desktop that the game "
                       "knows runs here\nThe picture was saved as " +
                           file + ".");
}

TEST_F(Commands, AWallpaperThatCannotBeSavedIsReportedAndNotHandedToTheDesktop) {
    // A folder at the file's path makes the save fail before any desktop call.
    fs::create_directories(dataHome_ / "picture-puzzle" / "rovazav.bmp"); // a folder in the way
    std::string message;
    headless::at(3200, [] { screen().onCommand(kButtonWallpaper, 0); });
    headless::at(3400, [&] {
        message = openMessage() ? openMessage()->message() : "(none)";
        if (openMessage()) pressOk();
    });
    run(3600);
    EXPECT_NE(message.find("the picture could not be saved as"), std::string::npos) << message;
    EXPECT_TRUE(headless::desktopCalls().empty());
}

TEST_F(Commands, HelpOpensThePageThatShipsWithTheGame) {
    std::string message = "(none)";
    headless::at(3200, [] { pressAt(onButton(kButtonHelp)); });
    // The first press at 3200 ms succeeds, and the second is made to fail.
    headless::at(3300, [] {
        headless::failNextDesktopCall("xdg-open is missing");
        pressAt(onButton(kButtonHelp));
    });
    headless::at(3500, [&] {
        message = openMessage() ? openMessage()->message() : "(none)";
        if (openMessage()) pressOk();
    });
    run(3700);
    const auto& calls = headless::desktopCalls();
    // The failed call is recorded too, so both presses appear.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, headless::DesktopCall::Kind::Open);
    EXPECT_EQ(fs::path(calls[0].target),
              fs::path(platform::executableDirectory()) / "help" / "index.html");
    EXPECT_TRUE(fs::is_regular_file(calls[0].target));
    // Only the failed second press leaves a message.
    EXPECT_EQ(message, "The help page could not be opened: xdg-open is missing.");
}

} // namespace

// ---- printing ----------------------------------------------------------------------------------

platform::Window* cancelBox() {
    // While a page set-up stands, no box is reported. Otherwise it is the focused dialog that has
    // a Cancel item, which is the box shown while a job is sent.
    return pageSetup() ? nullptr : focusedDialogWith(platform::kIdCancel);
}

// Where a picture lies on a white sheet: the box around every pixel that is not white.
struct Placement {
    // Left 1 and right 0 describe an empty box, and pictureOnSheet gives the same values when
    // every pixel is white.
    double left = 1, top = 1, right = 0, bottom = 0; // fractions of the sheet
};
// pixelAt must return 0xRRGGBB without alpha, since white is matched as 0xFFFFFF exactly.
template <typename PixelAt> Placement pictureOnSheet(const platform::Rect& sheet, PixelAt pixelAt) {
    int left = sheet.right, top = sheet.bottom, right = sheet.left, bottom = sheet.top;
    for (int y = sheet.top; y < sheet.bottom; ++y)
        for (int x = sheet.left; x < sheet.right; ++x)
            if (pixelAt(x, y) != 0xFFFFFFu) {
                // Right and bottom are exclusive, one past the last non-white pixel.
                left = std::min(left, x), right = std::max(right, x + 1);
                top = std::min(top, y), bottom = std::max(bottom, y + 1);
            }
    // Positions become fractions of the sheet; for example, 118 on a 2480-wide sheet is about
    // 0.048.
    const auto fraction = [](int v, int from, int size) { return double(v - from) / size; };
    return {fraction(left, sheet.left, sheet.width()), fraction(top, sheet.top, sheet.height()),
            fraction(right, sheet.left, sheet.width()),
            fraction(bottom, sheet.top, sheet.height())};
}

// The sheet in the sample page: inside its dark outline.
platform::Rect sampleSheet(const headless::Screenshot& shot, const platform::Rect& sample) {
    const std::uint32_t outline = 0x646464;
    // Starts inverted so the first outline pixel sets every side.
    platform::Rect sheet{sample.right, sample.bottom, sample.left, sample.top};
    for (int y = sample.top; y < sample.bottom; ++y)
        for (int x = sample.left; x < sample.right; ++x)
            if (shot.rgbAt(x, y) == outline) {
                // Left and top land one pixel inside the outline, and right and bottom on the
                // outline itself as exclusive bounds, so the outline is excluded.
                sheet.left = std::min(sheet.left, x + 1), sheet.right = std::max(sheet.right, x);
                sheet.top = std::min(sheet.top, y + 1), sheet.bottom = std::max(sheet.bottom, y);
            }
    return sheet;
}

// Printing, after the puzzle is solved: the game's PDFs go to a home folder of the test's own,
// measured in the C locale (metric, A4).
class Printing : public Commands {
  protected:
    void SetUp() override {
        Commands::SetUp();
        // PDFs are written under this home, which pdf() points into.
        home_ = useOwnHome();
        keepEnvironment("LC_MEASUREMENT");
        keepEnvironment("LC_PAPER");
    }
    // Solves the puzzle, closes the completion message and presses Print; then, each time a
    // page set-up stands, hands it to the next of the given steps.
    void printAfterSolving(std::vector<std::function<void(platform::Window*)>> steps) {
        // The steps move into a shared vector so the polling closure can consume them after this
        // returns.
        auto pending =
            std::make_shared<std::vector<std::function<void(platform::Window*)>>>(std::move(steps));
        onSolved([this, pending] {
            // OK closes the completion message at +300 ms, and Print is pressed at +600 ms.
            headless::at(headless::now() + 300, [] { pressOk(); });
            headless::at(headless::now() + 600, [] { pressAt(onButton(kButtonPrint)); });
        });
        // Looked for every 100 ms: a dialog waiting for input would let the clock run on to
        // the next scheduled action.
        auto handed = std::make_shared<bool>(false); // the standing one has had its step
        // Kept as a member so the closure can schedule itself again. handed resets once no dialog
        // stands, so each dialog gets exactly one step and the next dialog gets the next step.
        lookForPageSetup_ = [this, pending, handed] {
            platform::Window* dialog = pageSetup();
            if (!dialog) *handed = false;
            if (dialog && !*handed && !pending->empty()) {
                *handed = true;
                auto step = pending->front();
                pending->erase(pending->begin());
                // The step is removed before it runs, so a step that leads to another dialog still
                // finds the right next step.
                step(dialog);
            }
            // Polling stops once every step has been handed out.
            if (!pending->empty()) headless::at(headless::now() + 100, lookForPageSetup_);
        };
        headless::at(100, lookForPageSetup_);
    }
    fs::path pdf() const { return home_ / "RovAzav.pdf"; }

    fs::path home_;
    std::function<void()> lookForPageSetup_;
};

std::string itemText(platform::Window* dialog, int id) {
    char text[64] = {};
    // At most 63 characters are read, and the buffer stays zero-terminated.
    platform::getWindowText(platform::getDialogItem(dialog, id), text, sizeof text);
    return text;
}

TEST_F(Printing, TheSamplePageAndThePdfShowThePictureWhereTheLayoutPutsIt) {
    std::optional<Placement> preview;
    std::optional<bool> clientEnabledAfter;
    printAfterSolving({[&](platform::Window* dialog) {
        // The game window is disabled while the page set-up stands.
        EXPECT_FALSE(platform::isWindowEnabled(clientWindow()));
        // The left margin starts at 10.
        EXPECT_EQ(itemText(dialog, platform::kPageSetupMarginLeft), "10");
        const headless::Screenshot shot = headless::screenshot(dialog);
        platform::Window* sample = platform::getDialogItem(dialog, platform::kPageSetupSample);
        const platform::Rect onScreen = platform::getWindowRect(sample);
        const platform::Rect dialogRect = platform::getWindowRect(dialog);
        // The sample's screen rectangle is made relative to the dialog, because the screenshot
        // covers only the dialog.
        const platform::Rect area{onScreen.left - dialogRect.left, onScreen.top - dialogRect.top,
                                  onScreen.right - dialogRect.left,
                                  onScreen.bottom - dialogRect.top};
        preview =
            pictureOnSheet(sampleSheet(shot, area), [&](int x, int y) { return shot.rgbAt(x, y); });
        // Return confirms; with no printers set up, the page goes to the PDF.
        headless::pressKey(dialog, platform::kKeyReturn);
        // A second after confirming, the game window should be enabled again.
        headless::at(headless::now() + 1000,
                     [&] { clientEnabledAfter = platform::isWindowEnabled(clientWindow()); });
    }});
    run(60000);
    ASSERT_TRUE(preview) << "the page set-up never stood";
    ASSERT_TRUE(fs::exists(pdf()));
    const PdfFacts facts = pdfFacts(pdf());
    EXPECT_EQ(facts.pages, 1);
    // A4 in points: 210 mm and 297 mm at 72 per inch.
    EXPECT_NEAR(facts.width, 595.3, 0.5);
    EXPECT_NEAR(facts.height, 841.9, 0.5);

    // A4 at 300 dpi less 10 mm (118 px) a side is 2244 x 3271 from (118, 118); 120 x 90 fits it
    // at 2244 x 1683, 367 below the sheet's top. Read back at 60 dpi, a fifth of that.
    const Raster page = renderFirstPage(pdf(), 60);
    ASSERT_GT(page.width, 0);
    const Placement printed = pictureOnSheet({0, 0, page.width, page.height},
                                             [&](int x, int y) { return page.at(x, y); });
    const double sheetW = 210 / 25.4 * 300, sheetH = 297 / 25.4 * 300;
    // The tolerance is one and a half pixels of the 60 dpi rendering.
    EXPECT_NEAR(printed.left, 118 / sheetW, 1.5 / page.width);
    EXPECT_NEAR(printed.right, 2362 / sheetW, 1.5 / page.width);
    EXPECT_NEAR(printed.top, 367 / sheetH, 1.5 / page.height);
    EXPECT_NEAR(printed.bottom, 2050 / sheetH, 1.5 / page.height);
    // The sample page, a few hundred pixels high, shows the same within two of its pixels.
    EXPECT_NEAR(preview->left, printed.left, 0.02);
    EXPECT_NEAR(preview->right, printed.right, 0.02);
    EXPECT_NEAR(preview->top, printed.top, 0.015);
    EXPECT_NEAR(preview->bottom, printed.bottom, 0.015);
    EXPECT_EQ(clientEnabledAfter, true);
}

TEST_F(Printing, CancelPrintsNothingAndASecondPrintStartsFromTheMarginsConfirmed) {
    std::vector<std::string> leftMargins;
    const auto typeLeftMargin = [&](platform::Window* dialog, const char* text) {
        // Records what the field shows before typing, then selects all of it so the typed text
        // replaces it.
        leftMargins.push_back(itemText(dialog, platform::kPageSetupMarginLeft));
        platform::Window* field = platform::getDialogItem(dialog, platform::kPageSetupMarginLeft);
        platform::setFocus(field);
        platform::sendMessage(field, platform::kMsgEditSelectAll, 0, 0);
        headless::typeText(dialog, text);
    };
    // The first dialog cancels, so the second still shows 10; the second confirms 25.5, which the
    // third then shows.
    printAfterSolving({
        [&](platform::Window* dialog) { // typed, then cancelled: nothing printed, nothing kept
            typeLeftMargin(dialog, "40");
            headless::pressKey(dialog, platform::kKeyEscape);
            headless::at(headless::now() + 300, [] { pressAt(onButton(kButtonPrint)); });
        },
        [&](platform::Window* dialog) { // typed and confirmed
            typeLeftMargin(dialog, "25.5");
            headless::pressKey(dialog, platform::kKeyReturn);
            headless::at(headless::now() + 300, [] { pressAt(onButton(kButtonPrint)); });
        },
        [&](platform::Window* dialog) {
            leftMargins.push_back(itemText(dialog, platform::kPageSetupMarginLeft));
            headless::pressKey(dialog, platform::kKeyEscape);
        },
    });
    run(60000);
    EXPECT_EQ(leftMargins, (std::vector<std::string>{"10", "10", "25.5"}));
    // Margins are stored in hundredths of a millimetre: 25.5 mm is 2550 and 10 mm is 1000.
    EXPECT_EQ(pageMargins(), (platform::Rect{2550, 1000, 1000, 1000}));
    EXPECT_TRUE(fs::exists(pdf())); // the second print's only
    // No printer job, because every print went to the PDF.
    EXPECT_TRUE(headless::printJobs().empty());
}

TEST_F(Printing, TheCancelBoxStandsWhileAJobIsSentAndNoFrameTicksMeanwhile) {
    platform::DestinationInfo info;
    // A4 given in hundredths of a millimetre.
    info.papers = {{"iso_a4_210x297mm", "A4", 21000, 29700}};
    headless::setPrinters({{"office", true, info}});
    // Each job takes 1000 ms on the headless clock.
    headless::setPrintJobDuration(1000);
    struct Seen {
        int stepsWithBox = 0, boxesWithCancel = 0;
        std::int32_t gameTimeAtFirstBox = -1, gameTimeAtLastBox = -1;
        bool clientEnabledUnderBox = false;
    };
    Seen seen;
    // At each step while the cancel box stands, the hook counts the step, checks for its Cancel
    // button, records the game time, and notes whether the game window is enabled.
    headless::onEveryStep([&] {
        platform::Window* box = cancelBox();
        if (!box) return;
        ++seen.stepsWithBox;
        seen.boxesWithCancel += platform::getDialogItem(box, platform::kIdCancel) != nullptr;
        if (seen.gameTimeAtFirstBox < 0) seen.gameTimeAtFirstBox = frameClock.gameTimeMs;
        seen.gameTimeAtLastBox = frameClock.gameTimeMs;
        seen.clientEnabledUnderBox |= platform::isWindowEnabled(clientWindow());
    });
    std::int32_t gameTimeAfter = -1;
    bool clientEnabledAfter = false;
    printAfterSolving({[&](platform::Window* dialog) {
        headless::pressKey(dialog, platform::kKeyReturn);
        headless::at(headless::now() + 3000, [&] {
            gameTimeAfter = frameClock.gameTimeMs;
            clientEnabledAfter = platform::isWindowEnabled(clientWindow());
        });
    }});
    run(60000);
    ASSERT_EQ(headless::printJobs().size(), 1u);
    EXPECT_EQ(headless::printJobs()[0].queue, "office");
    EXPECT_EQ(headless::printJobs()[0].outcome, headless::PrintJobRecord::Outcome::Printed);
    EXPECT_GE(seen.stepsWithBox, 10); // a step every 50 ms of the second the job takes
    EXPECT_EQ(seen.boxesWithCancel, seen.stepsWithBox);
    EXPECT_FALSE(seen.clientEnabledUnderBox);
    // Game time does not move while the box stands.
    EXPECT_EQ(seen.gameTimeAtLastBox, seen.gameTimeAtFirstBox);
    // Read 3000 ms after Return, once the one-second job has ended.
    EXPECT_GT(gameTimeAfter, seen.gameTimeAtLastBox); // and the game goes on afterwards
    EXPECT_TRUE(clientEnabledAfter);
}

TEST_F(Printing, CancelInTheBoxStopsTheJobAndAQuitDuringAJobEndsTheGame) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "cancel");
        startAnotherRun();
        // The printer has an empty description.
        headless::setPrinters({{"office", true, {}}});
        // A 5000 ms job leaves time to act while the box stands.
        headless::setPrintJobDuration(5000);
        bool boxSeen = false;
        headless::onEveryStep([&] {
            platform::Window* box = cancelBox();
            if (!box || boxSeen) return;
            boxSeen = true;
            // Half a second after the box first appears, the run either asks the window to close
            // or clicks the centre of Cancel, in coordinates relative to the box.
            headless::at(headless::now() + 500, [box, quit] {
                if (quit) {
                    headless::requestClose(frame());
                    return;
                }
                platform::Window* button = platform::getDialogItem(box, platform::kIdCancel);
                const platform::Rect r = platform::getWindowRect(button);
                const platform::Rect b = platform::getWindowRect(box);
                const platform::Point at{(r.left + r.right) / 2 - b.left,
                                         (r.top + r.bottom) / 2 - b.top};
                headless::pressButton(box, at);
                headless::releaseButton(box, at);
            });
        });
        printAfterSolving(
            {[](platform::Window* dialog) { headless::pressKey(dialog, platform::kKeyReturn); }});
        run(60000);
        // A quit ends the game at once, not when the test would have closed it.
        if (quit) {
            // The close comes about half a second into the job, well before the 60000 ms fallback.
            EXPECT_LT(headless::now(), 30000u);
        }
        EXPECT_TRUE(boxSeen);
        ASSERT_EQ(headless::printJobs().size(), 1u);
        // Both ways leave the job recorded as cancelled, not printed.
        EXPECT_EQ(headless::printJobs()[0].outcome, headless::PrintJobRecord::Outcome::Cancelled);
    }
}
