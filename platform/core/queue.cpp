// The message queue: posted messages, the quit message, input from the backend turned into
// mouse messages for the window under the pointer (or the capture holder) and key messages for
// the keyboard focus, caption dragging, application activation, and paint messages made on
// demand.
#include "platform/core/window_internal.h"

#include "platform/core/audio_internal.h"
#include "platform/core/dc.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <string>

namespace platform {
namespace {

struct QueueState {
    std::deque<Message> posted;
    std::deque<Message> input;
    bool quitPosted = false;
    int quitCode = 0;
    Window* capture = nullptr;
    std::vector<Window*> focused; // top-level windows holding the keyboard focus
    bool appActive = false;
    int buttonsDown = 0;        // 1 left, 2 right
    bool eventsArrived = false; // since the last wait: input handled without a message to show

    // A caption drag in progress: the window moves with the pointer.
    Window* dragging = nullptr;
    Point dragPointerStart;
    Point dragWindowStart;
};

QueueState& state() {
    static QueueState queue;
    return queue;
}

WParam buttonFlags(int buttonsDown) {
    WParam flags = 0;
    if (buttonsDown & 1) flags |= kMouseLeftDown;
    if (buttonsDown & 2) flags |= kMouseRightDown;
    return flags;
}

// The drag starts where the press was, not where the pointer is when the press is read: on a
// busy machine the pointer may have gone on, and the window would fall behind it.
void beginCaptionDrag(Window* top, Point pressedAt) {
    QueueState& q = state();
    q.dragging = top;
    q.dragPointerStart = clientToScreen(top, pressedAt);
    q.dragWindowStart = backend::windowPosition(top->native);
    backend::captureMouse(top->native, true);
}

void followCaptionDrag(bool finished) {
    QueueState& q = state();
    const Point pointer = backend::globalMousePosition();
    const Point corner{q.dragWindowStart.x + pointer.x - q.dragPointerStart.x,
                       q.dragWindowStart.y + pointer.y - q.dragPointerStart.y};
    const Rect size = getClientRect(q.dragging);
    moveWindow(q.dragging, {corner.x, corner.y, corner.x + size.right, corner.y + size.bottom},
               false);
    if (finished) {
        backend::captureMouse(q.dragging->native, false);
        q.dragging = nullptr;
    }
}

std::uint32_t mouseMessage(const backend::Event& event) {
    if (event.type == backend::EventType::MouseMove) return kMsgMouseMove;
    const bool down = event.type == backend::EventType::ButtonDown;
    if (event.button == 2) return down ? kMsgRightButtonDown : kMsgRightButtonUp;
    return down ? kMsgLeftButtonDown : kMsgLeftButtonUp;
}

// Turns a pointer event on a top-level window into a mouse message for the window that should
// get it, or into a step of a caption drag.
void queueMouse(const backend::Event& event) {
    QueueState& q = state();
    if (event.type == backend::EventType::ButtonDown) q.buttonsDown |= event.button;
    if (event.type == backend::EventType::ButtonUp) q.buttonsDown &= ~event.button;

    if (q.dragging) {
        followCaptionDrag(event.type == backend::EventType::ButtonUp && event.button == 1);
        return;
    }
    Window* top = event.window;
    if (!isWindow(top)) return;
    if ((top->style & kStyleDisabled) && !q.capture) return; // its modal dialog has the input
    if (top->region && !q.capture && !top->region->contains(event.position.x, event.position.y))
        return; // outside the window's shape: not ours
    Window* target = q.capture;
    if (!target) {
        if (!getClientRect(top).contains(event.position.x, event.position.y)) return;
        target = core::childAtPoint(top, event.position);
        const Point screen = clientToScreen(top, event.position);
        const LResult hit = sendMessage(target, kMsgHitTest, 0, makeLParam(screen.x, screen.y));
        if (hit == kHitCaption) {
            if (event.type == backend::EventType::ButtonDown && event.button == 1)
                beginCaptionDrag(top, event.position);
            return;
        }
        if (hit != kHitClient) return;
    }
    const Point offset = core::offsetInTopLevel(target);
    q.input.push_back({target, mouseMessage(event), buttonFlags(q.buttonsDown),
                       makeLParam(event.position.x - offset.x, event.position.y - offset.y)});
}

// The window keys go to: the focus of the top-level window that has the keyboard, or that
// window itself; nothing while it is disabled.
Window* keyboardTarget(Window* top) {
    if (!isWindow(top) || (top->style & kStyleDisabled)) return nullptr;
    return isWindow(top->focus) ? top->focus : top;
}

// The code point starting at text[at], advancing at past it; nullopt for a malformed sequence,
// which is skipped byte by byte.
std::optional<std::uint32_t> decodeUtf8(const std::string& text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    const int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
    if (extra < 0 || at + extra > text.size()) return std::nullopt;
    std::uint32_t code = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        code = code << 6 | (next & 0x3F);
    }
    at += extra;
    return code;
}

void queueKeys(const backend::Event& event) {
    Window* target = keyboardTarget(event.window);
    if (!target) return;
    if (event.type == backend::EventType::KeyDown) {
        const LParam held =
            (event.shift ? kKeyShift : LParam(0)) | (event.control ? kKeyControl : LParam(0));
        state().input.push_back({target, kMsgKeyDown, event.key, held});
        return;
    }
    for (std::size_t at = 0; at < event.text.size();)
        if (const std::optional<std::uint32_t> code = decodeUtf8(event.text, at))
            state().input.push_back({target, kMsgChar, *code, 0});
}

void handleEvent(const backend::Event& event) {
    switch (event.type) {
    case backend::EventType::MouseMove:
    case backend::EventType::ButtonDown:
    case backend::EventType::ButtonUp:
        queueMouse(event);
        break;
    case backend::EventType::FocusGained:
        core::noteFocus(event.window, true);
        break;
    case backend::EventType::FocusLost:
        core::noteFocus(event.window, false);
        break;
    case backend::EventType::CloseRequested:
        if (isWindow(event.window)) postMessage(event.window, kMsgClose, 0, 0);
        break;
    case backend::EventType::Exposed:
        if (isWindow(event.window)) core::invalidateTree(event.window);
        break;
    case backend::EventType::Minimized:
        if (isWindow(event.window)) event.window->style |= kStyleMinimized;
        break;
    case backend::EventType::Restored:
        if (isWindow(event.window)) {
            event.window->style &= ~kStyleMinimized;
            core::invalidateTree(event.window);
        }
        break;
    case backend::EventType::MusicFinished:
        core::noteMusicFinished(event.musicPlay);
        break;
    case backend::EventType::KeyDown:
    case backend::EventType::TextTyped:
        queueKeys(event);
        break;
    }
}

// Focus moving from one of the program's windows to another arrives as a loss and a gain:
// the application's activation is judged only after the whole batch.
void settleActivation() {
    QueueState& q = state();
    const bool active = !q.focused.empty();
    if (active == q.appActive) return;
    q.appActive = active;
    for (Window* top : std::vector<Window*>(core::topLevelWindows()))
        if (isWindow(top)) sendMessage(top, kMsgActivateApp, active ? 1 : 0, 0);
}

// Returns whether any event came in.
bool pumpEvents() {
    backend::Event event;
    bool any = false;
    while (backend::pollEvent(event)) {
        handleEvent(event);
        any = true;
    }
    settleActivation();
    return any;
}

// The next message in queue order, or nothing; quit comes as kMsgQuit with a null window.
bool nextMessage(Message& message, bool remove) {
    QueueState& q = state();
    q.eventsArrived = pumpEvents() || q.eventsArrived;
    if (!q.posted.empty()) {
        message = q.posted.front();
        if (remove) q.posted.pop_front();
        return true;
    }
    if (q.quitPosted) {
        message = {nullptr, kMsgQuit, WParam(q.quitCode), 0};
        if (remove) q.quitPosted = false;
        return true;
    }
    if (!q.input.empty()) {
        message = q.input.front();
        if (remove) q.input.pop_front();
        return true;
    }
    if (Window* window = core::findWindowToPaint()) {
        message = {window, kMsgPaint, 0, 0};
        return true;
    }
    return false;
}

} // namespace

namespace core {

void forgetQueuedMessages(const Window* window) {
    QueueState& q = state();
    for (auto* queue : {&q.posted, &q.input})
        std::erase_if(*queue, [window](const Message& m) { return m.window == window; });
    if (q.dragging == window) q.dragging = nullptr;
}

void forgetCapture(const Window* window) {
    if (state().capture == window) releaseCapture();
}

// The backend says nothing of a window that is gone, not even that it lost the focus; once every
// window is going, the program is no longer the active application, though no window is left to
// be told.
void forgetFocus(const Window* window) {
    QueueState& q = state();
    Window* top = topLevelOf(const_cast<Window*>(window));
    if (top->focus == window) top->focus = nullptr;
    std::erase(q.focused, window);
    const std::vector<Window*>& tops = topLevelWindows();
    if (std::all_of(tops.begin(), tops.end(), [](const Window* top) { return top->destroying; }))
        q.appActive = false;
}

void noteFocus(Window* window, bool focused) {
    QueueState& q = state();
    std::erase(q.focused, window);
    if (focused && isWindow(window)) q.focused.push_back(window);
}

} // namespace core

LResult sendMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (!isWindow(window)) return 0;
    return window->proc(window, message, wParam, lParam);
}

bool postMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (window && !isWindow(window)) return false;
    state().posted.push_back({window, message, wParam, lParam});
    return true;
}

void postQuitMessage(int exitCode) {
    state().quitPosted = true;
    state().quitCode = exitCode;
}

bool peekMessage(Message& message, bool remove) {
    return nextMessage(message, remove);
}

bool getMessage(Message& message) {
    while (!nextMessage(message, true))
        backend::waitEvent();
    return message.message != kMsgQuit;
}

void translateMessage(const Message&) {
    // The backends deliver typed text as it was composed, so there are no characters to make.
}

LResult dispatchMessage(const Message& message) {
    if (!isWindow(message.window)) return 0;
    if (message.message == kMsgPaint && message.window->invalid.empty()) return 0;
    return sendMessage(message.window, message.message, message.wParam, message.lParam);
}

// Returns when a message is waiting, or when input arrived that was handled on arrival (such
// as activation), so that the caller can look at its state again.
void waitMessage() {
    Message message;
    state().eventsArrived = false;
    while (!nextMessage(message, false) && !state().eventsArrived)
        backend::waitEvent();
    state().eventsArrived = false;
}

bool waitMessageTimeout(std::uint32_t timeoutMs) {
    Message message;
    QueueState& q = state();
    q.eventsArrived = false;
    const std::uint32_t start = backend::clockMs();
    bool arrived = false;
    while (!(arrived = nextMessage(message, false) || q.eventsArrived)) {
        const std::uint32_t waited = backend::clockMs() - start;
        if (waited >= timeoutMs) break;
        backend::waitEvent(timeoutMs - waited);
    }
    q.eventsArrived = false;
    return arrived;
}

Window* setCapture(Window* window) {
    QueueState& q = state();
    Window* previous = q.capture;
    if (!isWindow(window)) return previous;
    q.capture = window;
    backend::captureMouse(core::topLevelOf(window)->native, true);
    return previous;
}

void releaseCapture() {
    QueueState& q = state();
    if (!q.capture) return;
    if (isWindow(q.capture)) backend::captureMouse(core::topLevelOf(q.capture)->native, false);
    q.capture = nullptr;
}

Window* getCapture() {
    return state().capture;
}

Window* setFocus(Window* window) {
    if (!isWindow(window)) return nullptr;
    Window* top = core::topLevelOf(window);
    Window* previous = isWindow(top->focus) ? top->focus : nullptr;
    if (previous == window) return previous;
    top->focus = window;
    if (previous) sendMessage(previous, kMsgKillFocus, reinterpret_cast<WParam>(window), 0);
    // The losing window may have moved the focus on, or destroyed the new one.
    if (top->focus == window)
        sendMessage(window, kMsgSetFocus, reinterpret_cast<WParam>(previous), 0);
    return previous;
}

Window* getFocus() {
    const QueueState& q = state();
    if (q.focused.empty()) return nullptr;
    Window* top = q.focused.back();
    return isWindow(top->focus) ? top->focus : nullptr;
}

} // namespace platform
