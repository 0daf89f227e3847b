// Opening a page or file with the desktop's opener, xdg-open, which hands it to the application
// the user chose. Its status is all there is to know: it may return before the application shows.
#include "platform/desktop/services.h"

#include "platform/desktop/run_program.h"

namespace platform::desktop {

bool openWithOpener(const char* target, std::string& error) {
    const std::string what = target ? target : "";
    if (what.empty()) {
        error = "Nothing to open was given.";
        return false;
    }
    // xdg-open reads a leading dash as one of its options; "./" keeps such a name a path.
    const std::string argument = what.front() == '-' ? "./" + what : what;
    std::string failure;
    const ProgramRun run = runTool({"xdg-open", argument}, failure);
    if (run.succeeded()) return true;
    if (run.outcome == ProgramRun::Outcome::Missing) {
        const bool webAddress = what.find("://") != std::string::npos;
        error = std::string("No program to open ") + (webAddress ? "web pages" : "files") +
                " was found (xdg-open is not installed).";
        return false;
    }
    error = "\"" + what + "\" could not be opened: " + failure + ".";
    return false;
}

} // namespace platform::desktop
