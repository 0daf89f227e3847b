// Reading the command line and carrying it out: everything here runs before the display is
// opened, so a mistyped argument or a title check never needs a window.
#include "app/command_line.h"

#include "app/codec_binding.h"
#include "app/photo_title.h"
#include "app/startup.h"
#include "app/title_check.h"
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr const char* kProgram = "picture-puzzle";

// Builds a UsageError command whose message carries the "picture-puzzle: " prefix that runCommand
// prints to stderr.
Command usageError(std::string reason) {
    return {Action::UsageError, {}, false, std::string(kProgram) + ": " + std::move(reason)};
}

std::string inQuotes(std::string_view text) {
    return "'" + std::string(text) + "'";
}

// Tells a folder (a title) from a file (a picture); anything else cannot be played.
Command commandForPath(Command command) {
    // The error_code overload keeps a missing or unreadable path from throwing; it then shows up
    // as a status that does not exist.
    std::error_code error;
    const fs::file_status status = fs::status(command.path, error);
    if (!fs::exists(status)) return usageError(inQuotes(command.path) + ": no such file or folder");
    // A folder keeps the action it came with, PlayTitle or CheckTitle.
    if (fs::is_directory(status)) return command;
    if (!fs::is_regular_file(status))
        return usageError(inQuotes(command.path) + " is neither a folder nor a file");
    // For example "--check photo.jpg" is refused here, because only a title folder can be checked.
    if (command.action == Action::CheckTitle)
        return usageError("--check takes a title folder, not the file " + inQuotes(command.path));
    command.action = Action::PlayPicture;
    return command;
}

void printProblems(const std::vector<std::string>& problems) {
    for (const std::string& line : problems)
        std::printf("%s\n", line.c_str());
}

bool enterFolder(const std::string& folder) {
    // An empty folder means staying in the working folder; otherwise the process changes into it
    // so the later work runs relative to the title.
    if (folder.empty() || ::chdir(folder.c_str()) == 0) return true;
    std::fprintf(stderr, "%s: cannot enter %s: %s\n", kProgram, inQuotes(folder).c_str(),
                 std::strerror(errno));
    return false;
}

int checkTitleIn(const std::string& folder) {
    if (!enterFolder(folder)) return 1;
    // The library is bound only for the check and unbound before the problems are printed.
    if (!loadCodecLibrary(nullptr)) {
        printProblems({std::string(kCodecLibraryName) + " not found"});
        return 1;
    }
    const std::vector<std::string> problems = checkTitle();
    unbindCodecLibrary();
    printProblems(problems);
    // The exit status is 0 only when the check found no problem at all.
    return problems.empty() ? 0 : 1;
}

int play(const std::string& folder) {
    if (!enterFolder(folder)) return 1;
    if (!platform::initialise()) return 1;
    // The window side starts with an empty command line; everything it needs was settled here,
    // including the working folder.
    const int result = WinMain(nullptr, nullptr, "", platform::kShowNormal);
    platform::shutdown();
    return result;
}

// A picture that cannot be played is told before any window opens.
int playPicture(const std::string& picture) {
    if (!loadCodecLibrary(nullptr)) {
        std::fprintf(stderr, "%s: %s not found\n", kProgram, kCodecLibraryName);
        return 1;
    }
    std::string error;
    // An empty folder means failure, with the reason left in error.
    const std::string folder = makePhotoTitle(picture, sampleTitleFolder(), error);
    // The library is released before play, so the game itself starts with nothing bound.
    unbindCodecLibrary();
    if (folder.empty()) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgram, picture.c_str(), error.c_str());
        return 1;
    }
    return play(folder);
}

// With --sample and no path the sample title stands in for the path.
std::string resolvedFolder(const Command& command, bool& found) {
    found = true;
    // Without --sample, or with a path given, the path is returned unchanged, possibly empty,
    // which then means the working folder.
    if (!command.sample || !command.path.empty()) return command.path;
    const std::string sample = sampleTitleFolder();
    if (sample.empty()) {
        std::fprintf(stderr, "%s: the sample title is not installed\n", kProgram);
        found = false;
    }
    return sample;
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

} // namespace

Command parseCommandLine(int argc, const char* const* argv) {
    Command command;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // A lone "-" is taken as a path, and after "--" every argument is, even one starting with
        // a dash.
        if (!optionsEnded && argument.starts_with("-") && argument.size() > 1) {
            if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                // Help and version return at once and ignore the rest of the line, but an unknown
                // option or a second path seen earlier has already returned its error.
                return {Action::ShowHelp, {}, false, {}};
            } else if (argument == "--version") {
                return {Action::ShowVersion, {}, false, {}};
            } else if (argument == "--check") {
                command.action = Action::CheckTitle;
            } else if (argument == "--sample") {
                command.sample = true;
            } else {
                return usageError("unknown option " + inQuotes(argument) + " (see " + kProgram +
                                  " --help)");
            }
        } else if (command.path.empty()) {
            // Options may come before or after the path; "--check --sample" with no path checks
            // the sample title.
            command.path = argument;
        } else {
            return usageError("one title or picture at a time, not both " + inQuotes(command.path) +
                              " and " + inQuotes(argument));
        }
    }
    // Only a given path is looked at on disk; with none, the command stays a PlayTitle or
    // CheckTitle of the working folder or the sample.
    return command.path.empty() ? command : commandForPath(command);
}

int runCommand(const Command& command) {
    switch (command.action) {
    case Action::ShowHelp:
        std::fputs(helpText().c_str(), stdout);
        return 0;
    case Action::ShowVersion:
        std::printf("%s %s\n", kProgram, PUZZLE_VERSION);
        return 0;
    case Action::UsageError:
        std::fprintf(stderr, "%s\n", command.error.c_str());
        return kUsageExitStatus;
    case Action::PlayPicture:
        return playPicture(command.path);
    case Action::CheckTitle:
    // Both title actions share the folder resolution and entering below; PlayPicture has already
    // returned.
    case Action::PlayTitle:
        break;
    }
    bool found = false;
    const std::string folder = resolvedFolder(command, found);
    // Reached only with --sample, no path and no sample installed; the reason has already gone to
    // stderr.
    if (!found) return 1;
    return command.action == Action::CheckTitle ? checkTitleIn(folder) : play(folder);
}

std::string helpText() {
    return "Usage: picture-puzzle [--sample] [TITLE-FOLDER | PICTURE-FILE]\n"
           "       picture-puzzle --check [TITLE-FOLDER]\n"
           "\n"
           "Plays the picture sliding puzzle of a title: a folder holding gsetup.ini, its\n"
           "picture, music and closing text. Without a path it plays the working folder.\n"
           "A picture file (JPEG, PNG, BMP, GIF, WebP) is played at once as a title made\n"
           "for it in the cache folder.\n"
           "\n"
           "Options:\n"
           "  --sample    play the bundled sample title when no path is given\n"
           "  --check     list every problem of the title (default: the working folder)\n"
           "              without opening a window; exit status 0 when it is sound, 1 if not\n"
           "  --help      show this help and exit\n"
           "  --version   show the version and exit\n"
           "\n"
           "Keys:\n"
           "  arrow keys         slide the tile next to the gap in the arrow's direction\n"
           "  Enter, Escape      press OK in a message\n"
           "  F2, Ctrl+N         scramble (new game)\n"
           "  F1                 help\n"
           "  Ctrl+P             print (once solved)\n"
           "  Ctrl+B             make the picture the desktop background (once solved)\n"
           "  Ctrl+Q             quit\n"
           "\n"
           "Exit status: 0 done, 1 failed (or the title has problems), 2 bad command line.\n";
}

std::string sampleTitleFolder() {
    // The installed layout puts the sample under share beside the executable's bin-style parent
    // folder.
    const fs::path installed =
        fs::path(platform::executableDirectory()) / ".." / "share" / "picture-puzzle" / "sample";
    // The installed path is normalised so the "/.." does not stay in what is printed or entered.
    if (isFolder(installed)) return installed.lexically_normal().string();
    // The build-time source path is used only when no installed sample exists.
    const fs::path built = PUZZLE_SOURCE_SAMPLE_TITLE;
    return isFolder(built) ? built.string() : std::string();
}
