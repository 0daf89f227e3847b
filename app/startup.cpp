// Start-up, the main loop with its 33 ms frame clock, the client window, and shutdown.
//
// One frame: the loop waits for the next period boundary (or a message), ticks the widget tree
// once per elapsed period (the board glides its tiles), then, unless it is catching up, composes
// the dirty part of the back buffer and presents it to the client window.
#include "app/startup.h"

#include "app/codec_binding.h"
#include "app/frame_window.h"
#include "app/loading_box.h"
#include "app/settings.h"
#include "compositor/back_buffer.h"
#include "compositor/dirty_grid.h"
#include "game/game_screen.h"
#include "game/keyboard.h"
#include "game/puzzle.h"
#include "imaging/image.h"
#include "platform/platform.h"
#include "sound/music.h"
#include "ui/router.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

StartupRecord startupRecord;
FrameClock frameClock;

namespace {

constexpr int kFramePeriodMs = 33;
constexpr int kClientWindowId = 105;
constexpr int kLoadingDialogId = 112;
constexpr int kLoadingIconControlId = 1000;
constexpr int kSkinBitmapId = 101;

struct ShellState {
    void* instance = nullptr;
    platform::Window* frame = nullptr;
};

ShellState shell;

struct ClockReading {
    std::int32_t untilNext; // ms to the next period boundary
    std::int32_t behind;    // whole periods that are due
};

ClockReading measureClock() {
    const std::int32_t period = startupRecord.framePeriodMs;
    const std::int32_t elapsed = std::int32_t(platform::clockMs() - frameClock.startTime);
    return {(frameClock.ticks + 1) * period - elapsed,
            (elapsed - frameClock.ticks * period) / period};
}

// Hands a message to the router with a zeroed result; returns whether it was handled.
bool route(platform::Window* window, std::uint32_t message, platform::WParam wParam,
           platform::LParam lParam, int& result) {
    result = 0;
    return routeMessage(window, message, wParam, lParam, &result) != 0;
}

platform::Rect centredFrameRect(int width, int height) {
    const platform::Rect work = platform::workArea();
    const int x = work.left + std::max(0, (work.width() - width) / 2);
    const int y = work.top + std::max(0, (work.height() - height) / 2);
    return {x, y, x + width, y + height};
}

// Draws whatever is dirty inside clip and hands it to the presenter.
void composeDirty(const platform::Rect& clip) {
    publishView(&backBufferDc, &backBufferView);
    int result = 0;
    if (beginDraw(0, 0, clip)) route(clientWindow(), UM_DRAW, 0, 0, result);
    flushDirty();
}

std::string clientClassName() {
    return std::string(startupRecord.className) + "CLIENT";
}

// The root of the widget tree, alive for the whole process.
GameScreen& gameScreen() {
    static GameScreen screen;
    return screen;
}

void endOnImagingFailure(const char* message) {
    fatalError("%s", message);
}

// An allocation through new that finds no memory would throw std::bad_alloc, which nothing
// catches: the game would abort with a signal. It ends as any other shortage does instead. The
// message needs a little memory of its own; should even that fail, the handler is entered again
// and ends the game with the line alone.
void endOnMemoryShortage() {
    static bool ending = false;
    constexpr const char* kMessage = "Out of memory: the game could not have the memory it needs.";
    if (ending) {
        std::fprintf(stderr, "Error: %s\n", kMessage);
        platform::terminateProcess(1);
    }
    ending = true;
    fatalError("%s", kMessage);
}

// The lower layers are handed what they need of the shell before anything is built.
void connectLayers() {
    installImageAllocator(std::malloc, std::free, std::realloc);
    installImageFailure(endOnImagingFailure);
    std::set_new_handler(endOnMemoryShortage);
    setModalLoopStep(loopStep);
    setRootScreen(gameScreen());
}

} // namespace

// The largest board that fits the work area with the client's margins around it.
void largestBoardArea(int& width, int& height) {
    const platform::Rect work = platform::workArea();
    int w = work.width() - 2 * (work.width() / 8);
    int h = work.height() - 2 * (work.height() / 8);
    w = std::max(w, kMinClientWidth);
    h = std::max(h, kMinClientHeight);
    width = w - kClientExtraWidth;
    height = h - kClientExtraHeight;
}

int WinMain(void* instance, void*, const char*, int showCommand) {
    shell.instance = instance;
    connectLayers();

    std::memset(&startupRecord, 0, sizeof startupRecord);
    if (!appInit(startupRecord)) return 0;

    registerButtonClass(instance, platform::rgb(0, 0, 0));
    const platform::Rect frameRect =
        centredFrameRect(startupRecord.clientWidth, startupRecord.clientHeight + kCaptionHeight);
    // Released on every way out, the early ones included; after the loop the frame that drew
    // with it is gone.
    const std::unique_ptr<platform::Bitmap, decltype(&platform::deleteBitmap)> skin(
        platform::loadBitmapResource(kSkinBitmapId), &platform::deleteBitmap);
    shell.frame = createFrameWindow(instance, startupRecord.className, startupRecord.title,
                                    frameRect, skin.get(), startupRecord.icon, activationHook);
    if (!shell.frame) return 0;

    platform::Window* loadingBox =
        showLoadingBox(instance, shell.frame, kLoadingDialogId, kLoadingIconControlId);

    const std::string className = clientClassName();
    platform::registerClass(
        {className.c_str(), clientWindowProc, startupRecord.icon, platform::rgb(255, 255, 255)});
    const platform::Rect clientRect = frameClientRect(shell.frame);
    if (!platform::createWindow(className.c_str(), "",
                                platform::kStyleChild | platform::kStyleVisible, clientRect,
                                shell.frame, kClientWindowId, nullptr))
        return 0;

    closeLoadingBox(loadingBox);
    platform::showWindow(shell.frame, showCommand);
    platform::updateWindow(shell.frame);

    while (loopStep()) {
    }
    releaseButtonFont();
    return 0;
}

bool appInit(StartupRecord& startup) {
    bindCodecLibrary(nullptr);
    readSettingString("name", startup.title, sizeof startup.title);
    startup.icon = platform::loadIconFile("app.ico", 16, 16);
    startup.framePeriodMs = kFramePeriodMs;

    int boardWidth = 0, boardHeight = 0;
    largestBoardArea(boardWidth, boardHeight);
    setupPuzzle(boardWidth, boardHeight, startup.className);
    screenLayout.boardWidth = boardWidth;
    screenLayout.boardHeight = boardHeight;

    startup.clientWidth = std::max(boardWidth + kClientExtraWidth, kMinClientWidth);
    startup.clientHeight = std::max(boardHeight + kClientExtraHeight, kMinClientHeight);
    screenLayout.boardX = (startup.clientWidth - boardWidth - kClientExtraWidth) / 2 + 200;
    screenLayout.boardY = (startup.clientHeight - boardHeight - kClientExtraHeight) / 2 + 16;
    screenLayout.clientWidth = startup.clientWidth;
    screenLayout.clientHeight = startup.clientHeight;
    return true;
}

bool loopStep() {
    platform::Message message;
    if (platform::peekMessage(message, false)) {
        if (!platform::getMessage(message)) return false;
        platform::translateMessage(message);
        platform::dispatchMessage(message);
        return true;
    }
    if (frameClock.active) {
        if (frameStep()) renderFrame();
        return true;
    }
    platform::waitMessage();
    return true;
}

bool frameStep() {
    const std::int32_t period = startupRecord.framePeriodMs;
    ClockReading reading = measureClock();
    // With nothing due and nothing left to draw, the program sleeps in the system until the
    // boundary; a message wakes it early and is taken by the next pass, and what it dirties is
    // drawn by the pass after that, without waiting for the tick.
    if (reading.behind == 0 && reading.untilNext > 0 && !isAnyDirty())
        platform::waitMessageTimeout(std::uint32_t(std::min(reading.untilNext, period)));

    reading = measureClock();
    const bool render = reading.behind <= 1;
    if (reading.behind > 0) {
        frameClock.ticks += 1;
        frameClock.gameTimeMs += period;
        int result = 0;
        route(clientWindow(), UM_TICK, platform::WParam(frameClock.gameTimeMs), 0, result);
    }
    return render;
}

void resetClock() {
    frameClock.startTime = platform::clockMs();
    frameClock.ticks = 0;
}

void renderFrame() {
    if (!isAnyDirty()) return;
    composeDirty({0, 0, screenLayout.clientWidth, screenLayout.clientHeight});
    present(clientWindow(), nullptr);
}

platform::LResult activationHook(platform::Window*, std::uint32_t message, platform::WParam wParam,
                                 platform::LParam) {
    if (message != platform::kMsgActivateApp) return 0;
    frameClock.active = wParam != 0;
    if (frameClock.active) resetClock();
    return 0;
}

platform::LResult clientWindowProc(platform::Window* window, std::uint32_t message,
                                   platform::WParam wParam, platform::LParam lParam) {
    int result = 0;
    switch (message) {
    case platform::kMsgCreate:
        publishClientWindow(window);
        // Keys reach the frame's focus whenever the frame has the keyboard; nothing else in
        // the frame takes keys, so the client keeps the focus for good.
        platform::setFocus(window);
        openPresenter();
        createBackBuffer(startupRecord.clientWidth, startupRecord.clientHeight);
        createDirtyGrid(startupRecord.clientWidth, startupRecord.clientHeight);
        setBoardOrigin(screenLayout.boardX, screenLayout.boardY);
        route(window, 1, wParam, lParam, result);
        return result;
    case platform::kMsgDestroy:
        route(window, 2, 0, 0, result);
        puzzleShutdown(); // after the screen that draws the board is gone
        unbindCodecLibrary();
        freeDirtyGrid();
        releaseBackBuffer();
        stopMusic();
        return 0;
    case platform::kMsgPaint: {
        renderFrame();
        platform::PaintInfo paint;
        platform::beginPaint(window, paint);
        addDirtyRect(paint.paint);
        composeDirty(paint.paint);
        present(window, paint.dc);
        platform::endPaint(window, paint);
        return 0;
    }
    case platform::kMsgEraseBackground:
        return 1;
    case platform::kMsgMultimediaNotify:
        onMusicNotify(wParam, lParam);
        return 0;
    case platform::kMsgKeyDown:
        if (onGameKey(gameScreen(), wParam, lParam)) return 0;
        return platform::defWindowProc(window, message, wParam, lParam);
    default:
        if (route(window, message, wParam, lParam, result)) return result;
        return platform::defWindowProc(window, message, wParam, lParam);
    }
}
