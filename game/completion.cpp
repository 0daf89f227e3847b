// The end of a game: the buttons it unlocks, the closing music and the message with the
// solving time and the title's closing text.
#include "game/game_screen.h"

#include "app/shell_values.h"
#include "platform/system.h"
#include "sound/music.h"
#include "ui/label_button.h"

#include <cstdio>

namespace {

constexpr const char* kCongratulations =
    "CONGRATULATIONS!\nYou have solved the puzzle in %s minutes.";
constexpr const char* kSeparator = "\n-------\n";

void enable(const MenuPanel& menu, int id) {
    if (Widget* button = menu.findChild(id)) button->setEnabled(true);
}

} // namespace

std::string composeCompletionText(bool showTime, std::uint32_t seconds, const char* closing) {
    const std::string closingText = closing ? closing : "";
    if (!showTime) return closingText;
    char time[32];
    std::snprintf(time, sizeof time, "%i:%02i", int(seconds / 60), int(seconds % 60));
    char message[128];
    std::snprintf(message, sizeof message, kCongratulations, time);
    std::string text = message;
    if (!closingText.empty()) text += kSeparator + closingText;
    return text;
}

// The time counts from the start of the game, the pause and the scramble included. The closing
// music plays while the message stands; then the background music starts again from its
// beginning, or the closing music stops when there is no background music.
void GameScreen::runCompletion() {
    if (completed) return;
    completed = true;
    enable(menu, kButtonPrint);
    enable(menu, kButtonWallpaper);
    if (finalMusicPath[0] != '\0') playMusic(clientWindow(), finalMusicPath, false);
    const bool showTime = readSettingInt("showtimecompletion") != 0;
    const std::uint32_t seconds = (platform::clockMs() - gameStartTick) / 1000;
    const std::string text = composeCompletionText(showTime, seconds, finalText.get());
    if (!text.empty()) showMessage(text.c_str(), 400, 300);
    if (backgroundMusicPath[0] != '\0' && finalMusicPath[0] != '\0')
        playMusic(clientWindow(), backgroundMusicPath, true);
    else if (finalMusicPath[0] != '\0')
        stopMusic();
}
