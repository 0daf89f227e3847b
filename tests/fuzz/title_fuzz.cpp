// A whole title: the input is a settings file and a picture, split at the first zero byte. They
// are written into a fresh title folder, and the program is started on the headless backend
// and runs through start-up into its first seconds of play, closed from outside on the virtual
// clock.
//
// A bad title ends the program with a fatal message and exit code 1. The backend's end-of-
// process hook throws that end back here instead, the stack unwinding through the game as it
// goes, and what a real process end would have released (windows, the board, the image
// library) is released before the next input, as if a new process started.
#include "app/settings.h"
#include "app/startup.h"
#include "game/puzzle.h"
#include "platform/core/window_internal.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/ended_run.h"
#include "tests/support/title_folder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace headless = platform::headless;

// Small pictures keep a run short; the decoders have targets of their own.
constexpr std::size_t kMaxPictureBytes = 256 * 1024;
// Three seconds of play after the loading box's three: the board is drawn, waits and scrambles.
constexpr std::uint32_t kCloseAtMs = 6000;

void check(bool holds) {
    if (!holds) __builtin_trap();
}

// The picture goes where the settings point, when they name a plain file of the title folder.
bool isPlainFileName(const char* name) {
    return *name && std::strchr(name, '/') == nullptr && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0 && std::strcmp(name, "gsetup.ini") != 0;
}

void writeTitle(const TitleFolder& title, std::string_view settings, std::string_view picture) {
    title.write("gsetup.ini", settings);
    char name[kImageNameSize];
    readSettingString("image", name, sizeof name);
    if (isPlainFileName(name)) title.write(name, picture);
}

void startAfresh() {
    headless::reset();
    headless::setDisplay({640, 480}, {0, 0, 640, 480});
    throwOnProcessEnd();
    headless::at(kCloseAtMs, [] {
        platform::Window* client = clientWindow();
        if (!platform::isWindow(client)) return;
        // A title the game took is in play by now: its board left the pause before the scramble.
        check(puzzleBoard() && puzzleBoard()->phase() >= BoardPhase::Scrambling);
        headless::requestClose(platform::getParent(client));
    });
    frameClock = {};
}

void playTitle() {
    startAfresh();
    try {
        check(WinMain(nullptr, nullptr, "", platform::kShowNormal) == 0);
        // A run that ends by itself has closed everything it opened.
        check(platform::core::topLevelWindows().empty());
    } catch (const ProcessEnded& end) {
        // A bad title ends with code 1 and a message saying why.
        check(end.code == 1);
        check(!headless::messageBoxes().empty() &&
              headless::messageBoxes().back().caption == "Error");
        releaseEndedRun();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Anything the game would keep for the user (the wallpaper) stays in a folder of its own.
    static const std::string dataHome =
        (std::filesystem::temp_directory_path() / "fuzz-title-data").string();
    ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view settings = input.substr(0, split);
    const std::string_view picture =
        split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    if (picture.size() > kMaxPictureBytes) return 0;

    TitleFolder title;
    writeTitle(title, settings, picture);
    playTitle();
    return 0;
}
