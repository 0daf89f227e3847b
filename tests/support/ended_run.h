// Runs of the program on the headless backend whose end by a fatal message is taken over: the
// end throws back to the caller instead of ending the process, and the caller then releases
// what the process's end would have, so the next run starts as a new process would.
#pragma once

#include "app/codec_binding.h"
#include "app/frame_window.h"
#include "game/puzzle.h"
#include "platform/core/window_internal.h"
#include "platform/headless/headless.h"
#include "platform/window.h"
#include "sound/music.h"

struct ProcessEnded {
    int code;
};

// Until the next headless::reset(), the program's end throws ProcessEnded.
inline void throwOnProcessEnd() {
    platform::headless::onProcessEnd([](int code) { throw ProcessEnded{code}; });
}

// After a run that ended by the throw: its windows (their teardown releases the screen, the
// board and the image library as a closed window does), the messages left for its loop (the
// quit the frame's teardown posts), and what a run that ended before its window was made still
// holds.
inline void releaseEndedRun() {
    while (!platform::core::topLevelWindows().empty())
        platform::destroyWindow(platform::core::topLevelWindows().back());
    platform::Message message;
    while (platform::peekMessage(message, true)) {
    }
    stopMusic();
    puzzleShutdown();
    unbindCodecLibrary();
    releaseButtonFont();
}
