// Start-up arithmetic, the frame clock, and whole runs of the program on the headless backend
// with virtual time.
#include "app/startup.h"

#include "compositor/dirty_grid.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace headless = platform::headless;

namespace {

// Each test starts where a new process would: the tests can run in one process or in several.
void startAfresh() {
    headless::reset();
    frameClock = {};
}

std::string settingsFor(int imageWidth, int imageHeight) {
    return "name=Sample title\nimage_w=" + std::to_string(imageWidth) +
           "\nimage_h=" + std::to_string(imageHeight) + "\n";
}

struct LayoutCase {
    platform::Rect work;
    int imageWidth, imageHeight;
    ScreenLayout expected;
};

TEST(AppInit, DerivesClientSizeAndBoardPlaceFromTheWorkArea) {
    const LayoutCase cases[] = {
        // 640 x 480: w 480 and h 360 are raised to 600 x 400, so the board area is 384 x 368.
        {{0, 0, 640, 480}, 384, 368, {600, 400, 384, 368, 200, 16}},
        // 1024 x 740: w 768, h 556, board area 552 x 524.
        {{0, 0, 1024, 740}, 552, 524, {768, 556, 552, 524, 200, 16}},
        // A 150 x 150 picture is enlarged by exactly 2: the client is raised to 600 x 400.
        {{0, 0, 1280, 1024}, 150, 150, {600, 400, 300, 300, 242, 50}},
        // Spare width 85 puts the board at 42 + 200.
        {{100, 50, 740, 530}, 299, 368, {600, 400, 299, 368, 242, 16}},
    };
    for (const LayoutCase& c : cases) {
        TitleFolder title;
        title.writeSettings(settingsFor(c.imageWidth, c.imageHeight));
        headless::setDisplay({2000, 2000}, c.work);
        StartupRecord startup{};
        ASSERT_TRUE(appInit(startup));
        const ScreenLayout& got = screenLayout;
        EXPECT_EQ(got.clientWidth, c.expected.clientWidth);
        EXPECT_EQ(got.clientHeight, c.expected.clientHeight);
        EXPECT_EQ(got.boardWidth, c.expected.boardWidth);
        EXPECT_EQ(got.boardHeight, c.expected.boardHeight);
        EXPECT_EQ(got.boardX, c.expected.boardX);
        EXPECT_EQ(got.boardY, c.expected.boardY);
        EXPECT_EQ(startup.clientWidth, c.expected.clientWidth);
        EXPECT_EQ(startup.clientHeight, c.expected.clientHeight);
        EXPECT_EQ(startup.framePeriodMs, 33);
        EXPECT_STREQ(startup.title, "Sample title");
        EXPECT_STREQ(startup.className, "RIVAVIDIDIZIV");
    }
}

TEST(AppInitDeathTest, ANonPositivePictureSizeIsAFatalErrorNamingTheKey) {
    TitleFolder title;
    title.writeSettings("image_w=0\nimage_h=300\n");
    StartupRecord startup{};
    EXPECT_EXIT(appInit(startup), testing::ExitedWithCode(1),
                "key image_w is 0, but it must be between 1 and");
}

// The frame clock, driven pass by pass on the virtual clock.
class FrameClockTest : public testing::Test {
  protected:
    void SetUp() override {
        startAfresh();
        title_.writeSettings(settingsFor(300, 300));
        appInit(startupRecord);
    }
    void activateAt(std::uint32_t time) {
        headless::setClock(time);
        activationHook(nullptr, platform::kMsgActivateApp, 1, 0);
    }
    static std::vector<std::uint32_t> waitsSince(std::size_t first) {
        const auto& all = headless::timedWaits();
        return {all.begin() + std::ptrdiff_t(first), all.end()};
    }

    TitleFolder title_;
};

TEST_F(FrameClockTest, APassWaitsForTheBoundaryAndTicksThere) {
    activateAt(1000);
    platform::sleepMs(1);
    const std::size_t first = headless::timedWaits().size();
    EXPECT_TRUE(frameStep());
    EXPECT_EQ(waitsSince(first), (std::vector<std::uint32_t>{32}));
    EXPECT_EQ(headless::now(), 1033u);
    EXPECT_EQ(frameClock.ticks, 1);
    EXPECT_EQ(frameClock.gameTimeMs, 33);
}

TEST_F(FrameClockTest, AFirstPassTenMillisecondsInTicksAtTheBoundary) {
    activateAt(5000);
    platform::sleepMs(10);
    frameStep();
    EXPECT_EQ(headless::now(), 5033u);
    EXPECT_EQ(frameClock.ticks, 1);
}

TEST_F(FrameClockTest, AMessageEndsTheWaitWithoutTickingAndTheBeatHolds) {
    activateAt(1000);
    headless::at(1010, [] { platform::postMessage(nullptr, platform::kMsgUser, 0, 0); });
    EXPECT_TRUE(frameStep());
    EXPECT_EQ(headless::now(), 1010u);
    EXPECT_EQ(frameClock.ticks, 0);

    platform::Message message;
    ASSERT_TRUE(platform::peekMessage(message, true));
    EXPECT_EQ(message.message, platform::kMsgUser);
    frameStep();
    EXPECT_EQ(headless::now(), 1033u);
    EXPECT_EQ(frameClock.ticks, 1);
}

TEST_F(FrameClockTest, APassWithSomethingToDrawDoesNotWait) {
    activateAt(1000);
    createDirtyGrid(600, 400);
    addDirtyRect({10, 10, 20, 20});
    const std::size_t first = headless::timedWaits().size();
    EXPECT_TRUE(frameStep());
    EXPECT_TRUE(waitsSince(first).empty());
    EXPECT_EQ(headless::now(), 1000u);
    EXPECT_EQ(frameClock.ticks, 0);
    freeDirtyGrid();
}

TEST_F(FrameClockTest, ALateClockTicksOncePerPassWithoutRenderingUntilCaughtUp) {
    frameClock.gameTimeMs = 660;
    activateAt(2000);
    platform::sleepMs(100);
    const std::size_t first = headless::timedWaits().size();
    EXPECT_FALSE(frameStep()); // three periods due
    EXPECT_FALSE(frameStep()); // two
    EXPECT_TRUE(frameStep());  // one: tick and render
    EXPECT_EQ(frameClock.ticks, 3);
    EXPECT_EQ(frameClock.gameTimeMs, 660 + 99);
    EXPECT_TRUE(waitsSince(first).empty());
    EXPECT_EQ(headless::now(), 2100u);
}

TEST_F(FrameClockTest, TheClockWrapsAroundWithoutLosingTheBeat) {
    activateAt(0xFFFFFFF0u);
    platform::sleepMs(32); // the clock wraps to 0x10
    const std::size_t first = headless::timedWaits().size();
    EXPECT_TRUE(frameStep());
    EXPECT_EQ(waitsSince(first), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(headless::now(), 0x11u);
    EXPECT_EQ(frameClock.ticks, 1);
}

TEST_F(FrameClockTest, ActivationRestartsThePeriodsButKeepsTheGameTime) {
    activateAt(1000);
    platform::sleepMs(70);
    frameStep();
    frameStep();
    EXPECT_EQ(frameClock.gameTimeMs, 66);

    activationHook(nullptr, platform::kMsgActivateApp, 0, 0);
    EXPECT_FALSE(frameClock.active);
    activationHook(nullptr, platform::kMsgMouseMove, 1, 0); // only activation counts
    EXPECT_FALSE(frameClock.active);

    activateAt(90000);
    EXPECT_TRUE(frameClock.active);
    EXPECT_EQ(frameClock.startTime, 90000u);
    EXPECT_EQ(frameClock.ticks, 0);
    EXPECT_EQ(frameClock.gameTimeMs, 66);
    platform::sleepMs(33);
    frameStep();
    EXPECT_EQ(frameClock.gameTimeMs, 99);
}

// Whole runs of the program: start-up, the loop, activation and closing.
class ProgramRun : public testing::Test {
  protected:
    void SetUp() override {
        startAfresh();
        // A 600 x 400 client, and a picture the game screen's first game can cut up.
        title_.writeSettings(
            settingsFor(150, 150) +
            "image=chelsea.png\nscr_cx=3\nscr_cy=2\nscr_blank_x=2\nscr_blank_y=1\n");
        std::filesystem::copy_file(PUZZLE_SOURCE_DIR "/tests/titles/minimal/chelsea.png",
                                   "chelsea.png");
        headless::setDisplay({1400, 1100}, {100, 50, 1380, 1074});
        headless::setClock(0);
    }
    static platform::Window* frame() { return platform::getParent(clientWindow()); }

    TitleFolder title_;
};

TEST_F(ProgramRun, OpensTheFrameCentredInTheWorkAreaAfterTheLoadingBox) {
    headless::WindowState atStart, afterLoading;
    platform::Rect clientRect;
    platform::Window *boxAtStart = nullptr, *boxAfterLoading = nullptr;
    const platform::Point middle{740, 562}; // of the work area, where the box is centred
    headless::at(2999, [&] {
        atStart = headless::windowState(frame());
        boxAtStart = platform::windowFromPoint(middle);
    });
    headless::at(3100, [&] {
        afterLoading = headless::windowState(frame());
        boxAfterLoading = platform::windowFromPoint(middle);
        clientRect = platform::getWindowRect(clientWindow());
        headless::requestClose(frame());
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    // The frame shows at once and the loading box stands over it until 3000 ms have passed.
    EXPECT_TRUE(atStart.shown);
    EXPECT_NE(boxAtStart, clientWindow());
    EXPECT_EQ(boxAfterLoading, clientWindow());
    EXPECT_TRUE(afterLoading.shown);
    // A 600 x 429 frame in a 1280 x 1024 work area at (100, 50).
    EXPECT_EQ(afterLoading.screenRect, (platform::Rect{440, 347, 1040, 776}));
    EXPECT_EQ(afterLoading.title, "Sample title");
    EXPECT_EQ(clientRect, (platform::Rect{440, 376, 1040, 776}));
    EXPECT_GE(headless::sleeps().at(0), 2900u); // the loading box's wait
    EXPECT_TRUE(headless::messageBoxes().empty());
}

TEST_F(ProgramRun, TicksOnlyWhileActiveAndKeepsGameTimeAcrossInactivity) {
    std::int32_t before = 0, whileInactive = 0, afterReactivation = 0;
    std::uint32_t deactivatedAt = 0;
    headless::at(6000, [&] { headless::setFocus(nullptr); });
    headless::at(6000, [&] {
        // The deactivation is taken at the loop's next pass.
        headless::onEveryStep([&] {
            if (!frameClock.active && deactivatedAt == 0) {
                deactivatedAt = headless::now();
                before = frameClock.gameTimeMs;
            }
        });
    });
    headless::at(20000, [&] { whileInactive = frameClock.gameTimeMs; });
    headless::at(20000, [&] { headless::setFocus(frame()); });
    headless::at(21000, [&] {
        afterReactivation = frameClock.gameTimeMs;
        headless::requestClose(frame());
    });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    // Active from about 3000 ms to 6000 ms: game time kept pace with the clock.
    EXPECT_NEAR(before, 3000, 66);
    EXPECT_LE(deactivatedAt, 6000u + 33u);
    EXPECT_EQ(whileInactive, before);
    EXPECT_NEAR(afterReactivation - whileInactive, 1000, 66);
    // Only the loading box slept; the loop waited for input, never longer than a period.
    EXPECT_EQ(headless::sleeps().size(), 1u);
    for (std::uint32_t wait : headless::timedWaits())
        ASSERT_LE(wait, 33u);
}

TEST_F(ProgramRun, ClosingDestroysEveryWindowAndEndsTheLoop) {
    headless::at(4000, [&] { headless::requestClose(frame()); });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);
    EXPECT_EQ(clientWindow() != nullptr && platform::isWindow(clientWindow()), false);
    EXPECT_EQ(headless::now() >= 4000u && headless::now() < 4100u, true);
}

TEST(ProgramRunDeathTest, WithoutSettingsTheProgramEndsWithTheMissingKeyMessage) {
    TitleFolder title;
    EXPECT_EXIT(WinMain(nullptr, nullptr, "", platform::kShowNormal), testing::ExitedWithCode(1),
                "gsetup_read_int: key image_w not found");
}

// A FIFO blocks a reader's open until a writer comes: the icon and the picture are refused
// instead, and the picture's message says why (the alarm ends a run that waits).
TEST(ProgramRunDeathTest, TitleFilesThatAreFifosAreRefusedWithoutWaiting) {
    TitleFolder title;
    title.writeSettings(settingsFor(150, 150) +
                        "image=pic.jpg\nscr_cx=3\nscr_cy=2\nscr_blank_x=2\nscr_blank_y=1\n");
    ASSERT_EQ(::mkfifo("pic.jpg", 0600), 0);
    ASSERT_EQ(::mkfifo("app.ico", 0600), 0);
    EXPECT_EXIT((::alarm(30), WinMain(nullptr, nullptr, "", platform::kShowNormal)),
                testing::ExitedWithCode(1),
                "The picture \"pic.jpg\" could not be loaded: cannot open file 'pic.jpg': it is "
                "not a regular file");
}

} // namespace
