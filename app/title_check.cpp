// Checking a title without playing it. The integer settings go through the game's own rules
// (game/puzzle.h) with a reader that lists a problem instead of ending the program.
#include "app/title_check.h"

#include "app/codec_binding.h"
#include "app/settings.h"
#include "app/startup.h"
#include "game/puzzle.h"
#include "platform/audio.h"
#include "platform/system.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A picture whose shape differs from its nominal size by more than this is squeezed visibly.
constexpr double kAspectTolerance = 0.02;

std::string format(const char* pattern, const std::string& a, const std::string& b = {}) {
    char line[8192];
    std::snprintf(line, sizeof line, pattern, a.c_str(), b.c_str());
    return line;
}

std::string readString(const char* key) {
    char value[kMaxPath];
    readSettingString(key, value, sizeof value);
    return value;
}

bool isWholeNumber(const std::string& text) {
    std::size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

class TitleCheck {
  public:
    std::vector<std::string> run() {
        if (const std::string problem = settingsFileProblem(); !problem.empty()) return {problem};
        if (!fs::exists("gsetup.ini", ignored_)) {
            char folder[kMaxPath] = ".";
            platform::currentDirectory(folder, sizeof folder);
            return {format("gsetup.ini: not found in %s", folder)};
        }
        const PictureSize nominal = checkNominalSize();
        checkGrid(nominal);
        readInt("showtimecompletion", INT_MIN, INT_MAX);
        checkPicture(nominal);
        checkClosingText();
        checkMusic("bckgmusic");
        checkMusic("finalmusic");
        return problems_;
    }

  private:
    // The reader handed to the game's rules. A bad key counts as its highest allowed value for
    // the keys whose ranges depend on it, so only certain problems of those are listed.
    int readInt(const char* key, int low, int high) {
        const std::string text = readString(key);
        int value = 0;
        std::string problem = integerSettingProblem(key, low, high, value);
        if (!text.empty() && !isWholeNumber(text))
            problem =
                format("gsetup.ini: key %s is \"%s\", which is not a whole number.", key, text);
        if (problem.empty()) return value;
        problems_.push_back(problem);
        return high;
    }

    PictureSize checkNominalSize() {
        const std::size_t before = problems_.size();
        const PictureSize nominal = readNominalSize(
            [this](const char* key, int low, int high) { return readInt(key, low, high); });
        return problems_.size() == before ? nominal : PictureSize{0, 0};
    }

    // The grid is judged on the board of the smallest screen the game supports: a grid that
    // fits there fits on every screen.
    void checkGrid(PictureSize nominal) {
        int width = kMinClientWidth - kClientExtraWidth;
        int height = kMinClientHeight - kClientExtraHeight;
        if (nominal.width > 0) fitPictureSize(width, height, nominal.width, nominal.height);
        const int boardWidth = nominal.width > 0 ? nominal.width : width;
        const int boardHeight = nominal.width > 0 ? nominal.height : height;
        readBoardGrid(boardWidth, boardHeight, [this](const char* key, int low, int high) {
            return readInt(key, low, high);
        });
    }

    void checkPicture(PictureSize nominal) {
        const std::string full = readString("image");
        char name[kImageNameSize];
        readSettingString("image", name, sizeof name);
        if (full.size() >= sizeof name)
            problems_.push_back(format("gsetup.ini: key image is longer than %s characters: the "
                                       "game reads only \"%s\".",
                                       std::to_string(sizeof name - 1), name));
        Image* picture = codecLoadImage(name);
        if (!picture) {
            problems_.push_back(
                format("The picture \"%s\" could not be loaded: %s", name, codecLastError()));
            return;
        }
        const double actual = double(picture->width) / picture->height;
        codecFreeImage(picture);
        if (nominal.width <= 0) return;
        const double expected = double(nominal.width) / nominal.height;
        if (std::fabs(actual / expected - 1.0) > kAspectTolerance)
            problems_.push_back(format("The picture \"%s\" is not shaped like its nominal size "
                                       "(image_w x image_h): %s.",
                                       name, describeShapes(actual, expected)));
    }

    static std::string describeShapes(double actual, double expected) {
        char text[128];
        std::snprintf(text, sizeof text, "%.3f:1 against %.3f:1", actual, expected);
        return text;
    }

    void checkClosingText() {
        const std::string name = readString("finaltext");
        if (name.empty()) return;
        const std::string reason = unreadableBecause(name);
        if (!reason.empty())
            problems_.push_back(format("The closing text \"%s\" cannot be read: %s", name, reason));
    }

    // Why the game would show no text from the file, or "" when it can read it. An empty file
    // is read as no text, which is not a fault.
    std::string unreadableBecause(const std::string& name) {
        if (!fs::is_regular_file(name, ignored_))
            return fs::exists(name, ignored_) ? "it is not a file" : "no such file";
        std::FILE* file = std::fopen(name.c_str(), "rb");
        if (!file) return std::strerror(errno);
        const bool failed = std::fgetc(file) == EOF && std::ferror(file);
        std::fclose(file);
        return failed ? "the file cannot be read" : "";
    }

    void checkMusic(const char* key) {
        const std::string name = readString(key);
        if (name.empty()) return;
        char path[kMaxPath];
        std::string reason;
        if (!platform::currentDirectory(path, sizeof path) ||
            !joinPath(path, sizeof path, name.c_str()))
            reason = "the path is too long";
        else if (platform::checkMusic(path, reason))
            return;
        problems_.push_back(format("The music \"%s\" cannot be played: %s", name, reason));
    }

    std::vector<std::string> problems_;
    std::error_code ignored_;
};

} // namespace

std::vector<std::string> checkTitle() {
    return TitleCheck().run();
}
