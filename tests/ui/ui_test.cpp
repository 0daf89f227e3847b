// The widget tree and the router: linking and teardown, geometry and dirty marking, pointer
// routing with capture and modal blocking, painting, ticking and the modal run.
#include "app/shell_values.h"
#include "compositor/dirty_grid.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "ui/router.h"
#include "ui/widget.h"

#include "tests/ui/router_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace headless = platform::headless;

// Shared log that every Probe appends "name.operation" to; the fixtures and tests clear it before
// the steps they check, so the expected lists start empty.
std::vector<std::string> calls;

// Records every operation the tree calls on it; its mouse handlers answer `handles`.
class Probe : public Widget {
  public:
    // handles defaults to true; pass false to make every mouse handler refuse, so the router goes
    // on to the widget beneath.
    explicit Probe(std::string name, bool handles = true)
        : name_(std::move(name)), handles_(handles) {}

    void onCreate() override { note("create"); }
    void onDestroy() override { note("destroy"); }
    // Each mouse handler logs the local coordinates it was given and returns handles_; a false
    // answer is what lets a press or move fall through to the next widget.
    bool onLeftDown(int x, int y) override { return mouse("leftDown", x, y); }
    bool onLeftUp(int x, int y) override { return mouse("leftUp", x, y); }
    bool onRightDown(int x, int y) override { return mouse("rightDown", x, y); }
    bool onRightUp(int x, int y) override { return mouse("rightUp", x, y); }
    bool onMouseMove(int x, int y) override { return mouse("move", x, y); }
    void onPaint() override { note("paint"); }
    void onTick(std::int32_t t) override { note("tick " + std::to_string(t)); }
    void onSize(int w, int h) override {
        note("size " + std::to_string(w) + "x" + std::to_string(h));
    }

  private:
    void note(const std::string& what) { calls.push_back(name_ + "." + what); }
    bool mouse(const char* what, int x, int y) {
        note(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
        return handles_;
    }
    std::string name_;
    bool handles_;
};

// Walks from firstChild along nextSibling, which is front to back, and turns ids into strings so a
// failed EXPECT_EQ prints a readable list.
std::vector<std::string> siblingsFrontToBack(const Widget& parent) {
    std::vector<std::string> ids;
    for (Widget* w = parent.firstChild(); w; w = w->nextSibling())
        ids.push_back(std::to_string(w->id()));
    return ids;
}

// A 600 x 400 client with a clean dirty grid and a fresh call log.
class UiTest : public testing::Test {
  protected:
    // The client size matches the dirty grid, so dirty() asks about the whole client; clean()
    // drops whatever creation marked.
    void SetUp() override {
        screenLayout.clientWidth = 600;
        screenLayout.clientHeight = 400;
        createDirtyGrid(600, 400);
        clean();
    }
    // captureWidget is global, so a capture left by one test is cleared here and cannot steer the
    // next test's routing.
    void TearDown() override {
        captureWidget = nullptr;
        freeDirtyGrid();
    }
    static void clean() {
        flushDirty();
        calls.clear();
    }
    // Gives the box around everything marked as {left, top, right, bottom}, or nullopt when
    // nothing is marked.
    static std::optional<platform::Rect> dirty() {
        platform::Rect box;
        if (!dirtyBounds({0, 0, 600, 400}, &box)) return std::nullopt;
        return box;
    }
};

// Creation calls onCreate and then onSize with the initial size, and links each new child at the
// front.
TEST_F(UiTest, CreateLinksAtTheFrontAndDestroyTearsDownFrontToBack) {
    Probe parent("p"), first("a"), second("b"), third("c");
    parent.create(nullptr, 0, 0, 600, 400, 0);
    first.create(&parent, 0, 0, 10, 10, 1);
    second.create(&parent, 0, 0, 10, 10, 2);
    third.create(&parent, 0, 0, 10, 10, 3);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"p.create", "p.size 600x400", "a.create", "a.size 10x10",
                                        "b.create", "b.size 10x10", "c.create", "c.size 10x10"}));
    // c was created last, so it is first; a, created first, stays at the back as lastChild.
    EXPECT_EQ(siblingsFrontToBack(parent), (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(parent.lastChild(), &first);

    calls.clear();
    parent.destroy();
    // The parent's onDestroy runs before its children's, and the children go front to back.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"p.destroy", "c.destroy", "b.destroy", "a.destroy"}));
    EXPECT_EQ(parent.firstChild(), nullptr);
    EXPECT_EQ(parent.lastChild(), nullptr);
    for (const Widget* child : {&first, &second, &third}) {
        EXPECT_EQ(child->parent(), nullptr);
        EXPECT_EQ(child->prevSibling(), nullptr);
        EXPECT_EQ(child->nextSibling(), nullptr);
    }
}

// With c, b, a linked front to back, dropping b must join c and a directly in both directions.
TEST_F(UiTest, RemovingAMiddleChildKeepsBothNeighboursLinked) {
    Widget parent, a, b, c;
    parent.create(nullptr, 0, 0, 600, 400, 0);
    a.create(&parent, 0, 0, 1, 1, 1);
    b.create(&parent, 0, 0, 1, 1, 2);
    c.create(&parent, 0, 0, 1, 1, 3);
    b.destroy();
    EXPECT_EQ(siblingsFrontToBack(parent), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(a.prevSibling(), &c);
    EXPECT_EQ(parent.lastChild(), &a);
    EXPECT_EQ(parent.findChild(2), nullptr);
    // A destroyed widget can be created again.
    b.create(&parent, 0, 0, 1, 1, 2);
    EXPECT_EQ(parent.findChild(2), &b);
}

// button is panel's child, so root's lookup by id 9 finds nothing.
TEST_F(UiTest, FindChildLooksOnlyAtDirectChildren) {
    Widget root, panel, button;
    root.create(nullptr, 0, 0, 600, 400, 0);
    panel.create(&root, 0, 0, 100, 100, 5);
    button.create(&panel, 0, 0, 10, 10, 9);
    EXPECT_EQ(root.findChild(5), &panel);
    EXPECT_EQ(root.findChild(9), nullptr);
}

TEST_F(UiTest, DirtyMarkingFollowsTheShownArea) {
    Widget root, panel, button;
    root.create(nullptr, 0, 0, 600, 400, 0);
    panel.create(&root, 64, 32, 200, 200, 0);
    button.create(&panel, 32, 16, 80, 32, 0);
    clean();

    // Two levels deep the area is offset by both ancestors.
    button.invalidateArea(16, 16, 16, 16);
    // Both offsets add up: x is 64 + 32 + 16 = 112 and y is 32 + 16 + 16 = 64, and the 16 x 16
    // area gives 128, 80.
    EXPECT_EQ(dirty(), (platform::Rect{112, 64, 128, 80}));
    clean();

    button.setVisible(false);
    // Hiding marks the button's whole shown area: 96,48 plus 80 x 32.
    EXPECT_EQ(dirty(), (platform::Rect{96, 48, 176, 80}));
    clean();

    // Nothing of a hidden subtree is marked: not by the child, not by invalidate.
    panel.setVisible(false);
    clean();
    button.setVisible(true);
    button.invalidate();
    EXPECT_EQ(dirty(), std::nullopt);

    // Destroying a shown widget marks the area it covered.
    panel.setVisible(true);
    clean();
    panel.destroy();
    // The panel exactly covers 64,32 to 264,232. The expected 272,240 are the next multiples of
    // 16, so the bounds come back widened to the grid's cells.
    EXPECT_EQ(dirty(), (platform::Rect{64, 32, 272, 240}));
}

TEST_F(UiTest, GeometryChangesMarkOldAndNewAreasAndSkipNoChange) {
    Probe root("r");
    root.create(nullptr, 0, 0, 600, 400, 0);
    Probe panel("p");
    panel.create(&root, 0, 0, 32, 32, 0);
    clean();

    // Same position and same size: nothing is marked and onSize is not called.
    panel.move(0, 0);
    panel.resize(32, 32);
    EXPECT_EQ(dirty(), std::nullopt);
    EXPECT_TRUE(calls.empty());

    panel.move(64, 64);
    // Union of the old area 0,0 to 32,32 and the new 64,64 to 96,96.
    EXPECT_EQ(dirty(), (platform::Rect{0, 0, 96, 96}));
    clean();

    panel.resize(48, 16);
    // A real resize calls onSize with the new size.
    EXPECT_EQ(calls, std::vector<std::string>{"p.size 48x16"});
    EXPECT_EQ(panel.getSize(), (WidgetSize{48, 16}));
    // Old 64,64 to 96,96 joined with new 64,64 to 112,80.
    EXPECT_EQ(dirty(), (platform::Rect{64, 64, 112, 96}));
}

// menu is created after picture, so root starts as 1, 2; in menu, b is in front of a.
TEST_F(UiTest, RaiseMovesTheChainToTheFrontAndRepaintsOnlyWhatMoved) {
    Widget root, menu, picture, a, b, inner;
    root.create(nullptr, 0, 0, 600, 400, 0);
    picture.create(&root, 320, 0, 160, 160, 2);
    inner.create(&picture, 0, 0, 32, 32, 21);
    menu.create(&root, 0, 0, 160, 160, 1);
    a.create(&menu, 0, 0, 32, 32, 11);
    b.create(&menu, 0, 64, 32, 32, 12);
    clean();

    // b already leads menu and menu already leads root. Nothing moves, so bringChildToFront
    // answers false and nothing is marked.
    b.raise();
    EXPECT_FALSE(root.bringChildToFront(menu));
    EXPECT_EQ(dirty(), std::nullopt);

    // Only the ancestor moves: its whole area is repainted, nothing else.
    inner.raise();
    EXPECT_EQ(siblingsFrontToBack(root), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(dirty(), (platform::Rect{320, 0, 480, 160}));
    clean();

    // a moves in front of b and menu in front of picture. The marked box is menu's area, which
    // also covers a.
    a.raise();
    EXPECT_EQ(siblingsFrontToBack(root), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(siblingsFrontToBack(menu), (std::vector<std::string>{"11", "12"}));
    EXPECT_EQ(dirty(), (platform::Rect{0, 0, 160, 160}));
}

// Routing through the real router, with a tree hung under the root screen.
class RouterTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Installed before the create message, which loads the shared art that the next test
        // checks.
        installImageAllocator(std::malloc, std::free, std::realloc);
        // The root must be set before kMsgCreate, since routing that message builds the root over
        // the client.
        setRootScreen(rootScreen());
        route(platform::kMsgCreate);
        clean();
    }
    void TearDown() override {
        // The tree is torn down before the base class frees the dirty grid and clears the capture.
        route(platform::kMsgDestroy);
        UiTest::TearDown();
    }
    // Widgets outlive the tree's teardown in TearDown, as the game's own do.
    Probe& make(const std::string& name, bool handles = true) {
        // A deque keeps earlier elements in place when one is added, so references returned by
        // make stay valid; the probes live until the fixture is destroyed, after TearDown.
        return probes_.emplace_back(name, handles);
    }

  private:
    std::deque<Probe> probes_;
};

TEST_F(RouterTest, CreateLoadsTheSharedArtAndBuildsTheRootOverTheClient) {
    ASSERT_EQ(rootWidget, &rootScreen());
    EXPECT_EQ(rootWidget->getSize(), (WidgetSize{600, 400}));
    ASSERT_NE(captionAtlas, nullptr);
    ASSERT_NE(skinSheet, nullptr);
    EXPECT_GT(captionAtlas->width, 0);
    EXPECT_GT(skinSheet->width, 0);
}

// button sits at 10 + 30 = 40, 20 + 40 = 60 on screen, so the press at 45,65 reaches it as 5,5.
// picture starts in front but does not reach x 45.
TEST_F(RouterTest, APressRaisesPanelThenButtonAndGivesButtonLocalCoordinates) {
    Probe& menu = make("menu");
    Probe& picture = make("picture");
    Probe& button = make("button");
    Probe& other = make("other");
    menu.create(rootWidget, 10, 20, 200, 300, 1);
    button.create(&menu, 30, 40, 100, 30, 11);
    other.create(&menu, 30, 100, 100, 30, 12);
    picture.create(rootWidget, 200, 0, 400, 400, 2);
    calls.clear();

    // The router answers 1. Only button is logged, because it handled the press and nothing
    // beneath it is asked.
    EXPECT_EQ(route(platform::kMsgLeftButtonDown, 0, at(45, 65)), 1);
    EXPECT_EQ(calls, std::vector<std::string>{"button.leftDown 5,5"});
    // The press raised menu at root level and button within menu; other, created later, had been
    // in front.
    EXPECT_EQ(siblingsFrontToBack(*rootWidget), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(siblingsFrontToBack(menu), (std::vector<std::string>{"11", "12"}));
}

TEST_F(RouterTest, MovesNeverReorderButIgnoredPressesStillRaise) {
    Probe& back = make("back", false);
    Probe& front = make("front", false);
    back.create(rootWidget, 0, 0, 100, 100, 1);
    front.create(rootWidget, 50, 50, 100, 100, 2);
    calls.clear();

    route(platform::kMsgMouseMove, 0, at(60, 60));
    EXPECT_EQ(siblingsFrontToBack(*rootWidget), (std::vector<std::string>{"2", "1"}));
    // front gets the move as 60 - 50 = 10,10 and refuses it, so back is asked next; the order of
    // the children is unchanged.
    EXPECT_EQ(calls, (std::vector<std::string>{"front.move 10,10", "back.move 60,60"}));

    // Both overlap the point and both ignore it: each is asked once, front first, and each
    // comes to the front as it is asked.
    calls.clear();
    route(platform::kMsgRightButtonDown, 0, at(60, 60));
    EXPECT_EQ(calls, (std::vector<std::string>{"front.rightDown 10,10", "back.rightDown 60,60"}));
    // front is raised first, then back when it is asked, so back ends up in front.
    EXPECT_EQ(siblingsFrontToBack(*rootWidget), (std::vector<std::string>{"1", "2"}));
}

TEST_F(RouterTest, CaptureTakesEveryEventWithUnboundedLocalCoordinates) {
    Probe& panel = make("panel");
    Probe& child = make("child");
    Probe& over = make("over");
    panel.create(rootWidget, 100, 30, 200, 200, 1);
    child.create(&panel, 0, 0, 200, 200, 11);
    over.create(rootWidget, 0, 0, 600, 400, 2);
    panel.setCapture(true);
    calls.clear();

    route(platform::kMsgMouseMove, 0, at(50, 10));
    route(platform::kMsgLeftButtonUp, 0, at(350, 300));
    // Captured input goes to panel alone, even though child and over cover the point. Coordinates
    // are taken from panel's origin at 100,30, giving -50,-20 and 250,270, both outside its 200 x
    // 200.
    EXPECT_EQ(calls, (std::vector<std::string>{"panel.move -50,-20", "panel.leftUp 250,270"}));
}

TEST_F(RouterTest, OnlyMouseMessagesAreTakenAndDoubleClicksAreLeftToTheWindow) {
    // A result of 0 means the router did not take the message.
    EXPECT_EQ(route(platform::kMsgLeftButtonDoubleClick, 0, at(5, 5)), 0);
    EXPECT_EQ(route(platform::kMsgCommand), 0);
    // The five mouse messages are taken even over the bare root, where no probe handles them; the
    // message id is printed on failure.
    for (std::uint32_t m :
         {platform::kMsgMouseMove, platform::kMsgLeftButtonDown, platform::kMsgLeftButtonUp,
          platform::kMsgRightButtonDown, platform::kMsgRightButtonUp})
        EXPECT_EQ(route(m, 0, at(5, 5)), 1) << m;
}

TEST_F(RouterTest, TicksReachHiddenWidgetsChildrenFirst) {
    Probe& panel = make("panel");
    Probe& a = make("a");
    Probe& b = make("b");
    panel.create(rootWidget, 0, 0, 100, 100, 1);
    a.create(&panel, 0, 0, 10, 10, 11);
    b.create(&panel, 0, 0, 10, 10, 12);
    panel.setVisible(false);
    calls.clear();

    // wParam carries the tick value to onTick. Hidden widgets still tick, children front to back
    // and then their parent.
    EXPECT_EQ(route(UM_TICK, 1320), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b.tick 1320", "a.tick 1320", "panel.tick 1320"}));
}

TEST_F(RouterTest, HiddenSubtreesAreSkippedByPaintingAndHitTesting) {
    Probe& back = make("back");
    Probe& panel = make("panel");
    Probe& button = make("button");
    back.create(rootWidget, 0, 0, 600, 400, 1);
    panel.create(rootWidget, 0, 0, 100, 100, 2);
    button.create(&panel, 0, 0, 50, 50, 21);
    calls.clear();

    route(UM_DRAW);
    // Painting goes back to front, with a parent before its children.
    EXPECT_EQ(calls, (std::vector<std::string>{"back.paint", "panel.paint", "button.paint"}));

    panel.setVisible(false);
    calls.clear();
    route(UM_DRAW);
    route(platform::kMsgLeftButtonDown, 0, at(10, 10));
    // The hidden panel and its button are neither painted nor hit, so the press at 10,10 falls to
    // back.
    EXPECT_EQ(calls, (std::vector<std::string>{"back.paint", "back.leftDown 10,10"}));
}

TEST_F(RouterTest, NoCaptureOutlivesItsWidget) {
    Probe& panel = make("panel");
    Probe& button = make("button");
    Probe& back = make("back");
    back.create(rootWidget, 0, 0, 600, 400, 1);
    panel.create(rootWidget, 0, 0, 100, 100, 2);
    button.create(&panel, 0, 0, 50, 50, 21);

    // Hiding an ancestor of the holder frees the pointer for the rest of the screen.
    button.setCapture(true);
    // panel is button's ancestor, so hiding panel releases button's capture.
    panel.setVisible(false);
    EXPECT_EQ(captureWidget, nullptr);
    calls.clear();
    route(platform::kMsgLeftButtonDown, 0, at(200, 200));
    EXPECT_EQ(calls, std::vector<std::string>{"back.leftDown 200,200"});

    // A holder that took the capture while hidden releases it when destroyed.
    button.setVisible(false);
    // A hidden widget may still take the capture; destroying its ancestor releases it.
    button.setCapture(true);
    panel.destroy();
    EXPECT_EQ(captureWidget, nullptr);

    // Hiding an unrelated widget leaves the capture alone.
    panel.create(rootWidget, 0, 0, 100, 100, 2);
    back.setCapture(true);
    panel.setVisible(false);
    EXPECT_EQ(captureWidget, &back);
}

// A window whose posted messages run queued actions inside whatever loop takes them.
class ModalTest : public RouterTest {
  protected:
    // Kept apart from kMsgUser, which wakeLoop posts.
    static constexpr std::uint32_t kRunAction = platform::kMsgUser + 1;

    // runModal pumps its messages through dispatchNextMessage. The host window gets the posted
    // messages, so actions run inside whichever loop dispatches them.
    void SetUp() override {
        RouterTest::SetUp();
        setModalLoopStep(dispatchNextMessage);
        headless::setDisplay({1024, 768}, {0, 0, 1024, 768});
        platform::registerClass({"ModalHost", hostProc, nullptr, platform::rgb(0, 0, 0)});
        host_ = platform::createWindow("ModalHost", "", platform::kStylePopup, {0, 0, 10, 10},
                                       nullptr, 0, nullptr);
        ASSERT_NE(host_, nullptr);
        // The queue is a function-local static and outlives each test, so it is emptied here.
        actions().clear();
    }
    void TearDown() override {
        platform::destroyWindow(host_);
        // Drops any messages still queued, a quit included, before the router teardown.
        emptyQueue();
        RouterTest::TearDown();
    }
    // One message is posted per queued action, and hostProc runs the oldest action each time, so
    // actions run in the order they were posted.
    void post(std::function<void()> action) {
        actions().push_back(std::move(action));
        platform::postMessage(host_, kRunAction, 0, 0);
    }
    // Peeks without removing, so the quit stays queued; true only if the next message is a quit.
    static bool quitWaiting() {
        platform::Message message;
        return platform::peekMessage(message, false) && message.message == platform::kMsgQuit;
    }

  private:
    static std::vector<std::function<void()>>& actions() {
        static std::vector<std::function<void()>> queued;
        return queued;
    }
    static platform::LResult hostProc(platform::Window* window, std::uint32_t message,
                                      platform::WParam wParam, platform::LParam lParam) {
        if (message != kRunAction) return platform::defWindowProc(window, message, wParam, lParam);
        // The action is taken off the queue before it runs, so an action that posts more messages
        // or pumps the loop sees the rest of the queue in order.
        auto action = std::move(actions().front());
        actions().erase(actions().begin());
        action();
        return 0;
    }
    platform::Window* host_ = nullptr;
};

TEST_F(ModalTest, TheRunIsCentredBlocksPressesOutsideAndEndsWithItsResult) {
    struct Placement {
        int width, height, x, y;
    };
    // The dialog is centred in the 600 x 400 root, rounding down: (600 - 300) / 2 = 150 and (400 -
    // 200) / 2 = 100, while 301 x 201 gives 299 / 2 = 149 and 199 / 2 = 99.
    for (const Placement p :
         {Placement{300, 200, 150, 100}, {400, 300, 100, 50}, {301, 201, 149, 99}}) {
        Probe& dialog = make("dialog");
        // The action runs inside runModal in the same iteration, so p and dialog, captured by
        // reference, are still alive when it runs.
        post([&] {
            EXPECT_EQ(dialog.getPosition(), (WidgetPoint{p.x, p.y}));
            EXPECT_EQ(rootWidget->firstChild(), &dialog);
            // The value passed to endModal becomes runModal's result; after the run the dialog is
            // unlinked from the root.
            dialog.endModal(p.x);
        });
        EXPECT_EQ(dialog.runModal(rootWidget, p.width, p.height), p.x);
        EXPECT_EQ(dialog.parent(), nullptr);
    }

    Probe& menu = make("menu");
    Probe& dialog = make("dialog");
    menu.create(rootWidget, 0, 0, 100, 400, 1);
    post([&] {
        calls.clear();
        // 10,10 lies over menu and outside the dialog, so the modal run blocks it and no probe is
        // called.
        route(platform::kMsgLeftButtonDown, 0, at(10, 10));
        EXPECT_TRUE(calls.empty()) << calls.front();
        // The dialog is centred at 150,100, so the press at 300,200 reaches it as 150,100.
        route(platform::kMsgLeftButtonDown, 0, at(300, 200));
        EXPECT_EQ(calls, std::vector<std::string>{"dialog.leftDown 150,100"});
        dialog.endModal(1);
    });
    EXPECT_EQ(dialog.runModal(rootWidget, 300, 200), 1);
}

TEST_F(ModalTest, AQuitDuringTheRunEndsItAndIsLeftForTheOuterLoop) {
    Probe& dialog = make("dialog");
    post([] { platform::postQuitMessage(0); });
    calls.clear();
    // The quit ends the run with 0. The dialog is destroyed, and the quit is left in the queue for
    // the outer loop.
    EXPECT_EQ(dialog.runModal(rootWidget, 300, 200), 0);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"dialog.create", "dialog.size 300x200", "dialog.destroy"}));
    EXPECT_EQ(dialog.parent(), nullptr);
    EXPECT_TRUE(quitWaiting());
}

TEST_F(ModalTest, ATreeTornDownDuringTheRunIsNotTouchedAgain) {
    Probe& menu = make("menu");
    Probe& dialog = make("dialog");
    menu.create(rootWidget, 0, 0, 100, 400, 1);
    // What closing the window does: the client's destroy, then the quit.
    post([] {
        // Routing kMsgDestroy tears down the tree during the run; the dialog goes before menu
        // because it is in front.
        route(platform::kMsgDestroy);
        platform::postQuitMessage(0);
    });
    calls.clear();
    EXPECT_EQ(dialog.runModal(rootWidget, 300, 200), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"dialog.create", "dialog.size 300x200",
                                               "dialog.destroy", "menu.destroy"}));
    EXPECT_TRUE(quitWaiting());

    // Anything routed late finds no tree.
    calls.clear();
    // After the teardown, ticks, drawing and presses are not taken and reach no probe.
    EXPECT_EQ(route(UM_TICK, 33), 0);
    EXPECT_EQ(route(UM_DRAW), 0);
    EXPECT_EQ(route(platform::kMsgLeftButtonDown, 0, at(10, 10)), 0);
    EXPECT_TRUE(calls.empty());
}

} // namespace
