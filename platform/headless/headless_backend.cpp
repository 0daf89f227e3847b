// The headless backend: windows are pixel buffers, time is virtual, input is scripted.
#include "platform/headless/headless.h"

#include "platform/core/backend.h"
#include "platform/core/window_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace platform::backend {

// One per top-level window. pixels holds width × height pixels of four bytes each, rows top to
// bottom with no padding, sized once at creation. owner is the window that takes the focus back
// when this one is destroyed while focused. shape is empty when the window has no shape set.
struct NativeWindow {
    Window* window = nullptr;
    Rect rect;
    bool shown = false;
    bool minimized = false;
    std::string title;
    std::optional<Region> shape;
    bool hasIcon = false;
    std::vector<std::uint8_t> pixels;
    NativeWindow* owner = nullptr;
};

} // namespace platform::backend

namespace platform::headless {
namespace {

using backend::Event;
using backend::EventType;
using backend::NativeWindow;

// order comes from State::scheduledCount. Two actions at the same time therefore run in the order
// at() was called.
struct Scheduled {
    std::uint32_t time;
    std::uint64_t order;
    std::function<void()> action;
};

// All of the backend's state, in one static instance. reset() replaces everything here except the
// open windows and the captured and focused pointers into them.
struct State {
    std::uint32_t clock = 0;
    std::int64_t calendarBase = 1700000000;
    // calendarSeconds() counts whole seconds since this clock value and adds them to calendarBase,
    // so setClock re-anchors both together.
    std::uint32_t clockAtCalendarBase = 0;
    Size screen{1280, 1024};
    Rect work{0, 0, 1280, 1024};
    std::vector<Scheduled> scheduled;
    std::uint64_t scheduledCount = 0;
    std::vector<std::function<void()>> everyStep;
    std::function<void(int)> processEnd;
    std::deque<Event> events;
    std::vector<std::unique_ptr<NativeWindow>> windows;
    NativeWindow* captured = nullptr;
    NativeWindow* focused = nullptr;
    Point pointer;
    // Empty polls are counted only while the clock stays at idlePollClock; the second one moves
    // the clock 1 ms.
    std::uint32_t idlePollClock = 0;
    int idlePolls = 0;
    std::vector<std::uint32_t> sleeps;
    std::vector<std::uint32_t> timedWaits;
    std::vector<MessageBoxRecord> boxes;
    std::vector<AudioCall> audio;
    std::uint32_t musicPlay = 0; // the play in progress, 0 when none
    std::string musicStartError;
    std::vector<DesktopCall> desktop;
    std::string desktopError;
    std::vector<Printer> printers;
    std::vector<PrintJobRecord> printJobs;
    std::string printJobError;
    std::uint32_t printJobDuration = 0;
};

State& state() {
    static State s;
    return s;
}

// Returns nullptr for a null window or one that isWindow rejects. A child window maps to its
// top-level's native, so all input and screenshots go through the top-level's buffer.
NativeWindow* nativeOf(Window* window) {
    return window && isWindow(window) ? core::topLevelOf(window)->native : nullptr;
}

// Runs every action due by the current time, earliest first.
void runDueActions() {
    State& s = state();
    for (;;) {
        auto due = std::min_element(
            s.scheduled.begin(), s.scheduled.end(), [](const Scheduled& a, const Scheduled& b) {
                // Times are compared through their signed 32-bit difference so that ordering
                // survives the clock wrapping. For example, a at 0xFFFFFFF0 and b at 0x10 give a -
                // b = -32, so a comes first.
                return a.time != b.time ? std::int32_t(a.time - b.time) < 0 : a.order < b.order;
            });
        // Stops when nothing is scheduled or when the earliest action is still in the future. An
        // overdue action, with its time before the clock, still runs.
        if (due == s.scheduled.end() || std::int32_t(due->time - s.clock) > 0) return;
        // The action is moved out and erased before it runs. It may call at(), which can
        // reallocate the vector, or run a nested loop that reenters runDueActions. Erasing first
        // keeps it from running twice.
        std::function<void()> action = std::move(due->action);
        s.scheduled.erase(due);
        action();
    }
}

// Moves the clock forward to time; an action that ran a loop of its own (a modal run) may have
// taken it further already, and time never goes back.
void moveClockTo(std::uint32_t time) {
    State& s = state();
    if (std::int32_t(time - s.clock) > 0) s.clock = time;
}

// Moves the clock to target, stopping at each scheduled time on the way to run its actions.
void advanceTo(std::uint32_t target) {
    State& s = state();
    for (;;) {
        // Actions that run here may schedule new ones. Each pass therefore looks for the earliest
        // item again before stepping the clock to it, and stops once the next one lies past
        // target.
        runDueActions();
        std::optional<std::uint32_t> next;
        for (const Scheduled& item : s.scheduled)
            if (!next || std::int32_t(item.time - *next) < 0) next = item.time;
        if (!next || std::int32_t(*next - target) > 0) break;
        moveClockTo(*next);
    }
    // Stepping through the scheduled times may already have carried the clock past target, in
    // which case this leaves it alone.
    moveClockTo(target);
    runDueActions();
    // Iterates over a copy, so an every-step action that registers another one does not invalidate
    // the loop. The new action runs from the next step on.
    for (const auto& action : std::vector<std::function<void()>>(s.everyStep))
        action();
}

Event windowEvent(EventType type, Window* window) {
    Event event{};
    event.type = type;
    event.window = window;
    return event;
}

void queueEvent(Event event) {
    state().events.push_back(event);
}

void pointerEvent(Window* topLevel, Point position, EventType type, int button) {
    NativeWindow* native = nativeOf(topLevel);
    if (!native) return;
    // The remembered pointer is in screen coordinates, while the event carries the window-relative
    // position. For example, a window at (100, 50) and position (10, 20) give a pointer at (110,
    // 70).
    state().pointer = {native->rect.left + position.x, native->rect.top + position.y};
    Event event = windowEvent(type, native->window);
    event.position = position;
    event.button = button;
    queueEvent(event);
}

} // namespace

std::uint32_t now() {
    return state().clock;
}

// Also sets the calendar anchor, so calendarSeconds() returns exactly calendarSeconds until the
// clock moves a full second.
void setClock(std::uint32_t ms, std::int64_t calendarSeconds) {
    state().clock = ms;
    state().calendarBase = calendarSeconds;
    state().clockAtCalendarBase = ms;
}

// Windows stay open across runs, so their buffers and the captured and focused pointers into them
// carry over. Everything else returns to its defaults, including the process-end handler and every
// record.
void reset() {
    State& s = state();
    State fresh;
    fresh.windows = std::move(s.windows);
    fresh.captured = s.captured;
    fresh.focused = s.focused;
    s = std::move(fresh);
}

void forgetRecords() {
    State& s = state();
    s.sleeps.clear();
    s.timedWaits.clear();
    s.boxes.clear();
    s.audio.clear();
    s.desktop.clear();
    s.printJobs.clear();
}

void setDisplay(Size screen, Rect workArea) {
    state().screen = screen;
    state().work = workArea;
}

void at(std::uint32_t timeMs, std::function<void()> action) {
    // Times are absolute. An action for a time already past runs at the program's next sleep, wait
    // or poll.
    state().scheduled.push_back({timeMs, state().scheduledCount++, std::move(action)});
}

void onEveryStep(std::function<void()> action) {
    state().everyStep.push_back(std::move(action));
}

void onProcessEnd(std::function<void(int)> action) {
    state().processEnd = std::move(action);
}

void movePointer(Window* topLevel, Point position) {
    pointerEvent(topLevel, position, EventType::MouseMove, 0);
}
void pressButton(Window* topLevel, Point position, int button) {
    pointerEvent(topLevel, position, EventType::ButtonDown, button);
}
void releaseButton(Window* topLevel, Point position, int button) {
    pointerEvent(topLevel, position, EventType::ButtonUp, button);
}

void pressKey(Window* topLevel, WParam key, bool shift, bool control) {
    NativeWindow* native = nativeOf(topLevel);
    if (!native) return;
    Event event = windowEvent(EventType::KeyDown, native->window);
    event.key = key;
    event.shift = shift;
    event.control = control;
    queueEvent(event);
}

void typeText(Window* topLevel, const std::string& text) {
    NativeWindow* native = nativeOf(topLevel);
    if (!native) return;
    Event event = windowEvent(EventType::TextTyped, native->window);
    event.text = text;
    queueEvent(event);
}

void clickPair(Window* topLevel, Point first, Point second, std::uint32_t gapMs, int button) {
    movePointer(topLevel, first);
    pressButton(topLevel, first, button);
    releaseButton(topLevel, first, button);
    // The second click is scheduled relative to the current clock and is delivered from inside
    // whichever sleep, wait or poll reaches now() + gapMs.
    at(now() + gapMs, [topLevel, second, button] {
        movePointer(topLevel, second);
        pressButton(topLevel, second, button);
        releaseButton(topLevel, second, button);
    });
}

// Events are queued only when the focus actually changes. Passing nullptr queues FocusLost for the
// old window alone, and focusing the same window twice queues nothing.
void setFocus(Window* topLevel) {
    State& s = state();
    NativeWindow* native = nativeOf(topLevel);
    if (s.focused && s.focused != native)
        queueEvent(windowEvent(EventType::FocusLost, s.focused->window));
    if (native && s.focused != native)
        queueEvent(windowEvent(EventType::FocusGained, native->window));
    s.focused = native;
}

void requestClose(Window* topLevel) {
    if (NativeWindow* native = nativeOf(topLevel))
        queueEvent(windowEvent(EventType::CloseRequested, native->window));
}

void expose(Window* topLevel) {
    if (NativeWindow* native = nativeOf(topLevel))
        queueEvent(windowEvent(EventType::Exposed, native->window));
}

std::uint32_t Screenshot::rgbAt(int x, int y) const {
    // The pixel is three bytes starting with blue, so p[2] is red and lands in the top byte of
    // 0xRRGGBB.
    const std::uint8_t* p = pixels.data() + std::size_t(y) * stride + std::size_t(x) * 3;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

Screenshot screenshot(Window* topLevel) {
    Screenshot shot;
    NativeWindow* native = nativeOf(topLevel);
    if (!native) return shot;
    shot.width = native->rect.width();
    shot.height = native->rect.height();
    // Rows are padded to a multiple of 4 bytes; a width of 5 gives 15 bytes, rounded to 16.
    shot.stride = (shot.width * 3 + 3) & ~3;
    shot.pixels.assign(std::size_t(shot.stride) * shot.height, 0);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            std::copy_n(&native->pixels[(std::size_t(y) * shot.width + x) * 4], 3,
                        &shot.pixels[std::size_t(y) * shot.stride + std::size_t(x) * 3]);
    return shot;
}

WindowState windowState(Window* topLevel) {
    NativeWindow* native = nativeOf(topLevel);
    if (!native) return {};
    // shaped reports whether a shape is set; with none, shape is an empty Region.
    return {native->rect,
            native->shown,
            native->minimized,
            native->title,
            native->shape.has_value(),
            native->shape.value_or(Region()),
            native->hasIcon};
}

bool mouseCaptured() {
    return state().captured != nullptr;
}
const std::vector<std::uint32_t>& sleeps() {
    return state().sleeps;
}
const std::vector<std::uint32_t>& timedWaits() {
    return state().timedWaits;
}
const std::vector<MessageBoxRecord>& messageBoxes() {
    return state().boxes;
}

const std::vector<AudioCall>& audioCalls() {
    return state().audio;
}

// std::exchange clears the play number, so a second call returns false until music starts again.
// The event carries the play number that was running.
bool finishMusic() {
    State& s = state();
    if (s.musicPlay == 0) return false;
    Event event{};
    event.type = EventType::MusicFinished;
    event.musicPlay = std::exchange(s.musicPlay, 0);
    queueEvent(event);
    return true;
}

void failNextMusicStart(std::string reason) {
    state().musicStartError = std::move(reason);
}

const std::vector<DesktopCall>& desktopCalls() {
    return state().desktop;
}

void failNextDesktopCall(std::string reason) {
    state().desktopError = std::move(reason);
}

void setPrinters(std::vector<Printer> printers) {
    state().printers = std::move(printers);
}

const std::vector<PrintJobRecord>& printJobs() {
    return state().printJobs;
}

void failNextPrintJob(std::string reason) {
    state().printJobError = std::move(reason);
}

void setPrintJobDuration(std::uint32_t ms) {
    state().printJobDuration = ms;
}

namespace {

// The call is recorded even when it fails. The pending error is consumed, so only the one next
// call fails. A null target is recorded as an empty string.
bool recordDesktopCall(DesktopCall::Kind kind, const char* target, std::string& error) {
    State& s = state();
    s.desktop.push_back({kind, target ? target : "", s.clock});
    if (s.desktopError.empty()) return true;
    error = std::exchange(s.desktopError, {});
    return false;
}

} // namespace

} // namespace platform::headless

namespace platform::backend {

using headless::state;

bool open() {
    return true;
}
void close() {}

// The buffer starts zeroed, and a negative width or height counts as 0. state().windows owns the
// NativeWindow; the returned pointer stays valid until destroyWindow. title must not be null,
// since it initialises a std::string.
NativeWindow* createWindow(Window* window, const char* title, const Rect& screenRect,
                           NativeWindow* owner) {
    auto native = std::make_unique<NativeWindow>();
    native->window = window;
    native->owner = owner;
    native->rect = screenRect;
    native->title = title;
    native->pixels.assign(
        std::size_t(std::max(screenRect.width(), 0)) * std::max(screenRect.height(), 0) * 4, 0);
    state().windows.push_back(std::move(native));
    return state().windows.back().get();
}

void destroyWindow(NativeWindow* native) {
    if (state().captured == native) state().captured = nullptr;
    // As on the desktop, a dialog that goes hands the focus back to its owner.
    if (state().focused == native) {
        // The focus goes to the owner only when the owner is shown; otherwise no window keeps the
        // focus and no event is queued.
        NativeWindow* owner = native->owner && native->owner->shown ? native->owner : nullptr;
        state().focused = owner;
        if (owner)
            headless::queueEvent(headless::windowEvent(EventType::FocusGained, owner->window));
    }
    // This destroys the NativeWindow, so any pointer to it is invalid afterwards. The captured and
    // focused pointers were cleared or moved above for that reason.
    std::erase_if(state().windows, [native](const auto& w) { return w.get() == native; });
}

// Hiding changes only the shown flag and leaves the focus where it was. Showing a window that
// already has the focus queues FocusGained again, without any FocusLost.
void showWindow(NativeWindow* native, bool show) {
    native->shown = show;
    if (!show) return;
    native->minimized = false;
    // A window that is shown takes the focus, as it does on the desktop.
    if (state().focused && state().focused != native)
        headless::queueEvent(headless::windowEvent(EventType::FocusLost, state().focused->window));
    state().focused = native;
    headless::queueEvent(headless::windowEvent(EventType::FocusGained, native->window));
}

// Minimizing leaves shown and the focus unchanged; only showWindow clears the flag again.
void minimizeWindow(NativeWindow* native) {
    native->minimized = true;
    headless::queueEvent(headless::windowEvent(EventType::Minimized, native->window));
}

void moveWindow(NativeWindow* native, Point position) {
    // Moving keeps the size, so the pixel buffer still matches the rectangle.
    native->rect = {position.x, position.y, position.x + native->rect.width(),
                    position.y + native->rect.height()};
}

Point windowPosition(NativeWindow* native) {
    return {native->rect.left, native->rect.top};
}
void setWindowTitle(NativeWindow* native, const char* title) {
    native->title = title;
}
// The icon's pixels are ignored; only the fact that one was set is recorded.
void setWindowIcon(NativeWindow* native, const IconPixels&) {
    native->hasIcon = true;
}

bool setWindowShape(NativeWindow* native, const Region* shape) {
    // The region is copied, so the caller's may go away. A null shape removes the shape, and the
    // call always succeeds.
    native->shape = shape ? std::optional<Region>(*shape) : std::nullopt;
    return true;
}

core::Surface windowSurface(NativeWindow* native) {
    // The program draws straight into the buffer that screenshot() reads, as four-byte pixels in
    // rows of width × 4 bytes.
    return {native->pixels.data(), std::ptrdiff_t(native->rect.width()) * 4, native->rect.width(),
            native->rect.height(), 4};
}

// There is nothing to present, because the drawing already sits in the buffer screenshots read.
void presentWindow(NativeWindow*, const Rect&) {}

void captureMouse(NativeWindow* native, bool capture) {
    // Releasing clears the capture whichever window held it.
    state().captured = capture ? native : nullptr;
}

Point globalMousePosition() {
    return state().pointer;
}

// A program that polls again and again without sleeping still lets time pass on a real
// machine: the second poll that finds nothing at the same instant moves the clock by 1 ms.
void noteIdlePoll() {
    // Suppose the clock is T. The first empty poll at T only counts itself. The second advances to
    // T + 1, running any actions due and the every-step actions. The counter then restarts at the
    // new clock, which a nested loop may have carried past T + 1.
    auto& s = state();
    if (s.idlePollClock != s.clock) {
        s.idlePollClock = s.clock;
        s.idlePolls = 0;
    }
    if (++s.idlePolls < 2) return;
    headless::advanceTo(s.clock + 1);
    s.idlePollClock = s.clock;
    s.idlePolls = 0;
}

bool pollEvent(Event& event) {
    // Actions due now run first, so events they queue are returned by this same poll.
    headless::runDueActions();
    if (state().events.empty()) noteIdlePoll();
    // The idle step may have run actions that queued events, hence the second check.
    if (state().events.empty()) return false;
    event = state().events.front();
    state().events.pop_front();
    return true;
}

namespace {

// The time of the first scheduled action, never before now; nothing when none is scheduled.
std::optional<std::uint32_t> nextScheduledTime() {
    const auto& scheduled = state().scheduled;
    if (scheduled.empty()) return std::nullopt;
    std::uint32_t next = scheduled.front().time;
    for (const auto& item : scheduled)
        if (std::int32_t(item.time - next) < 0) next = item.time;
    // An overdue action reports the current clock rather than its own time, so advanceTo runs it
    // without moving time back.
    return std::int32_t(next - state().clock) > 0 ? next : state().clock;
}

} // namespace

void waitEvent() {
    if (!state().events.empty()) return;
    const std::optional<std::uint32_t> next = nextScheduledTime();
    // Without input or any scheduled action, time could never move, so the wait would never end.
    if (!next) {
        std::fprintf(stderr,
                     "headless: the program waits for input and nothing more is scheduled\n");
        std::abort();
    }
    headless::advanceTo(*next);
}

void waitEvent(std::uint32_t timeoutMs) {
    // Recorded even when an event is already queued and the wait returns at once.
    state().timedWaits.push_back(timeoutMs);
    if (!state().events.empty()) return;
    // The wait ends at the timeout or the next scheduled time, whichever comes first. For example,
    // clock 1000, timeout 500 and an action at 1200 give until = 1200.
    std::uint32_t until = state().clock + timeoutMs;
    if (const std::optional<std::uint32_t> next = nextScheduledTime())
        if (std::int32_t(*next - until) < 0) until = *next;
    headless::advanceTo(until);
}

std::uint32_t clockMs() {
    return state().clock;
}

void sleepMs(std::uint32_t ms) {
    state().sleeps.push_back(ms);
    // Actions scheduled within the sleep run along the way, and a nested loop among them may leave
    // the clock later than clock + ms.
    headless::advanceTo(state().clock + ms);
}

std::int64_t calendarSeconds() {
    // The elapsed time is an unsigned 32-bit difference, so it stays correct across a wrap, and
    // the division truncates. Clock 2500 ms after the anchor gives calendarBase + 2.
    return state().calendarBase + std::int64_t(state().clock - state().clockAtCalendarBase) / 1000;
}

Rect workArea() {
    return state().work;
}
Size screenSize() {
    return state().screen;
}

void messageBox(const char* text, const char* caption, std::uint32_t flags) {
    state().boxes.push_back({text, caption, flags, state().clock});
}

void processEnding(int code) {
    // With no handler set, this returns at once.
    if (state().processEnd) state().processEnd(code);
}

namespace {

void recordAudio(headless::AudioCall call) {
    call.time = state().clock;
    state().audio.push_back(std::move(call));
}

} // namespace

void playSound(std::span<const std::uint8_t> wav) {
    // The bytes are copied, so the record outlives the caller's buffer.
    recordAudio({headless::AudioCall::Kind::PlaySound, {wav.begin(), wav.end()}, {}});
}

void stopSound() {
    recordAudio({headless::AudioCall::Kind::StopSound, {}, {}});
}

// Loading always succeeds and leaves the error untouched.
bool loadMusic(const char* path, std::string&) {
    recordAudio({headless::AudioCall::Kind::LoadMusic, {}, path});
    return true;
}

bool startMusic(std::uint32_t play, std::string& error) {
    // StartMusic is recorded even when it fails. A failure consumes the pending error and leaves
    // musicPlay as it was.
    recordAudio({headless::AudioCall::Kind::StartMusic, {}, {}});
    if (!state().musicStartError.empty()) {
        error = std::exchange(state().musicStartError, {});
        return false;
    }
    // Kept so that finishMusic() can report which play ended.
    state().musicPlay = play;
    return true;
}

void haltMusic() {
    recordAudio({headless::AudioCall::Kind::HaltMusic, {}, {}});
    // With no play in progress, finishMusic() returns false until music starts again.
    state().musicPlay = 0;
}

void unloadMusic() {
    recordAudio({headless::AudioCall::Kind::UnloadMusic, {}, {}});
    // Unloading also ends the play, so finishMusic() has nothing left to report.
    state().musicPlay = 0;
}

// The headless backend decodes no music: what the core's check of the file accepts, it accepts.
bool probeMusic(const char*, std::string&) {
    return true;
}

bool setDesktopWallpaper(const char* path, std::string& error) {
    return headless::recordDesktopCall(headless::DesktopCall::Kind::Wallpaper, path, error);
}

bool openWithDesktop(const char* target, std::string& error) {
    return headless::recordDesktopCall(headless::DesktopCall::Kind::Open, target, error);
}

std::vector<PrintDestination> printerQueues() {
    std::vector<PrintDestination> queues;
    for (const headless::Printer& printer : headless::state().printers)
        queues.push_back({printer.queue, printer.queue, printer.isDefault});
    // Default printers move to the front; printers keep their set order within each group.
    std::stable_partition(queues.begin(), queues.end(),
                          [](const PrintDestination& queue) { return queue.isDefault; });
    return queues;
}

// An unknown queue gives a default DestinationInfo.
DestinationInfo printerInfo(const std::string& queue) {
    for (const headless::Printer& printer : headless::state().printers)
        if (printer.queue == queue) return printer.info;
    return {};
}

// The job is recorded when it is handed over; sending then takes the set duration, asking
// keepGoing before each step and once more at the end.
bool sendPrintJob(const std::string& queue, const std::string& title,
                  std::span<const std::uint8_t> pdf, const std::function<bool()>& keepGoing,
                  std::string& error) {
    using Outcome = headless::PrintJobRecord::Outcome;
    auto& s = state();
    // The job is first recorded as Printed and later amended. It is addressed by index because
    // actions run during advanceTo may add records and reallocate the vector.
    s.printJobs.push_back({queue, title, {pdf.begin(), pdf.end()}, s.clock, Outcome::Printed});
    const std::size_t job = s.printJobs.size() - 1;
    // Suppose duration 120 and clock 1000. keepGoing is asked at 1000, 1050, 1100 and 1120, with a
    // final step of 20 ms. With duration 0 it is asked once.
    const std::uint32_t end = s.clock + s.printJobDuration;
    for (;;) {
        if (!keepGoing()) {
            s.printJobs[job].outcome = Outcome::Cancelled;
            error = "cancelled";
            return false;
        }
        // A nested loop may already have carried the clock past the end, and the signed test
        // catches that too.
        if (std::int32_t(end - s.clock) <= 0) break;
        headless::advanceTo(s.clock + std::min(headless::kPrintJobStepMs, end - s.clock));
    }
    // The failure is checked only after every step. A cancellation returns first and leaves the
    // pending failure for the next job.
    if (s.printJobError.empty()) return true;
    s.printJobs[job].outcome = Outcome::Failed;
    error = std::exchange(s.printJobError, {});
    return false;
}

} // namespace platform::backend
