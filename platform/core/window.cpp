// Windows: classes, the tree of top-level and child windows, geometry, text, painting and
// window shapes.
#include "platform/core/window_internal.h"

#include "platform/core/dc.h"
#include "platform/core/icon.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

namespace platform {
namespace {

// Registered classes by name. std::less<> lets find take the class name as a const char* without
// building a std::string. Because emplace keeps the first entry, a second registration under the
// same name fails.
std::map<std::string, WindowClass, std::less<>>& classes() {
    static std::map<std::string, WindowClass, std::less<>> registered;
    return registered;
}

// Top-level windows in creation order. windowFromPoint walks this list from the back, so the
// newest window that contains the point wins.
std::vector<Window*>& liveTopLevel() {
    static std::vector<Window*> windows;
    return windows;
}

// Every live window, top-level and child. isWindow searches this list, so the public calls reject
// a window once unlinkAndFree has removed it.
std::vector<Window*>& liveWindows() {
    static std::vector<Window*> windows;
    return windows;
}

// The top-level rectangle of the window's client area through all its ancestors.
Rect clientInTopLevel(const Window* window) {
    // Example: a child at (10,20), 30 by 40, inside a child at (5,5) of a top-level window has
    // offset (15,25) and gives {15,25,45,65}.
    const Point offset = core::offsetInTopLevel(window);
    return {offset.x, offset.y, offset.x + window->rect.width(), offset.y + window->rect.height()};
}

void eraseBackground(Window* window, Dc* dc) {
    // A class without a background erases nothing, yet defWindowProc still reports the erase as
    // done.
    if (!window->background) return;
    Brush* brush = createSolidBrush(*window->background);
    fillRect(dc, getClientRect(window), brush);
    deleteBrush(brush);
}

// The context draws on the top-level window's surface, with its origin at this window's client
// corner. Its bounds are what stays visible through the ancestors. updateClip runs only after
// origin and bounds are set, and the caller frees the context through releaseDc or endPaint.
Dc* makeWindowDc(Window* window) {
    Window* top = core::topLevelOf(window);
    auto dc = new Dc;
    dc->window = window;
    dc->surface = backend::windowSurface(top->native);
    dc->origin = core::offsetInTopLevel(window);
    dc->bounds = core::visibleRectInTopLevel(window);
    core::updateClip(*dc);
    return dc;
}

// Sends the destroy message to a window before its children, depth first, and frees nothing.
// Handlers can therefore still reach the rest of the tree, and unlinkAndFree frees it all
// afterwards. The capture, focus and queued messages are dropped last, so nothing still refers to
// the window.
void destroyTree(Window* window) {
    // Set before the message is sent, so that destroyWindow on this window from inside its own
    // handler returns false instead of starting again.
    window->destroying = true;
    sendMessage(window, kMsgDestroy, 0, 0);
    // A child may destroy a sibling from its destroy message: walk a copy.
    const std::vector<Window*> children = window->children;
    for (Window* child : children)
        if (isWindow(child)) destroyTree(child);
    core::forgetCapture(window);
    core::forgetFocus(window);
    core::forgetQueuedMessages(window);
}

// True when window is top's owner or any parent above that owner. A dialog owned by a button
// inside the main window is therefore found when the main window goes.
bool ownedBy(const Window* top, const Window* window) {
    for (const Window* owner = top->owner; owner; owner = owner->parent)
        if (owner == window) return true;
    return false;
}

// Children are freed first; each one erases itself from its parent's list, which is why the loop
// walks a copy. The window leaves both lists before delete, so isWindow fails for it afterwards.
// Only top-level windows have a native window to destroy.
void unlinkAndFree(Window* window) {
    for (Window* child : std::vector<Window*>(window->children))
        unlinkAndFree(child);
    if (window->parent) std::erase(window->parent->children, window);
    std::erase(liveTopLevel(), window);
    std::erase(liveWindows(), window);
    if (window->native) backend::destroyWindow(window->native);
    delete window;
}

} // namespace

namespace core {

bool isTopLevel(const Window* window) {
    return window->parent == nullptr;
}

Window* topLevelOf(Window* window) {
    while (window->parent)
        window = window->parent;
    return window;
}

// The top-level window's own rect is a screen position, so the loop stops before adding it.
Point offsetInTopLevel(const Window* window) {
    Point offset;
    for (; window->parent; window = window->parent) {
        offset.x += window->rect.left;
        offset.y += window->rect.top;
    }
    return offset;
}

Rect visibleRectInTopLevel(const Window* window) {
    // Clipped by every ancestor's client area in turn, so a child hanging over its parent's edge
    // keeps only the overlap; the result is empty when it lies wholly outside.
    Rect visible = clientInTopLevel(window);
    for (const Window* up = window->parent; up; up = up->parent)
        visible = intersect(visible, clientInTopLevel(up));
    return visible;
}

bool isShownOnScreen(const Window* window) {
    for (; window; window = window->parent)
        if (!(window->style & kStyleVisible) || (window->style & kStyleMinimized)) return false;
    return true;
}

const std::vector<Window*>& topLevelWindows() {
    return liveTopLevel();
}

// Children are front-most first, so the first visible child containing the point is the one in
// front. The point is moved into that child's client coordinates at each level. A disabled child
// stops the descent and its parent is returned, so input meant for a disabled control goes to its
// container.
Window* childAtPoint(Window* window, Point point) {
    for (Window* child : window->children) {
        if (!(child->style & kStyleVisible) || !child->rect.contains(point.x, point.y)) continue;
        if (child->style & kStyleDisabled) return window;
        return childAtPoint(child, {point.x - child->rect.left, point.y - child->rect.top});
    }
    return window;
}

void invalidateTree(Window* window) {
    invalidateRect(window, nullptr, true);
    for (Window* child : window->children)
        invalidateTree(child);
}

namespace {
Window* firstInvalid(Window* window) {
    // A hidden window hides its whole subtree: invalid descendants of it are not found.
    if (!(window->style & kStyleVisible)) return nullptr;
    if (!window->invalid.empty()) return window;
    // Back to front, so that what is in front paints last.
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it)
        if (Window* found = firstInvalid(*it)) return found;
    return nullptr;
}
} // namespace

Window* findWindowToPaint() {
    for (Window* top : liveTopLevel()) {
        // A minimized window keeps its invalid areas until it is restored.
        if (top->style & kStyleMinimized) continue;
        if (Window* found = firstInvalid(top)) return found;
    }
    return nullptr;
}

} // namespace core

bool registerClass(const WindowClass& windowClass) {
    // A missing name or procedure fails, as does a name already registered.
    if (!windowClass.name || !windowClass.proc) return false;
    return classes().emplace(windowClass.name, windowClass).second;
}

Window* createWindow(const char* className, const char* title, std::uint32_t style,
                     const Rect& rect, Window* parent, int id, void* createParam) {
    return core::createOwnedWindow(className, title, style, rect, parent, nullptr, id, createParam);
}

namespace core {

Window* createOwnedWindow(const char* className, const char* title, std::uint32_t style,
                          const Rect& rect, Window* parent, Window* owner, int id,
                          void* createParam) {
    // An unknown class gives nullptr before anything is allocated.
    auto found = classes().find(className ? className : "");
    if (found == classes().end()) return nullptr;
    if ((style & kStyleChild) && !parent) return nullptr;

    auto window = new Window;
    window->className = found->first;
    window->proc = found->second.proc;
    window->icon = found->second.icon;
    window->background = found->second.background;
    window->title = title ? title : "";
    // The create handler sees the window hidden; params still carries the requested style, and
    // showWindow at the end applies kStyleVisible.
    window->style = style & ~kStyleVisible; // shown after the create message, as requested
    window->id = id;
    window->parent = parent;
    window->rect = rect;
    // Listed before any failure path, so that unlinkAndFree and destroyWindow, both of which check
    // isWindow, can find it.
    liveWindows().push_back(window);
    if (parent) {
        // At the front, because children are kept front-most first: the newest child lies on top.
        parent->children.insert(parent->children.begin(), window);
    } else {
        // An owner that is not a live window is dropped, and only top-level windows get one.
        window->owner = isWindow(owner) ? owner : nullptr;
        // An owner may be a child window: the operating system knows only its top-level one.
        window->native =
            backend::createWindow(window, window->title.c_str(), rect,
                                  window->owner ? topLevelOf(window->owner)->native : nullptr);
        // No create message has been sent yet, so the window is freed without a destroy message.
        if (!window->native) {
            unlinkAndFree(window);
            return nullptr;
        }
        if (const Icon* icon = window->icon)
            backend::setWindowIcon(window->native, {icon->width, icon->height, icon->pixels});
        liveTopLevel().push_back(window);
    }

    CreateParams params{
        createParam, parent, id, style, rect, window->title.c_str(), window->className.c_str()};
    // A handler that answers -1 refuses the window: it is destroyed, receiving the destroy
    // message, and the caller gets nullptr.
    if (sendMessage(window, kMsgCreate, 0, reinterpret_cast<LParam>(&params)) == -1) {
        destroyWindow(window);
        return nullptr;
    }
    if (style & kStyleVisible) showWindow(window, kShow);
    return window;
}

} // namespace core

bool destroyWindow(Window* window) {
    // A dead window, or one already being destroyed, is refused, which ends re-entrant calls made
    // from destroy handlers.
    if (!isWindow(window) || window->destroying) return false;
    // Owned windows go first, as their owner's destruction would leave them orphaned; an owner
    // may be a child, going with this window.
    for (Window* top : std::vector<Window*>(liveTopLevel()))
        if (isWindow(top) && ownedBy(top, window)) destroyWindow(top);
    // Hidden before the destroy messages and the freeing.
    if (window->native) backend::showWindow(window->native, false);
    destroyTree(window);
    unlinkAndFree(window);
    return true;
}

bool isWindow(const Window* window) {
    return window &&
           std::find(liveWindows().begin(), liveWindows().end(), window) != liveWindows().end();
}

LResult defWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    // Closing destroys the window unless the procedure handles the close itself.
    case kMsgClose:
        destroyWindow(window);
        return 0;
    case kMsgEraseBackground:
        eraseBackground(window, reinterpret_cast<Dc*>(wParam));
        return 1;
    case kMsgHitTest:
        return kHitClient;
    case kMsgPaint: {
        PaintInfo info;
        // Begin and end take the invalid area even with nothing drawn; without them
        // findWindowToPaint would keep returning this window.
        beginPaint(window, info);
        endPaint(window, info);
        return 0;
    }
    default:
        (void)lParam;
        return 0;
    }
}

void showWindow(Window* window, int command) {
    if (!isWindow(window)) return;
    switch (command) {
    // A child has no native window, so the part of its parent it covered is invalidated.
    // window->rect is already in the parent's client coordinates.
    case kShowHide:
        window->style &= ~kStyleVisible;
        if (window->native)
            backend::showWindow(window->native, false);
        else if (window->parent)
            invalidateRect(window->parent, &window->rect, true);
        return;
    case kShowMinimize:
        // Minimizing leaves the window flagged visible; isShownOnScreen treats it as hidden
        // because of kStyleMinimized.
        window->style |= kStyleVisible | kStyleMinimized;
        if (window->native) backend::minimizeWindow(window->native);
        return;
    default:
        // Any other command shows and restores the window, then invalidates its whole subtree with
        // erase.
        window->style = (window->style | kStyleVisible) & ~kStyleMinimized;
        if (window->native) backend::showWindow(window->native, true);
        core::invalidateTree(window);
        return;
    }
}

bool isMinimized(const Window* window) {
    return isWindow(window) &&
           (core::topLevelOf(const_cast<Window*>(window))->style & kStyleMinimized);
}

void updateWindow(Window* window) {
    if (isWindow(window) && !window->invalid.empty() && core::isShownOnScreen(window))
        sendMessage(window, kMsgPaint, 0, 0);
}

// A null rect means the whole client area, and a given rect is clipped to it: with a 100 by 50
// client, {80,40,120,60} becomes {80,40,100,50}. An empty result changes nothing. The erase
// request stays set until beginPaint.
void invalidateRect(Window* window, const Rect* rect, bool erase) {
    if (!isWindow(window)) return;
    const Rect client = getClientRect(window);
    const Rect area = rect ? intersect(*rect, client) : client;
    if (area.empty()) return;
    window->invalid = core::unite(window->invalid, area);
    window->eraseNeeded = window->eraseNeeded || erase;
}

Dc* beginPaint(Window* window, PaintInfo& info) {
    // For a dead window the caller gets zeroed info and nullptr, which endPaint and releaseDc
    // accept.
    info = {};
    if (!isWindow(window)) return nullptr;
    info.paint = window->invalid;
    info.erase = window->eraseNeeded;
    // Cleared before the erase message is sent, so invalidations made while painting wait for the
    // next paint.
    window->invalid = {};
    window->eraseNeeded = false;
    info.dc = makeWindowDc(window);
    selectClipRegion(info.dc, Region(info.paint));
    if (info.erase) sendMessage(window, kMsgEraseBackground, reinterpret_cast<WParam>(info.dc), 0);
    return info.dc;
}

void endPaint(Window* window, const PaintInfo& info) {
    releaseDc(window, info.dc);
}

Dc* getDc(Window* window) {
    return isWindow(window) ? makeWindowDc(window) : nullptr;
}

// Only the areas drawn on are presented, and only while the window lives; the context is always
// deleted.
void releaseDc(Window* window, Dc* dc) {
    if (!dc) return;
    if (isWindow(window) && !dc->drawn.empty())
        backend::presentWindow(core::topLevelOf(window)->native, dc->drawn);
    deleteDc(dc);
}

Rect getClientRect(const Window* window) {
    if (!isWindow(window)) return {};
    return {0, 0, window->rect.width(), window->rect.height()};
}

Rect getWindowRect(const Window* window) {
    if (!isWindow(window)) return {};
    const Point corner = clientToScreen(window, {0, 0});
    return {corner.x, corner.y, corner.x + window->rect.width(), corner.y + window->rect.height()};
}

void moveWindow(Window* window, const Rect& rect, bool repaint) {
    if (!isWindow(window)) return;
    const Rect before = window->rect;
    window->rect = rect;
    // A top-level window is moved by position alone, without a repaint here; a child repaints its
    // old place and itself only when asked.
    if (window->native) {
        backend::moveWindow(window->native, {rect.left, rect.top});
        return;
    }
    if (repaint && window->parent) {
        invalidateRect(window->parent, &before, true);
        core::invalidateTree(window);
    }
}

Point clientToScreen(const Window* window, Point point) {
    if (!isWindow(window)) return point;
    const Point offset = core::offsetInTopLevel(window);
    const Window* top = core::topLevelOf(const_cast<Window*>(window));
    const Point corner = backend::windowPosition(top->native);
    // Example: offset (15,25) in a top-level window at (100,200) turns (1,1) into (116,226).
    return {point.x + offset.x + corner.x, point.y + offset.y + corner.y};
}

Point screenToClient(const Window* window, Point point) {
    // For a dead window clientToScreen gives (0,0), so the point comes back unchanged.
    const Point zero = clientToScreen(window, {0, 0});
    return {point.x - zero.x, point.y - zero.y};
}

Window* windowFromPoint(Point screenPoint) {
    const auto& tops = liveTopLevel();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* top = *it;
        // Hidden and minimized windows are skipped, as are points outside the client area or
        // outside a window's shape region.
        if (!core::isShownOnScreen(top)) continue;
        const Point local = screenToClient(top, screenPoint);
        if (!getClientRect(top).contains(local.x, local.y)) continue;
        if (top->region && !top->region->contains(local.x, local.y)) continue;
        return core::childAtPoint(top, local);
    }
    return nullptr;
}

void setWindowText(Window* window, const char* text) {
    if (!isWindow(window)) return;
    window->title = text ? text : "";
    // A top-level title goes to the native window; a child repaints itself to show its new text.
    if (window->native)
        backend::setWindowTitle(window->native, window->title.c_str());
    else
        invalidateRect(window, nullptr, true);
}

int getWindowText(const Window* window, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    if (!isWindow(window)) return 0;
    // Copies at most size-1 bytes and always ends the buffer: the title "Hello" with size 4 gives
    // "Hel" and returns 3.
    const std::size_t length = std::min(window->title.size(), std::size_t(size - 1));
    std::memcpy(buffer, window->title.data(), length);
    buffer[length] = '\0';
    return int(length);
}

Window* getParent(const Window* window) {
    if (!isWindow(window)) return nullptr;
    // A top-level window answers with its owner.
    return window->parent ? window->parent : window->owner;
}

int getWindowId(const Window* window) {
    return isWindow(window) ? window->id : 0;
}

Window* getDialogItem(const Window* dialog, int id) {
    if (!isWindow(dialog)) return nullptr;
    // Searches direct children only; with duplicate ids the front-most child wins.
    for (Window* child : dialog->children)
        if (child->id == id) return child;
    return nullptr;
}

void setWindowData(Window* window, void* data) {
    if (isWindow(window)) window->data = data;
}

void* getWindowData(const Window* window) {
    return isWindow(window) ? window->data : nullptr;
}

void enableWindow(Window* window, bool enable) {
    if (!isWindow(window)) return;
    if (enable)
        window->style &= ~kStyleDisabled;
    else
        window->style |= kStyleDisabled;
}

bool isWindowEnabled(const Window* window) {
    return isWindow(window) && !(window->style & kStyleDisabled);
}

bool isWindowVisible(const Window* window) {
    return isWindow(window) && core::isShownOnScreen(window);
}

bool setWindowRegion(Window* window, std::optional<Region> region, bool redraw) {
    // Only top-level windows can be shaped. The region is stored before the backend is asked, so
    // it is kept even when shaping fails; windowFromPoint still tests it against the client
    // coordinates.
    if (!isWindow(window) || !window->native) return false;
    window->region = std::move(region);
    const bool shaped =
        backend::setWindowShape(window->native, window->region ? &*window->region : nullptr);
    if (redraw) core::invalidateTree(window);
    return shaped;
}

const Region* getWindowRegion(const Window* window) {
    // The pointer stays valid until the region is replaced or the window is freed.
    return isWindow(window) && window->region ? &*window->region : nullptr;
}

} // namespace platform
