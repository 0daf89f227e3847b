// The headless backend's controls for tests: a virtual clock that sleeps advance, a virtual
// display, input scripted at virtual times, screenshots of windows, and a record of what the
// program asked of the desktop (sleeps, message boxes, sounds and music).
//
// The clock only moves when the program sleeps or waits, or when it polls for input twice at
// the same instant and finds none: that costs it 1 ms, as a busy loop would on a real machine.
// Actions scheduled with at() run when the clock reaches their time, in time order (ties in the
// order they were scheduled), from inside the program's own sleep, wait or poll. An action may
// run a loop of its own, as a modal run does; the clock never goes back when it returns. A
// program that waits with nothing scheduled can never wake: the backend then reports it and
// aborts.
#pragma once

#include "platform/print.h"
#include "platform/region.h"
#include "platform/types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
struct Window;
}

namespace platform::headless {

// ---- time and display ---------------------------------------------------------------------

std::uint32_t now();
// Back to where a new process starts: the clock, the calendar and the display, nothing scheduled
// or queued, empty records. Windows still open stay as they are. Lets several whole runs of the
// program share one test process.
void reset();
// Empties the records of what the program asked (sleeps, waits, message boxes, sounds, desktop
// calls, print jobs), so that a long run's records do not grow with it.
void forgetRecords();
// Sets the clock and the calendar before the program starts.
void setClock(std::uint32_t ms, std::int64_t calendarSeconds = 1700000000);
void setDisplay(Size screen, Rect workArea);
void at(std::uint32_t timeMs, std::function<void()> action);
// Runs an action each time the program sleeps or waits, after the clock has moved.
void onEveryStep(std::function<void()> action);
// Runs instead of the process's end when the program ends itself (a fatal error), given the
// exit code. It must not return: it throws back to whoever started the program, which then
// releases what the ended run still holds. Cleared by reset().
void onProcessEnd(std::function<void(int code)> action);

// ---- input, as the operating system would deliver it ---------------------------------------

// Positions are in the top-level window's coordinates.
void movePointer(Window* topLevel, Point position);
void pressButton(Window* topLevel, Point position, int button = 1);
void releaseButton(Window* topLevel, Point position, int button = 1);
// Two quick clicks, which a desktop takes for a double-click: the pointer moves to first and the
// button goes down and up there now, then the same at second gapMs later.
void clickPair(Window* topLevel, Point first, Point second, std::uint32_t gapMs, int button = 1);
// A key going down (one of the layer's kKey codes) and text typed, as UTF-8, on a top-level
// window; they reach its keyboard focus.
void pressKey(Window* topLevel, WParam key, bool shift = false, bool control = false);
void typeText(Window* topLevel, const std::string& text);
// A window that is shown takes the focus by itself; nullptr: another application takes it.
void setFocus(Window* topLevel);
void requestClose(Window* topLevel);
void expose(Window* topLevel);

// ---- inspection ---------------------------------------------------------------------------

struct Screenshot {
    int width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> pixels; // blue, green, red; rows top to bottom, padded to 4 bytes

    // The colour at (x, y) as 0xRRGGBB.
    std::uint32_t rgbAt(int x, int y) const;
};
Screenshot screenshot(Window* topLevel);

struct WindowState {
    Rect screenRect;
    bool shown = false;
    bool minimized = false;
    std::string title;
    bool shaped = false;
    Region shape;
    bool hasIcon = false;
};
WindowState windowState(Window* topLevel);
bool mouseCaptured();

// Every sleep the program asked for, in ms, in order.
const std::vector<std::uint32_t>& sleeps();
// The time limit of every wait for input that had one, in ms, in order.
const std::vector<std::uint32_t>& timedWaits();

struct MessageBoxRecord {
    std::string text, caption;
    std::uint32_t flags = 0;
    std::uint32_t time = 0;
};
const std::vector<MessageBoxRecord>& messageBoxes();

// ---- desktop services -------------------------------------------------------------------------

struct DesktopCall {
    enum class Kind { Wallpaper, Open };
    Kind kind;
    std::string target; // the wallpaper's file, or what was opened
    std::uint32_t time = 0;
};
// Every wallpaper set and everything opened, in order.
const std::vector<DesktopCall>& desktopCalls();
// The next desktop call fails with this reason.
void failNextDesktopCall(std::string reason);

// ---- printers -------------------------------------------------------------------------------

struct Printer {
    std::string queue;
    bool isDefault = false;
    DestinationInfo info;
};
// The printers the program finds from now on (none at first).
void setPrinters(std::vector<Printer> printers);

struct PrintJobRecord {
    enum class Outcome { Printed, Cancelled, Failed };
    std::string queue, title;
    std::vector<std::uint8_t> pdf;
    std::uint32_t time = 0; // when it was sent
    Outcome outcome = Outcome::Printed;
};
// Every job sent to a printer, in order, cancelled and failed ones too.
const std::vector<PrintJobRecord>& printJobs();
// The next job sent to a printer fails with this reason.
void failNextPrintJob(std::string reason);
// How long sending a job takes (0 at first). The clock advances through it in steps of
// kPrintJobStepMs, the program's abort procedure asked at each.
void setPrintJobDuration(std::uint32_t ms);
constexpr std::uint32_t kPrintJobStepMs = 50;

// ---- audio ----------------------------------------------------------------------------------

struct AudioCall {
    enum class Kind { PlaySound, StopSound, LoadMusic, StartMusic, HaltMusic, UnloadMusic };
    Kind kind;
    std::vector<std::uint8_t> sound; // PlaySound: the bytes played
    std::string path;                // LoadMusic: the file
    std::uint32_t time = 0;
};
// Every call the program made to the audio output, in order.
const std::vector<AudioCall>& audioCalls();
// The music now playing reaches its end, as a real one would: the notification comes with the
// program's next look at its messages. False when no music plays.
bool finishMusic();
// The next start of a music fails with this reason.
void failNextMusicStart(std::string reason);

} // namespace platform::headless
