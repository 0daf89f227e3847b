// Routing between the client window and the widget tree: building and tearing down the tree,
// pointer events with hit testing, capture and modal blocking, painting and ticking.
#include "ui/router.h"

#include "app/shell_values.h"
#include "compositor/dirty_grid.h"

Widget* rootWidget = nullptr;
Image* captionAtlas = nullptr;
Image* skinSheet = nullptr;

namespace {

constexpr std::int32_t kSkinSheetResource = 106;
constexpr std::int32_t kCaptionAtlasResource = 107;

Widget* rootScreen = nullptr;

bool mouseCode(std::uint32_t message, MouseEvent& code) {
    switch (message) {
    case platform::kMsgMouseMove:
        code = MouseEvent::Move;
        return true;
    case platform::kMsgLeftButtonDown:
        code = MouseEvent::LeftDown;
        return true;
    case platform::kMsgLeftButtonUp:
        code = MouseEvent::LeftUp;
        return true;
    case platform::kMsgRightButtonDown:
        code = MouseEvent::RightDown;
        return true;
    case platform::kMsgRightButtonUp:
        code = MouseEvent::RightUp;
        return true;
    default:
        return false;
    }
}

bool callHandler(Widget& w, MouseEvent code, int x, int y) {
    switch (code) {
    case MouseEvent::LeftDown:
        return w.onLeftDown(x, y);
    case MouseEvent::LeftUp:
        return w.onLeftUp(x, y);
    case MouseEvent::RightDown:
        return w.onRightDown(x, y);
    case MouseEvent::RightUp:
        return w.onRightUp(x, y);
    case MouseEvent::Move:
        return w.onMouseMove(x, y);
    }
    return false;
}

platform::Rect clientArea() {
    return {0, 0, screenLayout.clientWidth, screenLayout.clientHeight};
}

} // namespace

int routeMessage(platform::Window*, std::uint32_t message, platform::WParam wParam,
                 platform::LParam lParam, int*) {
    if (message == platform::kMsgCreate) {
        createRoot();
        return 1;
    }
    if (message == platform::kMsgDestroy) {
        destroyRoot();
        return 1;
    }
    if (!rootWidget) return 0;
    MouseEvent code;
    if (mouseCode(message, code)) {
        routeMouse(code, lParam);
        return 1;
    }
    if (message == UM_DRAW) {
        paintTree(*rootWidget);
        return 1;
    }
    if (message == UM_TICK) {
        tickTree(*rootWidget, std::int32_t(wParam));
        return 1;
    }
    return 0;
}

void setRootScreen(Widget& screen) {
    rootScreen = &screen;
}

void createRoot() {
    // The screen's onCreate builds its panels and buttons, which draw with both images.
    captionAtlas = loadImgResource(kCaptionAtlasResource, "RT_RCDATA");
    skinSheet = loadImgResource(kSkinSheetResource, "RT_RCDATA");
    // The root from the start of its creation: a teardown during it (the program ending on a
    // bad title) still reaches what it has made so far.
    rootWidget = rootScreen;
    rootScreen->create(nullptr, 0, 0, screenLayout.clientWidth, screenLayout.clientHeight, 0);
}

void destroyRoot() {
    if (rootWidget) rootWidget->destroy();
    rootWidget = nullptr;
    freeImage(captionAtlas);
    freeImage(skinSheet);
    captionAtlas = skinSheet = nullptr;
}

void routeMouse(MouseEvent code, platform::LParam lParam) {
    // Signed: while a panel is dragged the window holds the pointer, which may then be left of
    // or above the client.
    const WidgetPoint point{platform::lowWord(lParam), platform::highWord(lParam)};
    if (captureWidget)
        dispatchMouse(*captureWidget, code, point, true);
    else
        dispatchMouse(*rootWidget, code, point, false);
}

bool dispatchMouse(Widget& w, MouseEvent code, WidgetPoint point, bool captured) {
    if (!w.isShown()) return false;
    const WidgetPoint at = w.absolutePosition();
    if (!captured) {
        const WidgetSize size = w.getSize();
        const platform::Rect area{at.x, at.y, at.x + size.width, at.y + size.height};
        // A modal widget claims every event outside itself, so nothing behind it sees one.
        if (!area.contains(point.x, point.y)) return w.isModalRunning();
        // A child that ignores a press has still been raised to the front, so its own
        // sibling link now leads back to the children already asked.
        Widget* next = nullptr;
        for (Widget* child = w.firstChild(); child; child = next) {
            next = child->nextSibling();
            if (dispatchMouse(*child, code, point, false)) return true;
        }
    }
    if (code != MouseEvent::Move) w.raise();
    return callHandler(w, code, point.x - at.x, point.y - at.y);
}

void paintTree(Widget& w) {
    if (!w.isShown()) return;
    const WidgetPoint at = w.absolutePosition();
    beginDraw(at.x, at.y, clientArea());
    w.onPaint();
    for (Widget* child = w.lastChild(); child; child = child->prevSibling())
        paintTree(*child);
}

void tickTree(Widget& w, std::int32_t gameTimeMs) {
    for (Widget* child = w.firstChild(); child; child = child->nextSibling())
        tickTree(*child, gameTimeMs);
    w.onTick(gameTimeMs);
}
