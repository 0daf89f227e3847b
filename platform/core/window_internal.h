// The inside of platform::Window, shared by the window, queue, paint and dialog code.
#pragma once

#include "platform/core/backend.h"
#include "platform/window.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Window {
    std::string className;
    WindowProc proc = nullptr;
    Icon* icon = nullptr;
    std::optional<ColourRef> background;

    std::string title;
    std::uint32_t style = 0;
    int id = 0;
    Window* parent = nullptr;
    Window* owner = nullptr;       // top-level windows kept above another (dialogs)
    std::vector<Window*> children; // front-most first
    Rect rect;                     // in the parent's client area, or on the screen
    void* data = nullptr;
    bool destroying = false;

    Rect invalid; // client coordinates; empty when nothing to repaint
    bool eraseNeeded = false;

    backend::NativeWindow* native = nullptr; // top-level windows only
    Window* focus = nullptr;                 // top-level windows: the keyboard's descendant
    std::optional<Region> region;
};

namespace core {

// createWindow, with an owner for top-level windows that stay above another (dialogs).
Window* createOwnedWindow(const char* className, const char* title, std::uint32_t style,
                          const Rect& rect, Window* parent, Window* owner, int id,
                          void* createParam);
bool isTopLevel(const Window* window);
Window* topLevelOf(Window* window);
// The window's client origin relative to its top-level window.
Point offsetInTopLevel(const Window* window);
// The part of the top-level surface where the window is visible through its ancestors.
Rect visibleRectInTopLevel(const Window* window);
bool isShownOnScreen(const Window* window);
// Every live top-level window, oldest first.
const std::vector<Window*>& topLevelWindows();
// The deepest visible, enabled window under a point of a top-level window.
Window* childAtPoint(Window* topLevel, Point point);
// Marks the window and all its descendants as wholly in need of repainting.
void invalidateTree(Window* window);
// The first window in need of repainting, parents before children, or nullptr.
Window* findWindowToPaint();
// Drops every queued message for a window that is being destroyed.
void forgetQueuedMessages(const Window* window);
void forgetCapture(const Window* window);
void forgetFocus(const Window* window);
// Records a top-level window's focus; the application's activation follows from all of them.
void noteFocus(Window* window, bool focused);

} // namespace core
} // namespace platform
