// What the widget tests share: a bare root for the router to grow the tree from, messages
// handed to the router as the client window would, and a main-loop pass for modal runs.
#pragma once

#include "platform/platform.h"
#include "ui/router.h"
#include "ui/widget.h"

// A root that draws nothing of its own, so the tests need no title, board or art beyond the
// router's own.
inline Widget& rootScreen() {
    static Widget screen;
    return screen;
}

inline platform::LParam at(int x, int y) {
    return platform::makeLParam(x, y);
}

inline int route(std::uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0) {
    int result = 0;
    return routeMessage(nullptr, message, wParam, lParam, &result);
}

// Drops whatever a test left in the queue, a quit included, so the next starts afresh.
inline void emptyQueue() {
    platform::Message message;
    while (platform::peekMessage(message, true)) {
    }
}

// Wakes a loop waiting for a message, as the input that ends a modal run would.
inline void wakeLoop() {
    platform::postMessage(nullptr, platform::kMsgUser, 0, 0);
}

// A pass of the main loop as far as a modal run needs one: the next message, dispatched.
inline bool dispatchNextMessage() {
    platform::Message message;
    if (!platform::getMessage(message)) return false;
    platform::dispatchMessage(message);
    return true;
}
