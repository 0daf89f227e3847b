// Windows and the message queue: top-level and child windows with window procedures, posted
// and sent messages, painting, pointer capture, activation, caption dragging, window shapes,
// dialogs from templates and message boxes.
//
// Everything here runs on the one thread that calls it. Top-level windows are the operating
// system's; child windows, the queue, capture and painting live in this layer, so the headless
// backend runs exactly the code that the real program runs.
#pragma once

#include "platform/region.h"
#include "platform/types.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

struct Window;
struct Dc;
struct Icon;
struct Brush;

using WindowProc = LResult (*)(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

// Message numbers. The values are the ones the game's own tables use.
enum : std::uint32_t {
    kMsgNull = 0,
    kMsgCreate = 1,
    kMsgDestroy = 2,
    kMsgSetFocus = 7,  // wParam: the window that lost the focus, or nullptr
    kMsgKillFocus = 8, // wParam: the window that takes the focus, or nullptr
    kMsgPaint = 15,
    kMsgClose = 16,
    kMsgQuit = 18,
    kMsgEraseBackground = 20,
    kMsgActivateApp = 28,
    kMsgHitTest = 0x84,
    kMsgKeyDown = 0x100, // wParam: the Key; lParam: kKeyShift, kKeyControl for the held ones
    kMsgChar = 0x102,    // wParam: the Unicode code point typed
    kMsgInitDialog = 0x110,
    kMsgCommand = 0x111,
    kMsgCtlColorDialog = 0x136,
    kMsgCtlColorStatic = 0x138,
    kMsgMouseMove = 0x200,
    kMsgLeftButtonDown = 0x201,
    kMsgLeftButtonUp = 0x202,
    kMsgLeftButtonDoubleClick = 0x203,
    kMsgRightButtonDown = 0x204,
    kMsgRightButtonUp = 0x205,
    kMsgMultimediaNotify = 953,
    kMsgUser = 1024,
    // Static controls: wParam is the Icon* to show; returns the previous one.
    kMsgStaticSetIcon = 0x170,
    // Edit controls: selects the whole text, which what is typed next replaces.
    kMsgEditSelectAll = 0xB1,
    // List controls. Rows are numbered from 0; -1 is no row.
    kMsgListAddRow = 0x180,       // lParam: const char*; returns the new row's number
    kMsgListClear = 0x184,        // removes every row
    kMsgListSetSelection = 0x186, // wParam: the row; no notification follows
    kMsgListGetSelection = 0x188, // returns the selected row
    kMsgListGetRow = 0x189,       // wParam: the row; lParam: a std::string* for its text
    kMsgListGetCount = 0x18B,     // returns the number of rows
};

// Keys of kMsgKeyDown.
enum : WParam {
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
    kKeyDelete = 46,
    // Letters come as their capitals' codes, 'A' to 'Z'.
    kKeyF1 = 112,
    kKeyF2 = 113,
};
enum : LParam { kKeyShift = 1, kKeyControl = 2 };

// Controls tell their dialog of a change with kMsgCommand: wParam's low word the control's id,
// its high word one of these; lParam the control.
enum : int { kNotifyClicked = 0, kNotifyListSelectionChanged = 1, kNotifyEditChanged = 0x300 };
constexpr WParam makeWParam(int low, int high) {
    return WParam(std::uint16_t(low)) | WParam(std::uint16_t(high)) << 16;
}

// The ids a dialog's Return and Escape send.
enum : int { kIdOk = 1, kIdCancel = 2 };

// wParam bits of mouse messages.
enum : WParam { kMouseLeftDown = 0x1, kMouseRightDown = 0x2 };

// Results of kMsgHitTest.
enum : LResult { kHitNowhere = 0, kHitClient = 1, kHitCaption = 2 };

// Window styles.
enum : std::uint32_t {
    kStylePopup = 0x80000000u,
    kStyleChild = 0x40000000u,
    kStyleMinimized = 0x20000000u,
    kStyleVisible = 0x10000000u,
    kStyleDisabled = 0x08000000u,
    kStyleSysMenu = 0x00080000u,
    kStyleMinimizeBox = 0x00020000u,
};

// Commands of showWindow.
enum : int { kShowHide = 0, kShowNormal = 1, kShowMinimize = 6, kShow = 5 };

// How a class erases a window's background on kMsgEraseBackground; nullopt: it does not.
struct WindowClass {
    const char* name = nullptr;
    WindowProc proc = nullptr;
    Icon* icon = nullptr;
    std::optional<ColourRef> background;
};

// What kMsgCreate's lParam points to.
struct CreateParams {
    void* createParam;
    Window* parent;
    int id;
    std::uint32_t style;
    Rect rect; // in the parent's client coordinates, or on the screen for top-level windows
    const char* title;
    const char* className;
};

struct Message {
    Window* window = nullptr;
    std::uint32_t message = kMsgNull;
    WParam wParam = 0;
    LParam lParam = 0;
};

struct PaintInfo {
    Dc* dc = nullptr;
    Rect paint; // the area to repaint, in client coordinates
    bool erase = false;
};

// Classes. A second registration of a name replaces nothing and returns false.
bool registerClass(const WindowClass& windowClass);

// Creates a window. A top-level window (no parent) becomes an operating-system window at
// rect on the screen; a child is placed at rect in its parent's client area. Sends
// kMsgCreate with a CreateParams*; a result of -1 destroys the window and returns nullptr.
Window* createWindow(const char* className, const char* title, std::uint32_t style,
                     const Rect& rect, Window* parent, int id, void* createParam);
// Sends kMsgDestroy to the window, then to its children, and frees them. Capture held by any
// of them is released.
bool destroyWindow(Window* window);
bool isWindow(const Window* window);

LResult defWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
LResult sendMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
bool postMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
void postQuitMessage(int exitCode);

// peekMessage fills message with the next waiting one (removing it when remove is true) and
// returns whether there was one. getMessage blocks until a message arrives and returns false
// for the quit message. Order: posted messages, the quit message, input, then paint messages,
// which are made on demand for windows with an invalid area.
bool peekMessage(Message& message, bool remove);
bool getMessage(Message& message);
void translateMessage(const Message& message);
LResult dispatchMessage(const Message& message);
// Blocks until a message is waiting.
void waitMessage();
// Blocks until a message is waiting or timeoutMs have passed; returns whether one is waiting.
// The program sleeps in the system meanwhile, waking for input as it arrives.
bool waitMessageTimeout(std::uint32_t timeoutMs);

void showWindow(Window* window, int command);
bool isMinimized(const Window* window);
// Sends kMsgPaint at once if the window has an invalid area.
void updateWindow(Window* window);
// rect in client coordinates; nullptr for the whole client area.
void invalidateRect(Window* window, const Rect* rect, bool erase);
Dc* beginPaint(Window* window, PaintInfo& info);
void endPaint(Window* window, const PaintInfo& info);
// A device context drawing into the window's client area; what is drawn reaches the screen
// when the context is released.
Dc* getDc(Window* window);
void releaseDc(Window* window, Dc* dc);

// Pointer capture: every mouse message goes to the holder, in its client coordinates.
Window* setCapture(Window* window);
void releaseCapture();
Window* getCapture();

Rect getClientRect(const Window* window);                        // (0, 0, width, height)
Rect getWindowRect(const Window* window);                        // on the screen
void moveWindow(Window* window, const Rect& rect, bool repaint); // like createWindow's rect
Point clientToScreen(const Window* window, Point point);
Point screenToClient(const Window* window, Point point);
Window* windowFromPoint(Point screenPoint);

void setWindowText(Window* window, const char* text);
// Copies at most size - 1 characters and a terminating zero; returns the length copied.
int getWindowText(const Window* window, char* buffer, int size);

Window* getParent(const Window* window);
int getWindowId(const Window* window);
Window* getDialogItem(const Window* dialog, int id);
void setWindowData(Window* window, void* data);
void* getWindowData(const Window* window);
void enableWindow(Window* window, bool enable);
bool isWindowEnabled(const Window* window);
// Whether the window and every window it lies in are shown.
bool isWindowVisible(const Window* window);

// The keyboard focus: keys and typed text go to the focus of the top-level window they reach,
// or to that window itself when it has none. setFocus sends kMsgKillFocus to the window losing
// it and kMsgSetFocus to the one taking it, and returns the previous one. getFocus answers for
// the active top-level window.
Window* setFocus(Window* window);
Window* getFocus();

// Shapes a top-level window: pixels outside the region are not part of it, and neither see
// nor take input. nullopt makes it rectangular again. The region is in window coordinates.
bool setWindowRegion(Window* window, std::optional<Region> region, bool redraw);
const Region* getWindowRegion(const Window* window);

// Dialogs. A template is a DIALOG resource of the program (see platform/core/dialog.cpp for
// its format). The dialog procedure answers nonzero for messages it handled; for
// kMsgCtlColorDialog and kMsgCtlColorStatic (wParam the Dc*, lParam the control) it returns
// the Brush* to paint the background with. A nonzero answer to kMsgInitDialog gives the focus
// to the first control that takes it.
using DialogProc = LResult (*)(Window* dialog, std::uint32_t message, WParam wParam, LParam lParam);
Window* createDialog(int templateId, Window* owner, DialogProc proc, LParam param);
// The same from a template's text.
Window* createDialogFromText(std::string_view templateText, Window* owner, DialogProc proc,
                             LParam param);
// Handles a message for a dialog or its controls: Tab and Shift+Tab move the focus between the
// controls that take it, Return presses the focused push button or else the one with kIdOk,
// Escape sends kIdCancel; anything else for the dialog's windows is dispatched. False when the
// message is for another window, which the caller then dispatches itself.
bool isDialogMessage(Window* dialog, const Message& message);

// Message boxes. The text also goes to standard error. Blocks until dismissed.
enum : std::uint32_t {
    kBoxOk = 0x0,
    kBoxIconError = 0x10,
    kBoxIconWarning = 0x30,
    kBoxIconInfo = 0x40
};
int messageBox(Window* owner, const char* text, const char* caption, std::uint32_t flags);

} // namespace platform
