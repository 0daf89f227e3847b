// The Help command: the help page that ships with the game, or the maker's help page on the
// web when the build names a site for it, opened in the user's browser.
#include "game/game_screen.h"

#include "platform/desktop.h"
#include "platform/system.h"

#include <filesystem>
#include <string>

namespace {

constexpr const char* kWebHelpPath = "/software/parvella_help.asp";
// Beside the executable, as the build and an installation lay it out.
constexpr const char* kLocalHelpPage = "/help/index.html";

} // namespace

void GameScreen::openHelp() {
    const std::string site = PUZZLE_HELP_SITE;
    const std::string address =
        site.empty() ? platform::executableDirectory() + kLocalHelpPage : site + kWebHelpPath;
    std::string error;
    std::error_code unreadable;
    if (site.empty() && !std::filesystem::is_regular_file(address, unreadable))
        error = "the page " + address + " is missing";
    else if (platform::openWithDesktop(address.c_str(), error))
        return;
    const std::string message = "The help page could not be opened: " + error + ".";
    showMessage(message.c_str(), 400, 300);
}
