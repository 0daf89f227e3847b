// The SDL2 backend: real windows on the desktop (X11 preferred, so windows can be shaped and
// placed), the real clock, the display's bounds, SDL's message boxes and SDL_mixer's audio.
#include "platform/core/backend.h"
#include "platform/desktop/run_program.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/window.h"

#include <SDL.h>
#include <SDL_shape.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

namespace platform::backend {

struct NativeWindow {
    Window* window = nullptr;
    SDL_Window* sdl = nullptr;
    SDL_Surface* pixels = nullptr; // our copy of the window's contents, XRGB8888
    Point position;
    bool shaped = false;
    bool owned = false; // made with an owner: a dialog, never the main window
};

namespace {

std::vector<std::unique_ptr<NativeWindow>>& windows() {
    static std::vector<std::unique_ptr<NativeWindow>> all;
    return all;
}

NativeWindow* findNative(Uint32 windowId) {
    for (const auto& native : windows())
        if (SDL_GetWindowID(native->sdl) == windowId) return native.get();
    return nullptr;
}

// The first window without an owner: the one a request to quit closes.
NativeWindow* mainWindow() {
    for (const auto& native : windows())
        if (!native->owned) return native.get();
    return nullptr;
}

// X errors. A window manager puts each managed window in a frame of its own and destroys that
// frame whenever it lets go of the window, as when the window is hidden or destroyed; SDL asks the
// server about a window's parent when it places the window or reads where it went, so a request of
// ours can name a frame that has just gone, and no order of our calls closes that gap for good.
// An error about a window of another client says nothing about the game: it is dropped. Every
// other error, among them one about a window of our own, still goes to Xlib's handler, which
// prints it and ends the game, so our faults stay visible.
//
// SDL wakes a wait from another thread (the mixer's, posting the end of a music) with an event
// sent on a second connection of its own to a window of the first, which the main thread may
// have destroyed by the time the server reads the request. The error is read when SDL closes
// that connection on the way out, after putting back the handler it found at start-up: ours is
// set before SDL starts, so that the error lands here, about another client's window, instead
// of in Xlib's handler, which ended a game that had closed normally with status 1.
XErrorHandler xlibErrorHandler = nullptr;

bool aboutAnotherClientsWindow(Display* display, const XErrorEvent& error) {
    if (error.error_code != BadWindow) return false;
    const xcb_setup_t* setup = xcb_get_setup(XGetXCBConnection(display));
    return (error.resourceid & ~setup->resource_id_mask) != setup->resource_id_base;
}

int onXError(Display* display, XErrorEvent* error) {
    if (aboutAnotherClientsWindow(display, *error)) return 0;
    return xlibErrorHandler(display, error);
}

// The display going away (the server ended, the connection cut) is found by Xlib, which calls
// this handler and would end the process with exit() if it returned. exit() runs the program's
// destructors while the audio thread may still be mixing from what they release, and SDL's own
// clean-up would talk to the display that is gone; so the game says so on one line and ends at
// once, without either.
int onDisplayLost(Display* display) {
    std::fprintf(stderr,
                 "picture-puzzle: the connection to the display %s was lost; the game ends.\n",
                 DisplayString(display));
    std::fflush(stderr);
    std::_Exit(1);
}

// SDL turns SIGTERM and SIGINT into its quit event as it pumps events: a tool the game waits for
// is stopped once one has come, and the event stays queued for the loop that closes the game.
bool quitRequested() {
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

bool initVideo() {
    // Only X11 can shape and place windows; Wayland sessions run it through XWayland.
    if (!std::getenv("SDL_VIDEODRIVER")) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, nullptr);
    }
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void presentAll(NativeWindow* native) {
    const Rect whole{0, 0, native->pixels->w, native->pixels->h};
    presentWindow(native, whole);
}

bool translateWindowEvent(const SDL_WindowEvent& window, Event& event) {
    NativeWindow* native = findNative(window.windowID);
    if (!native) return false;
    event.window = native->window;
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        event.type = EventType::FocusGained;
        return true;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        event.type = EventType::FocusLost;
        return true;
    case SDL_WINDOWEVENT_CLOSE:
        event.type = EventType::CloseRequested;
        return true;
    case SDL_WINDOWEVENT_MINIMIZED:
        event.type = EventType::Minimized;
        return true;
    case SDL_WINDOWEVENT_RESTORED:
        event.type = EventType::Restored;
        return true;
    case SDL_WINDOWEVENT_MOVED:
        native->position = {window.data1, window.data2};
        return false;
    case SDL_WINDOWEVENT_EXPOSED:
        presentAll(native);
        return false;
    default:
        return false;
    }
}

bool translatePointerEvent(const SDL_Event& sdl, Event& event) {
    const bool motion = sdl.type == SDL_MOUSEMOTION;
    NativeWindow* native = findNative(motion ? sdl.motion.windowID : sdl.button.windowID);
    if (!native) return false;
    event.window = native->window;
    if (motion) {
        event.type = EventType::MouseMove;
        event.position = {sdl.motion.x, sdl.motion.y};
        return true;
    }
    if (sdl.button.button != SDL_BUTTON_LEFT && sdl.button.button != SDL_BUTTON_RIGHT) return false;
    // SDL's click count is left unread: the game's windows never asked for double-clicks, so
    // the second of two quick presses is a press like the first.
    event.type = sdl.type == SDL_MOUSEBUTTONDOWN ? EventType::ButtonDown : EventType::ButtonUp;
    event.position = {sdl.button.x, sdl.button.y};
    event.button = sdl.button.button == SDL_BUTTON_LEFT ? 1 : 2;
    return true;
}

// The layer's code of an SDL key, or 0 for a key the layer does not pass on.
WParam layerKey(SDL_Keycode key) {
    switch (key) {
    case SDLK_TAB:
        return kKeyTab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return kKeyReturn;
    case SDLK_ESCAPE:
        return kKeyEscape;
    case SDLK_LEFT:
        return kKeyLeft;
    case SDLK_RIGHT:
        return kKeyRight;
    case SDLK_UP:
        return kKeyUp;
    case SDLK_DOWN:
        return kKeyDown;
    case SDLK_HOME:
        return kKeyHome;
    case SDLK_END:
        return kKeyEnd;
    case SDLK_BACKSPACE:
        return kKeyBackspace;
    case SDLK_DELETE:
        return kKeyDelete;
    case SDLK_SPACE:
        return kKeySpace;
    case SDLK_F1:
        return kKeyF1;
    case SDLK_F2:
        return kKeyF2;
    default:
        return key >= SDLK_a && key <= SDLK_z ? WParam(key - SDLK_a + 'A') : 0;
    }
}

bool translateKeyEvent(const SDL_KeyboardEvent& key, Event& event) {
    NativeWindow* native = findNative(key.windowID);
    const WParam code = layerKey(key.keysym.sym);
    if (!native || code == 0) return false;
    event.type = EventType::KeyDown;
    event.window = native->window;
    event.key = code;
    event.shift = (key.keysym.mod & KMOD_SHIFT) != 0;
    event.control = (key.keysym.mod & KMOD_CTRL) != 0;
    return true;
}

bool translateTextEvent(const SDL_TextInputEvent& text, Event& event) {
    NativeWindow* native = findNative(text.windowID);
    if (!native) return false;
    event.type = EventType::TextTyped;
    event.window = native->window;
    event.text = text.text;
    return true;
}

// The session ending, or SIGTERM or SIGINT (which SDL turns into a quit event): close the game as
// its close button would.
bool closeRequest(Event& event) {
    NativeWindow* native = mainWindow();
    if (!native) return false;
    event.type = EventType::CloseRequested;
    event.window = native->window;
    return true;
}

bool translate(const SDL_Event& sdl, Event& event) {
    if (isMusicFinishedEvent(sdl)) return translateMusicEvent(sdl, event);
    switch (sdl.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        return translatePointerEvent(sdl, event);
    case SDL_WINDOWEVENT:
        return translateWindowEvent(sdl.window, event);
    case SDL_KEYDOWN:
        return translateKeyEvent(sdl.key, event);
    case SDL_TEXTINPUT:
        return translateTextEvent(sdl.text, event);
    case SDL_QUIT:
        return closeRequest(event);
    default:
        return false;
    }
}

SDL_Surface* iconSurface(const IconPixels& icon) {
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, icon.width, icon.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    for (int y = 0; y < icon.height; ++y) {
        auto* row =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < icon.width; ++x) {
            const std::uint8_t* p = &icon.pixels[(std::size_t(y) * icon.width + x) * 4];
            const unsigned alpha = p[3];
            // The icon's colour is premultiplied; the desktop wants it straight.
            const auto straight = [alpha](unsigned c) {
                return alpha ? std::min(255u, c * 255 / alpha) : 0u;
            };
            row[x] = alpha << 24 | straight(p[2]) << 16 | straight(p[1]) << 8 | straight(p[0]);
        }
    }
    return surface;
}

// SDL shows a message box from a child process and waits for it in a loop of its own, which
// never sees the quit event SDL makes of SIGTERM or SIGINT: while a box stands, either ends the
// game here, with the status closing it gives elsewhere, and the box's process goes with it.
volatile sig_atomic_t boxShownBy = 0; // the game's process id while a box stands

void endWhileABoxStands(int) {
    ::_exit(0);
}

// Runs in every child forked: one forked for a box ends when the game does, even if the game
// ended before it got here.
void boxProcessEndsWithTheGame() {
    if (boxShownBy == 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != boxShownBy) ::_exit(0);
}

class TerminationEndsTheGame {
  public:
    TerminationEndsTheGame() {
        [[maybe_unused]] static const bool registered =
            ::pthread_atfork(nullptr, nullptr, boxProcessEndsWithTheGame) == 0;
        struct sigaction action {};
        action.sa_handler = endWhileABoxStands;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, &previousTerminate_);
        ::sigaction(SIGINT, &action, &previousInterrupt_);
        boxShownBy = ::getpid();
    }
    ~TerminationEndsTheGame() {
        boxShownBy = 0;
        ::sigaction(SIGTERM, &previousTerminate_, nullptr);
        ::sigaction(SIGINT, &previousInterrupt_, nullptr);
    }
    TerminationEndsTheGame(const TerminationEndsTheGame&) = delete;
    TerminationEndsTheGame& operator=(const TerminationEndsTheGame&) = delete;

  private:
    struct sigaction previousTerminate_ {};
    struct sigaction previousInterrupt_ {};
};

} // namespace

bool open() {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0"); // keeps shaped windows shaped
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    xlibErrorHandler = XSetErrorHandler(onXError);
    if (SDL_Init(SDL_INIT_EVENTS) != 0 || !initVideo()) {
        std::fprintf(stderr, "picture-puzzle: no display: %s\n", SDL_GetError());
        return false;
    }
    XSetIOErrorHandler(onDisplayLost);
    desktop::setStopRequest(quitRequested);
    return true;
}

void close() {
    closeAudio();
    windows().clear();
    SDL_Quit();
}

NativeWindow* createWindow(Window* window, const char* title, const Rect& screenRect,
                           NativeWindow* owner) {
    const int width = std::max(screenRect.width(), 1), height = std::max(screenRect.height(), 1);
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN |
                         (owner ? SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_UTILITY : 0);
    auto native = std::make_unique<NativeWindow>();
    native->window = window;
    native->position = {screenRect.left, screenRect.top};
    native->owned = owner != nullptr;
    // Only a window made as shaped can be shaped later; where that is impossible (Wayland)
    // the window stays rectangular.
    native->sdl = owner ? nullptr
                        : SDL_CreateShapedWindow(title, screenRect.left, screenRect.top, width,
                                                 height, flags);
    native->shaped = native->sdl != nullptr;
    if (!native->sdl)
        native->sdl =
            SDL_CreateWindow(title, screenRect.left, screenRect.top, width, height, flags);
    if (!native->sdl) return nullptr;
    native->pixels = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    if (!native->pixels) {
        SDL_DestroyWindow(native->sdl);
        return nullptr;
    }
    SDL_FillRect(native->pixels, nullptr, 0);
    windows().push_back(std::move(native));
    return windows().back().get();
}

void destroyWindow(NativeWindow* native) {
    SDL_FreeSurface(native->pixels);
    SDL_DestroyWindow(native->sdl);
    std::erase_if(windows(), [native](const auto& w) { return w.get() == native; });
}

void showWindow(NativeWindow* native, bool show) {
    if (!show) {
        SDL_HideWindow(native->sdl);
        return;
    }
    // Shaped windows start off-screen: place them where they belong first.
    SDL_SetWindowPosition(native->sdl, native->position.x, native->position.y);
    SDL_ShowWindow(native->sdl);
    SDL_RaiseWindow(native->sdl);
    // Without a window manager nobody hands the focus back when a box over the window closes;
    // showing a window is the user's wish to use it, so it takes the focus itself.
    SDL_SetWindowInputFocus(native->sdl);
    presentAll(native);
}

void minimizeWindow(NativeWindow* native) {
    SDL_MinimizeWindow(native->sdl);
}

void moveWindow(NativeWindow* native, Point position) {
    native->position = position;
    SDL_SetWindowPosition(native->sdl, position.x, position.y);
}

Point windowPosition(NativeWindow* native) {
    return native->position;
}

void setWindowTitle(NativeWindow* native, const char* title) {
    SDL_SetWindowTitle(native->sdl, title);
}

void setWindowIcon(NativeWindow* native, const IconPixels& icon) {
    if (SDL_Surface* surface = iconSurface(icon)) {
        SDL_SetWindowIcon(native->sdl, surface);
        SDL_FreeSurface(surface);
    }
}

bool setWindowShape(NativeWindow* native, const Region* shape) {
    if (!native->shaped) return false;
    const int width = native->pixels->w, height = native->pixels->h;
    SDL_Surface* mask =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!mask) return false;
    SDL_FillRect(mask, nullptr, shape ? 0 : 0xFFFFFFFF);
    if (shape) {
        for (const Rect& r : shape->rects()) {
            SDL_Rect inside{r.left, r.top, r.width(), r.height()};
            SDL_FillRect(mask, &inside, 0xFFFFFFFF);
        }
    }
    SDL_WindowShapeMode mode;
    mode.mode = ShapeModeBinarizeAlpha;
    mode.parameters.binarizationCutoff = 128;
    const bool done = SDL_SetWindowShape(native->sdl, mask, &mode) == 0;
    SDL_FreeSurface(mask);
    // Setting a shape may move the window: put it back. A hidden window is placed when it is
    // shown; placing it now would ask the server about the window manager's frame, which the
    // manager destroys as it lets go of a hidden window (our frame drops its shape as it goes).
    if (SDL_GetWindowFlags(native->sdl) & SDL_WINDOW_SHOWN)
        SDL_SetWindowPosition(native->sdl, native->position.x, native->position.y);
    return done;
}

core::Surface windowSurface(NativeWindow* native) {
    return {static_cast<std::uint8_t*>(native->pixels->pixels), native->pixels->pitch,
            native->pixels->w, native->pixels->h, 4};
}

void presentWindow(NativeWindow* native, const Rect& rect) {
    SDL_Surface* screen = SDL_GetWindowSurface(native->sdl);
    if (!screen) return;
    SDL_Rect area{rect.left, rect.top, rect.width(), rect.height()};
    SDL_BlitSurface(native->pixels, &area, screen, &area);
    SDL_UpdateWindowSurfaceRects(native->sdl, &area, 1);
}

void captureMouse(NativeWindow*, bool capture) {
    SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

Point globalMousePosition() {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return {x, y};
}

bool pollEvent(Event& event) {
    SDL_Event sdl;
    while (SDL_PollEvent(&sdl)) {
        event = Event{};
        if (translate(sdl, event)) return true;
    }
    return false;
}

void waitEvent() {
    SDL_WaitEvent(nullptr);
}

// SDL waits in poll() on the display connection, woken by input and by the events the mixer's
// thread pushes.
void waitEvent(std::uint32_t timeoutMs) {
    SDL_WaitEventTimeout(nullptr, int(std::min<std::uint32_t>(timeoutMs, INT32_MAX)));
}

std::uint32_t clockMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint32_t(std::uint64_t(now.tv_sec) * 1000 + std::uint64_t(now.tv_nsec) / 1000000);
}

void sleepMs(std::uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    SDL_Delay(ms);
}

std::int64_t calendarSeconds() {
    return std::int64_t(std::time(nullptr));
}

Rect workArea() {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        const Size screen = screenSize();
        return {0, 0, screen.width, screen.height};
    }
    return {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
}

Size screenSize() {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return {1024, 768};
    return {mode.w, mode.h};
}

void messageBox(const char* text, const char* caption, std::uint32_t flags) {
    Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
    if ((flags & 0xF0) == 0x10)
        kind = SDL_MESSAGEBOX_ERROR;
    else if ((flags & 0xF0) == 0x30)
        kind = SDL_MESSAGEBOX_WARNING;
    const TerminationEndsTheGame whileTheBoxStands;
    SDL_ShowSimpleMessageBox(kind, caption, text, nullptr);
}

void processEnding(int) {}

} // namespace platform::backend
