// Reading the title's settings file.
#include "app/settings.h"

#include "platform/platform.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSection = "MAIN";
constexpr const char* kFileName = "gsetup.ini";
// Passed as every integer read's default: reading it back means the key is missing.
constexpr int kMissingSentinel = -1234567890;

// The settings file's full path, rebuilt at every read, so a title run from another folder
// later in the same process would still be found.
const char* settingsPath() {
    static char path[kMaxPath];
    titleFilePath(kFileName, path);
    return path;
}

// The value as the file writes it: a number past the integer range reads clamped, and the
// player looks for what the file says. A long one is cut, or the range would be pushed out.
std::string writtenValue(const char* key) {
    constexpr std::size_t kShown = 40;
    char value[kShown + 2];
    readSettingString(key, value, sizeof value);
    const std::string text = value;
    return text.size() > kShown ? text.substr(0, kShown) + "..." : text;
}

std::string missingKeyProblem(const char* key) {
    const std::string fileProblem = settingsFileProblem();
    if (!fileProblem.empty()) return fileProblem;
    return std::string("gsetup_read_int: key ") + key + " not found";
}

} // namespace

void readSettingString(const char* key, char* buffer, int size) {
    platform::readProfileString(kSection, key, "", buffer, size, settingsPath());
}

int readSettingInt(const char* key) {
    return readSettingIntInRange(key, INT_MIN, INT_MAX);
}

int readSettingIntInRange(const char* key, int low, int high) {
    int value = 0;
    const std::string problem = integerSettingProblem(key, low, high, value);
    if (!problem.empty()) fatalError("%s", problem.c_str());
    return value;
}

std::string integerSettingProblem(const char* key, int low, int high, int& value) {
    value = platform::readProfileInt(kSection, key, kMissingSentinel, settingsPath());
    if (value == kMissingSentinel) return missingKeyProblem(key);
    if (value >= low && value <= high) return {};
    char problem[256];
    std::snprintf(problem, sizeof problem,
                  "gsetup.ini: key %s is %s, but it must be between %d and %d.", key,
                  writtenValue(key).c_str(), low, high);
    return problem;
}

std::string settingsFileProblem() {
    const std::string reason = platform::profileFileProblem(settingsPath());
    return reason.empty() ? reason : std::string(kFileName) + " cannot be read: " + reason + ".";
}

void titleFilePath(const char* name, char* path) {
    if (!platform::currentDirectory(path, kMaxPath)) {
        if (errno == ERANGE || errno == ENAMETOOLONG)
            fatalError("The working directory's path is longer than %zu bytes.", kMaxPath - 1);
        fatalError("The working directory cannot be read: %s.", std::strerror(errno));
    }
    // A name this long would push the reason out of the message: its start says enough.
    constexpr int kShownName = 60;
    if (!joinPath(path, kMaxPath, name))
        fatalError("The path of \"%.*s%s\" is longer than %zu bytes.", kShownName, name,
                   std::strlen(name) > kShownName ? "..." : "", kMaxPath - 1);
}

bool joinPath(char* path, std::size_t capacity, const char* name) {
    const std::size_t length = std::strlen(path);
    const bool needsSeparator = length > 0 && path[length - 1] != '/' && path[length - 1] != '\\';
    const std::size_t nameLength = std::strlen(name);
    if (length + needsSeparator + nameLength + 1 > capacity) return false;
    if (needsSeparator) path[length] = '/';
    std::memcpy(path + length + needsSeparator, name, nameLength + 1);
    return true;
}

void fatalError(const char* format, ...) {
    char message[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    platform::messageBox(nullptr, message, "Error", platform::kBoxOk | platform::kBoxIconError);
    platform::exitProcess(1);
}
