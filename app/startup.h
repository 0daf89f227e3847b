// The program's entry, start-up, main loop and frame clock, and the client window.
#pragma once

#include "app/shell_values.h"
#include "platform/window.h"

#include <cstdint>

struct StartupRecord {
    char title[1024];
    char className[1024];
    std::int32_t clientWidth;
    std::int32_t clientHeight;
    std::int32_t framePeriodMs;
    platform::Icon* icon;
};

struct FrameClock {
    bool active;
    std::uint32_t startTime; // clock at the latest activation
    std::int32_t ticks;      // periods counted since startTime
    std::int32_t gameTimeMs; // every period ever ticked; never reset
};

// The caption band above the client window, in pixels.
constexpr int kCaptionHeight = 29;
// The client is this much larger than the board, and at least the minimum size.
constexpr int kClientExtraWidth = 216;
constexpr int kClientExtraHeight = 32;
constexpr int kMinClientWidth = 600;
constexpr int kMinClientHeight = 400;

// The one start-up record, filled by appInit.
extern StartupRecord startupRecord;
extern FrameClock frameClock;

int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);
bool appInit(StartupRecord& startup);
// The largest board that fits the work area with the client's margins around it.
void largestBoardArea(int& width, int& height);
bool loopStep();
bool frameStep();
void resetClock();
void renderFrame();
platform::LResult activationHook(platform::Window* window, std::uint32_t message,
                                 platform::WParam wParam, platform::LParam lParam);
platform::LResult clientWindowProc(platform::Window* window, std::uint32_t message,
                                   platform::WParam wParam, platform::LParam lParam);
