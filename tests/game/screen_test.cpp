// The game screen: its background band, the closing text file, the embedded texture, and whole
// runs of the program in which a game is played to the end and new games are started.
#include "game/game_screen.h"

#include "app/codec_binding.h"
#include "app/startup.h"
#include "game/board.h"
#include "game/puzzle.h"
#include "imaging/colourise.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/game/whole_game.h"
#include "tests/support/ended_run.h"
#include "tests/support/title_folder.h"
#include "ui/router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <queue>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
namespace headless = platform::headless;

namespace {

// The colour a pixel of the grey level takes in the band at the given lightness.
std::uint32_t bandColour(std::uint8_t grey, int lightness) {
    Image* pixel = createImage(1, 1, kFormatBgr24);
    setPixel(*pixel, 0, 0, 0x010101u * grey);
    colourise(*pixel, 225, lightness, 74);
    const std::uint32_t colour = std::uint32_t(getPixel(*pixel, 0, 0)) & 0xFFFFFF;
    freeImage(pixel);
    return colour;
}

TEST(ScreenBackground, RepeatsTheTextureAsABlueBandDarkeningFromMinus9ToMinus44) {
    installImageAllocator(std::malloc, std::free, std::realloc);
    // Two rows of different greys show where each screen row was taken from.
    Image* texture = createImage(3, 2, kFormatBgr24);
    const std::uint8_t greys[2] = {200, 90};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            setPixel(*texture, x, y, 0x010101u * greys[y]);
    Image* background = makeScreenBackground(*texture, 400);

    ASSERT_EQ(background->width, 3);
    ASSERT_EQ(background->height, 400);
    EXPECT_EQ(background->format, kFormatBgr24);
    const auto colourAt = [&](int x, int y) {
        return std::uint32_t(getPixel(*background, x, y)) & 0xFFFFFF;
    };
    EXPECT_EQ(colourAt(0, 0), bandColour(200, -9));
    EXPECT_EQ(colourAt(2, 0), bandColour(200, -9));
    EXPECT_EQ(colourAt(1, 399), bandColour(90, -44));
    EXPECT_NE(bandColour(90, -9), bandColour(90, -44));

    // The same texture row goes darker all the way down.
    int previous = 256;
    for (int y = 0; y < 400; y += 2) {
        const int blue = int(colourAt(0, y) & 0xFF);
        EXPECT_LE(blue, previous) << "row " << y;
        previous = blue;
    }
    EXPECT_LT(colourAt(0, 398) & 0xFF, colourAt(0, 0) & 0xFF);
    freeImage(background);
    freeImage(texture);
}

TEST(ScreenBackground, ALoneRowTakesTheTopLightness) {
    EXPECT_EQ(backgroundRowLightness(0, 1), -9);
    EXPECT_EQ(backgroundRowLightness(0, 400), -9);
    EXPECT_EQ(backgroundRowLightness(399, 400), -44);
}

TEST(ClosingText, IsTheWholeFileUntranslatedOrNothing) {
    TitleFolder folder;
    folder.write("empty.txt", "");
    folder.write("text.txt", std::string("Well done!\r\nLine two\n\0tail", 26));
    EXPECT_EQ(readTextFile(""), nullptr);
    EXPECT_EQ(readTextFile("missing.txt"), nullptr);
    EXPECT_EQ(readTextFile("empty.txt"), nullptr);
    EXPECT_EQ(readTextFile("."), nullptr); // a folder is no text
    // Nor is a FIFO, which would block the open until a writer came (the alarm ends the test).
    ASSERT_EQ(::mkfifo("fifo.txt", 0600), 0);
    ::alarm(30);
    EXPECT_EQ(readTextFile("fifo.txt"), nullptr);
    ::alarm(0);

    const std::unique_ptr<char[]> text = readTextFile("text.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text.get(), 26), std::string("Well done!\r\nLine two\n\0tail", 26));
    EXPECT_EQ(text[26], '\0');
}

TEST(Texture, DecodesTheEmbeddedJpegAndLeavesNoTemporaryFileBehind) {
    TitleFolder folder;
    const fs::path temporary = folder.path() / "tmp";
    fs::create_directory(temporary);
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous ? previous : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    installImageAllocator(std::malloc, std::free, std::realloc);
    bindCodecLibrary(nullptr);

    Image* texture = loadJpegResource(109);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 256);
    EXPECT_EQ(texture->height, 256);
    EXPECT_EQ(texture->format, kFormatBgr24);
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_EQ(loadJpegResource(9999), nullptr);

    codecFreeImage(texture);
    unbindCodecLibrary();
    if (previous)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// ---- whole runs --------------------------------------------------------------------------

using WholeGameDeathTest = WholeGame;

// Cutting the path would play some other file, or none without a word.
TEST_F(WholeGameDeathTest, AMusicFileWhosePathWouldNotFitEndsTheGameNamingIt) {
    for (const char* key : {"bckgmusic", "finalmusic"}) {
        setSetting(key, std::string(4090, 'm') + ".mid");
        EXPECT_EXIT(WinMain(nullptr, nullptr, "", platform::kShowNormal),
                    testing::ExitedWithCode(1),
                    "The path of \"m+\\.\\.\\.\" is longer than 4095 bytes")
            << key;
        setSetting(key, "");
    }
}

// A fatal message whose end the test takes over, as the whole-title fuzz target does: the stack
// unwinds through start-up, and once the windows are closed the run has left nothing behind
// (the sanitizer build's leak check reads what each case would lose) nor anything that spoils
// the next run.
TEST_F(WholeGame, ARunEndedByAFatalMessageLeavesNothingOnceItsWindowsAreClosed) {
    struct Case {
        const char* key;
        const char* value;
        const char* restored;
        const char* message;
    };
    const Case cases[] = {
        {"image_w", "0", "120", "key image_w is 0"}, // before any window
        {"image", "missing.jpg", "chelsea.jpg",      // while the screen is made
         "The picture \"missing.jpg\" could not be loaded"},
        {"scr_cx", "0", "3", "key scr_cx is 0"}, // with the picture loaded
    };
    for (const Case& c : cases) {
        startAfresh();
        throwOnProcessEnd();
        setSetting(c.key, c.value);
        int code = 0;
        try {
            WinMain(nullptr, nullptr, "", platform::kShowNormal);
        } catch (const ProcessEnded& end) {
            code = end.code;
        }
        EXPECT_EQ(code, 1) << c.key;
        ASSERT_FALSE(headless::messageBoxes().empty()) << c.key;
        EXPECT_NE(headless::messageBoxes().back().text.find(c.message), std::string::npos)
            << headless::messageBoxes().back().text;
        releaseEndedRun();
        EXPECT_EQ(rootWidget, nullptr) << c.key;
        EXPECT_EQ(puzzleBoard(), nullptr) << c.key;
        setSetting(c.key, c.restored);
    }

    startAfresh();
    bool scrambling = false;
    // Three seconds of play after the loading box's three.
    headless::at(6000, [&] {
        scrambling = puzzleBoard() && puzzleBoard()->phase() >= BoardPhase::Scrambling;
        headless::requestClose(frame());
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);
    EXPECT_TRUE(scrambling) << "the title did not play after the ended runs";
}

// What the solving run saw; shared with the step hook, which outlives the test when several
// tests run in one process.
struct SolveRun {
    BoardSolver solver;
    bool closed = false;
    std::uint32_t solvedAt = 0;
    headless::Screenshot shot;
    platform::Point boardOnShot{};
    OwnedImage picture;
};

TEST_F(WholeGame, SolvingTheScrambledBoardShowsTheWholePictureWithoutSeams) {
    auto run = std::make_shared<SolveRun>();
    headless::onEveryStep([run] {
        if (run->closed || !run->solver.step()) return;
        // The first step that finds it solved: the whole picture has been drawn, and the
        // completion's message is yet to come over it.
        const PuzzleBoard* board = puzzleBoard();
        run->solvedAt = headless::now();
        run->shot = headless::screenshot(frame());
        run->boardOnShot = onFrame(screenLayout.boardX, screenLayout.boardY);
        const Image& whole = *board->wholePicture();
        run->picture.reset(createImage(whole.width, whole.height, whole.format));
        copyImage(*run->picture, whole);
        run->closed = true;
        headless::requestClose(frame());
    });
    headless::at(600000, [run] {
        if (!run->closed) headless::requestClose(frame());
        run->closed = true;
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    ASSERT_GT(run->solver.pressesMade(), 0u) << "the scramble left the board solved";
    ASSERT_NE(run->solvedAt, 0u) << "the board was never solved";
    EXPECT_LT(run->solvedAt, 600000u);
    ASSERT_NE(run->picture, nullptr);

    // The board area on screen is the picture the board was cut from, pixel for pixel: no
    // tile edge, relief or shadow is left anywhere.
    const platform::Point origin = run->boardOnShot;
    int differing = 0;
    for (int y = 0; y < run->picture->height; ++y)
        for (int x = 0; x < run->picture->width; ++x) {
            const std::uint32_t expected = std::uint32_t(getPixel(*run->picture, x, y)) & 0xFFFFFF;
            if (run->shot.rgbAt(origin.x + x, origin.y + y) != expected) ++differing;
        }
    EXPECT_EQ(differing, 0);
}

// What the board looked like around a quick pair of presses.
struct PressPairRun {
    bool pressed = false;
    Cells before{}, slid{}, between{}, after{};
    bool movingBetween = true, solvedBetween = false;
};

TEST_F(WholeGame, BothPressesOfAQuickPairReachTheBoard) {
    // The first press, a few pixels inside a tile beside the blank, slides it into the blank;
    // the second, once the glide is over but well within a desktop's double-click time, a few
    // pixels across the border, slides it back.
    constexpr std::uint32_t kGapMs = 300;
    auto run = std::make_shared<PressPairRun>();
    headless::onEveryStep([run] {
        const PuzzleBoard* board = puzzleBoard();
        if (run->pressed || !board || board->phase() != BoardPhase::Playing || board->anyMoving())
            return;
        run->pressed = true;
        run->before = run->slid = cellsOf(*board);
        const CellCoords blank = board->findBlank();
        const int column = blank.column > 0 ? blank.column - 1 : blank.column + 1;
        std::swap(run->slid[board->cellIndex(blank.column, blank.row)],
                  run->slid[board->cellIndex(column, blank.row)]);
        const int tileWidth = board->tileShape().width, tileHeight = board->tileShape().height;
        const int border = screenLayout.boardX + std::max(column, blank.column) * tileWidth;
        const int towardTile = column < blank.column ? -1 : 1;
        const int y = screenLayout.boardY + blank.row * tileHeight + tileHeight / 2;
        const std::uint32_t start = headless::now();
        headless::clickPair(frame(), onFrame(border + 3 * towardTile, y),
                            onFrame(border - 3 * towardTile, y), kGapMs);
        headless::at(start + kGapMs - 1, [run] {
            run->between = cellsOf(*puzzleBoard());
            run->movingBetween = puzzleBoard()->anyMoving();
            run->solvedBetween = puzzleSolved();
        });
        headless::at(start + kGapMs + 500, [run] {
            run->after = cellsOf(*puzzleBoard());
            headless::requestClose(frame());
        });
    });
    headless::at(600000, [run] {
        if (!run->pressed) headless::requestClose(frame());
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    ASSERT_TRUE(run->pressed) << "the board never came to play";
    ASSERT_FALSE(run->solvedBetween) << "the first press solved the board; press another tile";
    EXPECT_EQ(run->between, run->slid) << "the first press did not slide the tile";
    EXPECT_FALSE(run->movingBetween) << "the second press came during the glide";
    EXPECT_EQ(run->after, run->before) << "the second press did not slide the tile back";
}

TEST_F(WholeGame, NewGamesMidPlayLeaveTheBackgroundMusicPlaying) {
    setBackgroundMusic("theme.ogg");
    auto phases = std::make_shared<std::vector<BoardPhase>>();
    const auto newGameAt = [phases](std::uint32_t time) {
        headless::at(time, [phases] {
            phases->push_back(puzzleBoard()->phase());
            static_cast<GameScreen*>(rootWidget)->startNewGame();
            phases->push_back(puzzleBoard()->phase());
        });
    };
    newGameAt(4000);  // before the scramble has finished
    newGameAt(30000); // in play
    newGameAt(30500);
    headless::at(31000, [] { headless::requestClose(frame()); });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    // Each call really started a new game: the board went back to its pause.
    ASSERT_EQ(phases->size(), 6u);
    EXPECT_NE((*phases)[2], BoardPhase::Waiting);
    for (std::size_t i = 1; i < phases->size(); i += 2)
        EXPECT_EQ((*phases)[i], BoardPhase::Waiting);

    int loads = 0, starts = 0, halts = 0;
    for (const headless::AudioCall& call : headless::audioCalls()) {
        if (call.kind == headless::AudioCall::Kind::LoadMusic) {
            ++loads;
            EXPECT_EQ(fs::path(call.path), title_.path() / "theme.ogg");
        }
        starts += call.kind == headless::AudioCall::Kind::StartMusic;
        halts += call.kind == headless::AudioCall::Kind::HaltMusic && call.time < 31000;
    }
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(halts, 0);
    EXPECT_TRUE(headless::messageBoxes().empty());
}

} // namespace
