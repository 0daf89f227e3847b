// Windows and the message queue on the headless backend: creation and destruction order,
// queue order, painting, mouse routing with capture and hit-testing, caption dragging,
// window shapes and application activation.
#include "platform/core/window_internal.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace headless = platform::headless;
using platform::LParam;
using platform::LResult;
using platform::Message;
using platform::Point;
using platform::Rect;
using platform::Window;
using platform::WParam;

namespace {

// One message as the window procedure received it; the defaulted equality lets a test compare
// whole recorded sequences with a single EXPECT_EQ.
struct Seen {
    int id;
    std::uint32_t message;
    WParam wParam;
    LParam lParam;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// Log shared by every window of the Recording class, appended in arrival order; tests clear it
// after setup so expectations cover only the messages that follow.
std::vector<Seen> seen;
// Lets a test answer hit-tests like a frame with a caption band of the given height.
int captionHeight = 0;

// Hit-tests are left out of the log so expectations list only the messages a window acts on. With
// captionHeight set, a hit-test is answered from the screen point packed in lParam: for a window
// at (300, 200), screen (350, 210) becomes client (50, 10), and 10 < 29 makes it caption.
LResult recordingProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    // The id is the one make passed to createWindow, so logged entries name windows by test
    // number.
    const int id = platform::getWindowId(window);
    if (message != platform::kMsgHitTest) seen.push_back({id, message, wParam, lParam});
    if (message == platform::kMsgHitTest && captionHeight > 0) {
        const Point p = platform::screenToClient(
            window, {platform::lowWord(lParam), platform::highWord(lParam)});
        return p.y < captionHeight ? platform::kHitCaption : platform::kHitClient;
    }
    // Anything not answered here gets the default handling, which the close test relies on to
    // destroy the window.
    return platform::defWindowProc(window, message, wParam, lParam);
}

class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        seen.clear();
        captionHeight = 0;
        // The background rgb(10, 20, 30) is the 0x0A141E the painting test reads back; registering
        // in every SetUp keeps each test independent of the others.
        platform::registerClass({"Recording", recordingProc, nullptr, platform::rgb(10, 20, 30)});
        headless::setDisplay({1024, 768}, {0, 0, 1024, 768});
    }
    // Only top-level windows need destroying, since destroying a parent takes its children too;
    // the list is read again each pass because destroyWindow shrinks it.
    void TearDown() override {
        while (!platform::core::topLevelWindows().empty())
            platform::destroyWindow(platform::core::topLevelWindows().back());
    }
    // A parent makes the window a child, otherwise a popup; hidden windows are made by passing
    // visible false.
    Window* make(int id, const Rect& rect, Window* parent = nullptr, bool visible = true) {
        const std::uint32_t style = (parent ? platform::kStyleChild : platform::kStylePopup) |
                                    (visible ? std::uint32_t(platform::kStyleVisible) : 0u);
        return platform::createWindow("Recording", "", style, rect, parent, id, nullptr);
    }
    // Dispatches everything waiting, paint included.
    static void drain() {
        Message m;
        while (platform::peekMessage(m, true))
            platform::dispatchMessage(m);
    }
    // Keeps the log's order, so tests can check which window got a message first.
    static std::vector<Seen> only(std::uint32_t message) {
        std::vector<Seen> picked;
        for (const Seen& s : seen)
            if (s.message == message) picked.push_back(s);
        return picked;
    }
};

TEST_F(WindowTest, CreationSendsCreateAndDestructionGoesParentFirst) {
    Window* top = make(1, {100, 100, 300, 200});
    Window* child = make(2, {10, 10, 50, 50}, top);
    ASSERT_TRUE(top && child);
    EXPECT_EQ(platform::getParent(child), top);
    EXPECT_EQ(only(platform::kMsgCreate).size(), 2u);

    // Capture and a posted message are set up on the child so the test can check that destroying
    // the parent clears both.
    platform::setCapture(child);
    platform::postMessage(child, platform::kMsgUser, 0, 0);
    seen.clear();
    EXPECT_TRUE(platform::destroyWindow(top));
    EXPECT_EQ(seen, (std::vector<Seen>{{1, platform::kMsgDestroy, 0, 0},
                                       {2, platform::kMsgDestroy, 0, 0}}));
    EXPECT_FALSE(platform::isWindow(top));
    EXPECT_FALSE(platform::isWindow(child));
    EXPECT_EQ(platform::getCapture(), nullptr);
    seen.clear();
    drain(); // the message posted to the destroyed child is gone
    EXPECT_TRUE(seen.empty());
}

// A create answer of -1 makes createWindow return null, as an unregistered class name does.
TEST_F(WindowTest, ACreateAnswerOfMinusOneRefusesTheWindow) {
    platform::registerClass({"Refusing",
                             [](Window*, std::uint32_t message, WParam, LParam) -> LResult {
                                 return message == platform::kMsgCreate ? -1 : 0;
                             },
                             nullptr, std::nullopt});
    EXPECT_EQ(platform::createWindow("Refusing", "", platform::kStylePopup, {0, 0, 10, 10}, nullptr,
                                     0, nullptr),
              nullptr);
    EXPECT_EQ(platform::createWindow("NoSuchClass", "", platform::kStylePopup, {0, 0, 10, 10},
                                     nullptr, 0, nullptr),
              nullptr);
}

// The quit is posted before the user message yet is read after it: posted messages come first,
// then quit, then input, then paint.
TEST_F(WindowTest, PostedMessagesComeBeforeQuitAndInputAndPaintLast) {
    Window* top = make(1, {0, 0, 100, 100});
    // Draining first removes the paint and activation from creation, so the queue holds only what
    // the test adds.
    drain();
    platform::invalidateRect(top, nullptr, false);
    headless::pressButton(top, {5, 5});
    platform::postQuitMessage(7);
    platform::postMessage(top, platform::kMsgUser + 1, 0, 0);

    Message m;
    ASSERT_TRUE(platform::getMessage(m));
    EXPECT_EQ(m.message, platform::kMsgUser + 1);
    // getMessage returns false on quit, carrying the exit code 7 in wParam.
    EXPECT_FALSE(platform::getMessage(m));
    EXPECT_EQ(m.message, platform::kMsgQuit);
    EXPECT_EQ(m.wParam, 7u);
    ASSERT_TRUE(platform::getMessage(m));
    EXPECT_EQ(m.message, platform::kMsgLeftButtonDown);
    // Peeking without removal leaves the paint pending; only dispatching it validates the window,
    // after which nothing is left.
    ASSERT_TRUE(platform::peekMessage(m, false));
    EXPECT_EQ(m.message, platform::kMsgPaint);
    platform::dispatchMessage(m); // painting validates
    EXPECT_FALSE(platform::peekMessage(m, false));
}

TEST_F(WindowTest, PaintingErasesWithTheClassBackgroundParentsBeforeChildren) {
    Window* top = make(1, {0, 0, 40, 30});
    make(2, {10, 10, 20, 20}, top);
    drain();
    std::vector<int> painted;
    for (const Seen& s : only(platform::kMsgPaint))
        painted.push_back(s.id);
    EXPECT_EQ(painted, (std::vector<int>{1, 2}));
    const auto shot = headless::screenshot(top);
    // 0x0A141E is rgb(10, 20, 30) as 0xRRGGBB; (15, 15) lies inside the child, erased with the
    // same class background.
    EXPECT_EQ(shot.rgbAt(0, 0), 0x0A141Eu);
    EXPECT_EQ(shot.rgbAt(15, 15), 0x0A141Eu);

    seen.clear();
    // Invalidating a 5 by 5 corner with erase set makes updateWindow send exactly one erase and
    // one paint.
    const Rect part{0, 0, 5, 5};
    platform::invalidateRect(top, &part, true);
    platform::updateWindow(top); // paints at once, without the queue
    EXPECT_EQ(only(platform::kMsgPaint).size(), 1u);
    EXPECT_EQ(only(platform::kMsgEraseBackground).size(), 1u);
}

// Child 2 spans client (50, 60) to (150, 160) of the top window. The press at (55, 70) arrives at
// the child as (5, 10). The release at (5, 5) lies over hidden window 3 but goes to the top
// window. The move at (60, 61) becomes child (10, 1).
TEST_F(WindowTest, MouseMessagesGoToTheWindowUnderThePointerInItsCoordinates) {
    Window* top = make(1, {200, 100, 400, 300});
    make(2, {50, 60, 150, 160}, top);
    make(3, {0, 0, 10, 10}, top, false); // hidden: never hit
    drain();
    seen.clear();
    headless::pressButton(top, {55, 70});
    headless::releaseButton(top, {5, 5});
    headless::movePointer(top, {60, 61});
    drain();
    EXPECT_EQ(seen, (std::vector<Seen>{
                        {2, platform::kMsgLeftButtonDown, platform::kMouseLeftDown,
                         platform::makeLParam(5, 10)},
                        {1, platform::kMsgLeftButtonUp, 0, platform::makeLParam(5, 5)},
                        {2, platform::kMsgMouseMove, 0, platform::makeLParam(10, 1)},
                    }));
}

// The child sits at client (100, 100), so a move at top (10, 20) reaches the captured child as
// (-90, -80), negative values included in lParam.
TEST_F(WindowTest, CaptureTakesEveryMouseMessageEvenOutside) {
    Window* top = make(1, {0, 0, 200, 200});
    Window* child = make(2, {100, 100, 120, 120}, top);
    drain();
    platform::setCapture(child);
    EXPECT_TRUE(headless::mouseCaptured());
    seen.clear();
    headless::movePointer(top, {10, 20});
    drain();
    EXPECT_EQ(seen,
              (std::vector<Seen>{{2, platform::kMsgMouseMove, 0, platform::makeLParam(-90, -80)}}));
    platform::releaseCapture();
    EXPECT_FALSE(headless::mouseCaptured());
}

// Top spans (300, 200) to (500, 400). A press at client y 10 is under the 29-high caption, so it
// starts a drag instead of a button-down. Moving to (80, 5) shifts the window by 30 across and -5
// down, giving (330, 195, 530, 395). The drag leaves no capture behind.
TEST_F(WindowTest, APressOnTheCaptionDragsTheWindowAndSendsNoMouseMessages) {
    captionHeight = 29;
    Window* top = make(1, {300, 200, 500, 400});
    drain();
    seen.clear();
    headless::pressButton(top, {50, 10});
    drain();
    headless::movePointer(top, {80, 5}); // 30 right, 5 up, in the window as it was
    drain();
    headless::releaseButton(top, {50, 10}); // where the pointer is in the moved window
    drain();
    EXPECT_TRUE(only(platform::kMsgLeftButtonDown).empty());
    EXPECT_TRUE(only(platform::kMsgMouseMove).empty());
    EXPECT_EQ(platform::getWindowRect(top), (Rect{330, 195, 530, 395}));
    EXPECT_FALSE(headless::mouseCaptured());

    headless::pressButton(top, {50, 100}); // below the caption: an ordinary press
    drain();
    EXPECT_EQ(only(platform::kMsgLeftButtonDown).size(), 1u);
}

// All three inputs are scripted before anything is dispatched, so the release at (80, 5) is in the
// window as it was, like the move. The outcome is the same rectangle as the step-by-step drag.
TEST_F(WindowTest, ACaptionDragReadAfterItEndedMovesTheWindowByTheWholeDrag) {
    captionHeight = 29;
    Window* top = make(1, {300, 200, 500, 400});
    drain();
    // The program is busy while the player drags: the whole drag waits in the queue.
    headless::pressButton(top, {50, 10});
    headless::movePointer(top, {80, 5});
    headless::releaseButton(top, {80, 5});
    drain();
    EXPECT_EQ(platform::getWindowRect(top), (Rect{330, 195, 530, 395}));
    EXPECT_FALSE(headless::mouseCaptured());
}

TEST_F(WindowTest, PointsOutsideTheWindowShapeAreNotTheWindows) {
    Window* top = make(1, {0, 0, 100, 100});
    drain();
    // The window's square minus its top-left 10 by 10 corner.
    const platform::Region shape =
        platform::Region(Rect{0, 0, 100, 100})
            .combine(platform::Region(Rect{0, 0, 10, 10}), platform::RegionOp::Diff);
    EXPECT_TRUE(platform::setWindowRegion(top, shape, true));
    EXPECT_TRUE(headless::windowState(top).shaped);
    seen.clear();
    // (5, 5) falls in the removed corner, so only the press at (50, 5) reaches the window, and
    // windowFromPoint finds nothing at (5, 5).
    headless::pressButton(top, {5, 5});
    headless::pressButton(top, {50, 5});
    drain();
    EXPECT_EQ(only(platform::kMsgLeftButtonDown).size(), 1u);
    EXPECT_EQ(platform::windowFromPoint({5, 5}), nullptr);
    EXPECT_EQ(platform::windowFromPoint({50, 5}), top);
}

// Each window gets ActivateApp with wParam 1 when the program gains focus and 0 when focus leaves
// for nothing. Moving focus between the program's own windows sends none.
TEST_F(WindowTest, ActivationFollowsTheApplicationNotEachWindow) {
    Window* first = make(1, {0, 0, 50, 50});
    Window* second = make(2, {60, 0, 110, 50}); // showing it moved the focus to it
    drain();
    EXPECT_EQ(only(platform::kMsgActivateApp),
              (std::vector<Seen>{{1, platform::kMsgActivateApp, 1, 0},
                                 {2, platform::kMsgActivateApp, 1, 0}}));
    seen.clear();
    headless::setFocus(first); // between our own windows: still active
    drain();
    EXPECT_TRUE(only(platform::kMsgActivateApp).empty());
    headless::setFocus(nullptr);
    drain();
    EXPECT_EQ(only(platform::kMsgActivateApp),
              (std::vector<Seen>{{1, platform::kMsgActivateApp, 0, 0},
                                 {2, platform::kMsgActivateApp, 0, 0}}));
    (void)second;
}

// The desktop says nothing of the focus of a window that is gone: with every window gone, the
// next one to show activates the program afresh.
TEST_F(WindowTest, AfterTheLastWindowIsGoneTheNextOneActivatesTheProgram) {
    // The first window is destroyed before the second exists, so the second's ActivateApp with
    // wParam 1 is the only one recorded.
    platform::Window* first = make(1, {0, 0, 50, 50});
    drain();
    platform::destroyWindow(first);
    seen.clear();
    make(2, {0, 0, 50, 50});
    drain();
    EXPECT_EQ(only(platform::kMsgActivateApp),
              (std::vector<Seen>{{2, platform::kMsgActivateApp, 1, 0}}));
}

TEST_F(WindowTest, CloseRequestsAndMinimisingReachTheWindow) {
    Window* top = make(1, {0, 0, 50, 50});
    drain();
    platform::showWindow(top, platform::kShowMinimize);
    EXPECT_TRUE(headless::windowState(top).minimized);
    EXPECT_TRUE(platform::isMinimized(top));
    seen.clear();
    // Minimising is checked first, so the close request is shown to reach a minimised window too.
    headless::requestClose(top);
    drain(); // the default handling of close destroys the window
    EXPECT_EQ(only(platform::kMsgClose).size(), 1u);
    EXPECT_FALSE(platform::isWindow(top));
}

// The queue is empty when getMessage is called, so the clock jumps from 1000 straight to the 4000
// of the scripted post rather than waiting.
TEST_F(WindowTest, WaitingJumpsTheVirtualClockToTheNextScriptedInput) {
    Window* top = make(1, {0, 0, 50, 50});
    drain();
    headless::setClock(1000);
    headless::at(4000, [&] { platform::postMessage(top, platform::kMsgUser, 0, 0); });
    Message m;
    ASSERT_TRUE(platform::getMessage(m));
    EXPECT_EQ(m.message, platform::kMsgUser);
    EXPECT_EQ(platform::clockMs(), 4000u);
}

TEST_F(WindowTest, WindowTextIsCutToTheBuffer) {
    Window* top = make(1, {0, 0, 50, 50});
    platform::setWindowText(top, "A title that is long");
    char buffer[8];
    // The 8-byte buffer holds 7 characters plus the terminator; the return value counts only the
    // characters copied, while the window keeps the full title.
    EXPECT_EQ(platform::getWindowText(top, buffer, sizeof buffer), 7);
    EXPECT_STREQ(buffer, "A title");
    EXPECT_EQ(headless::windowState(top).title, "A title that is long");
}

} // namespace
