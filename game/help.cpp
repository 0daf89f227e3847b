// The Help command: the help page that ships with the game, or the maker's help page on the
// web when the build names a site for it, opened in the user's browser.
#include "game/game_screen.h"

#include "platform/desktop.h"
#include "platform/system.h"

#include <filesystem>
#include <string>

namespace {

constexpr const char* kWebHelpPath = "/software/parvella_help.asp";
constexpr const char* kLocalHelpPage = "/help/index.html";

bool isFile(const std::string& path) {
    std::error_code unreadable;
    return std::filesystem::is_regular_file(path, unreadable);
}

// Beside the executable as the build lays it out, else in the installation's data folder (seen
// from the executable's, fixed when the build was configured). The first place is named when
// neither has it.
std::string localHelpPage() {
    const std::string executableFolder = platform::executableDirectory();
    const std::string beside = executableFolder + kLocalHelpPage;
    const std::string installed =
        std::filesystem::path(executableFolder + "/" + PUZZLE_DATA_DIR_FROM_BIN + kLocalHelpPage)
            .lexically_normal()
            .string();
    return !isFile(beside) && isFile(installed) ? installed : beside;
}

} // namespace

void GameScreen::openHelp() {
    const std::string site = PUZZLE_HELP_SITE;
    const std::string address = site.empty() ? localHelpPage() : site + kWebHelpPath;
    std::string error;
    if (site.empty() && !isFile(address))
        error = "the page " + address + " is missing";
    else if (platform::openWithDesktop(address.c_str(), error))
        return;
    const std::string message = "The help page could not be opened: " + error + ".";
    showMessage(message.c_str(), 400, 300);
}
