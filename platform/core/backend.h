// What a backend gives the core: operating-system windows with pixel surfaces, the event
// source, the clock, the display, message boxes and audio output. Exactly one backend is linked
// into a program: sdl/ for the game, headless/ for the tests.
#pragma once

#include "platform/core/surface.h"
#include "platform/region.h"
#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform {
struct Window;
struct PrintDestination;
struct DestinationInfo;
} // namespace platform

namespace platform::backend {

struct NativeWindow;

enum class EventType {
    MouseMove,
    ButtonDown,
    ButtonUp,
    FocusGained,
    FocusLost,
    CloseRequested, // the window manager's close button, or a termination signal
    Exposed,        // contents lost: repaint everything
    Minimized,
    Restored,
    MusicFinished, // the music reached its end by itself; musicPlay says which play it was
    KeyDown,       // key, shift and control
    TextTyped,     // text, in UTF-8
};

struct Event {
    EventType type;
    Window* window = nullptr; // the core window the event belongs to
    Point position;           // pointer position in that window's coordinates
    int button = 0;           // 1 left, 2 right
    std::uint32_t musicPlay = 0;
    WParam key = 0; // one of the layer's kKey codes
    bool shift = false;
    bool control = false;
    std::string text;
};

bool open();
void close();

// An icon's pixels: blue, green, red, alpha; colour premultiplied; top row first.
struct IconPixels {
    int width = 0, height = 0;
    std::span<const std::uint8_t> pixels;
};

// Top-level windows. owner is a window kept below this one (dialogs), or nullptr; it is fixed
// for the window's life, and the core destroys owned windows before their owner.
NativeWindow* createWindow(Window* window, const char* title, const Rect& screenRect,
                           NativeWindow* owner);
void destroyWindow(NativeWindow* native);
void showWindow(NativeWindow* native, bool show);
void minimizeWindow(NativeWindow* native);
void moveWindow(NativeWindow* native, Point screenPosition);
Point windowPosition(NativeWindow* native);
void setWindowTitle(NativeWindow* native, const char* title);
void setWindowIcon(NativeWindow* native, const IconPixels& icon);
// nullptr: rectangular. The region is in window coordinates.
bool setWindowShape(NativeWindow* native, const Region* shape);
// The window's pixels: 4 bytes a pixel, blue, green, red, unused; valid until the window goes.
core::Surface windowSurface(NativeWindow* native);
// Shows the given part of the surface on screen.
void presentWindow(NativeWindow* native, const Rect& rect);
// While held, pointer events keep coming to the window outside its bounds.
void captureMouse(NativeWindow* native, bool capture);
Point globalMousePosition();

// Events: pollEvent takes one if there is one; waitEvent blocks until pollEvent would, or, given
// a time limit in ms, until that has passed.
bool pollEvent(Event& event);
void waitEvent();
void waitEvent(std::uint32_t timeoutMs);

std::uint32_t clockMs();
void sleepMs(std::uint32_t ms);
std::int64_t calendarSeconds();

Rect workArea();
Size screenSize();

// Shows a message box with no owner and waits for it to be dismissed.
void messageBox(const char* text, const char* caption, std::uint32_t flags);
// The program is ending itself with code. A backend that runs the program inside a test may
// leave by an exception instead of returning; otherwise the process ends as usual.
void processEnding(int code);

// Audio. Without an audio device every call still succeeds and nothing is heard; music then
// never finishes, so a looping caller does not spin.
// Plays a WAV file held in memory, cutting off the sound still playing. The bytes are copied.
void playSound(std::span<const std::uint8_t> wav);
void stopSound();
// One music stream. loadMusic replaces the loaded music; the core has already checked that the
// file can be read. On failure error holds the reason.
bool loadMusic(const char* path, std::string& error);
// Plays the loaded music from its start. Its natural end comes as a MusicFinished event carrying
// play (never 0); ends caused by haltMusic or unloadMusic report nothing.
bool startMusic(std::uint32_t play, std::string& error);
void haltMusic();
void unloadMusic();
// Decodes a music file far enough to know it would play, without an audio device and without
// touching the loaded music. On failure error holds the reason.
bool probeMusic(const char* path, std::string& error);

// Desktop services (platform/desktop.h): false with the reason in error.
bool setDesktopWallpaper(const char* path, std::string& error);
bool openWithDesktop(const char* target, std::string& error);

// Printers (platform/print.h): the CUPS destinations, the user's default first; none without a
// scheduler. printerInfo is asked only for a queue printerQueues listed.
std::vector<PrintDestination> printerQueues();
DestinationInfo printerInfo(const std::string& queue);
// Sends a finished PDF to a queue printerQueues listed, as one job named title. keepGoing is
// asked between the parts sent; when it answers false the job is cancelled. False, with the
// reason in error, when the job was not printed, cancelled included.
bool sendPrintJob(const std::string& queue, const std::string& title,
                  std::span<const std::uint8_t> pdf, const std::function<bool()>& keepGoing,
                  std::string& error);

} // namespace platform::backend
