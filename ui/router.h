// The one entry that connects the client window to the widget tree.
#pragma once

#include "imaging/image.h"
#include "platform/window.h"
#include "ui/widget.h"

#include <cstdint>

// Handed to the router directly, never through the message queue.
constexpr std::uint32_t UM_DRAW = platform::kMsgUser + 100; // draw what is dirty
constexpr std::uint32_t UM_TICK =
    platform::kMsgUser + 101; // one frame period; wParam the game time

enum class MouseEvent { LeftDown = 0, LeftUp = 1, RightDown = 2, RightUp = 3, Move = 4 };

// The root of the tree while it exists; null before the client window's create and after its
// destroy, so nothing routed late reaches a torn-down tree.
extern Widget* rootWidget;
// Shared art, loaded before the root is created and freed after it is destroyed.
extern Image* captionAtlas;
extern Image* skinSheet;

// Message 1 builds the tree (the client window's create), 2 tears it down (its destroy).
// Returns nonzero when the message was handled; result is never written.
int routeMessage(platform::Window* window, std::uint32_t message, platform::WParam wParam,
                 platform::LParam lParam, int* result);

// The object the tree grows from, chosen by the shell before the client window is created; it
// must outlive the tree.
void setRootScreen(Widget& screen);

void createRoot();
// Tears down the tree and frees the shared art; what the screen drew with (the board, the image
// library) belongs to the shell, which releases it afterwards.
void destroyRoot();
// lParam packs the client position: x in the low 16 bits, y in the high 16, each signed.
void routeMouse(MouseEvent code, platform::LParam lParam);
// Offers the event to w's subtree (or to w alone when captured); true when someone handled it.
bool dispatchMouse(Widget& w, MouseEvent code, WidgetPoint point, bool captured);
// Back to front, parents under their children; hidden subtrees are skipped.
void paintTree(Widget& w);
// Every widget, hidden ones too, children before their parent.
void tickTree(Widget& w, std::int32_t gameTimeMs);
