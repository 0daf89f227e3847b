// The layer's start and end, time, shared libraries, resources, files and folders, the
// display, message boxes and ending the process.
#include "platform/platform.h"

#include "platform/core/backend.h"
#include "platform/core/resource_table.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool fileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) return true;
    }
}

// A box is as wide as its longest line: past about 170 characters it is wider than a 1280-pixel
// screen, and the end of the message, where the reason is, cannot be seen.
constexpr std::size_t kBoxLineBytes = 80;

bool isContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// How much of text the next line of a box takes: up to its own line end when that fits,
// else through the last space that fits (the space stays at the line's end, unseen), else -
// inside a long path - through the last '/' that fits, else as much as fits without cutting
// a UTF-8 character.
std::size_t nextLineLength(std::string_view text) {
    const std::size_t newline = text.find('\n');
    if (newline <= kBoxLineBytes) return newline + 1;
    if (text.size() <= kBoxLineBytes) return text.size();
    const std::string_view room = text.substr(0, kBoxLineBytes);
    for (const char breakAfter : {' ', '/'})
        if (const std::size_t at = room.rfind(breakAfter); at != std::string_view::npos)
            return at + 1;
    std::size_t length = kBoxLineBytes;
    while (length > 1 && isContinuationByte(text[length]))
        --length;
    return length;
}

std::string wrapForBox(std::string_view text) {
    std::string wrapped;
    while (!text.empty()) {
        const std::size_t length = nextLineLength(text);
        wrapped.append(text.substr(0, length));
        text.remove_prefix(length);
        if (!text.empty() && wrapped.back() != '\n') wrapped += '\n';
    }
    return wrapped;
}

} // namespace

bool initialise() {
    return backend::open();
}
void shutdown() {
    backend::close();
}

std::uint32_t clockMs() {
    return backend::clockMs();
}
void sleepMs(std::uint32_t ms) {
    backend::sleepMs(ms);
}
std::int64_t calendarSeconds() {
    return backend::calendarSeconds();
}

std::string executableDirectory() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string_view full(path, std::size_t(length));
    const std::size_t slash = full.rfind('/');
    return slash == 0 ? "/" : std::string(full.substr(0, slash));
}

Library* loadLibrary(const char* nameOrPath) {
    if (!nameOrPath || !*nameOrPath) return nullptr;
    const auto open = [](const std::string& path) {
        return static_cast<Library*>(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL));
    };
    if (std::strchr(nameOrPath, '/')) return open(nameOrPath);
    for (const std::string& folder : {executableDirectory(), std::string(".")}) {
        const std::string candidate = folder + "/" + nameOrPath;
        if (fileExists(candidate))
            if (Library* library = open(candidate)) return library;
    }
    return open(nameOrPath);
}

Library* loadPrivateLibrary(const char* name) {
    const std::string besideExecutable = executableDirectory();
    for (const std::string& folder :
         {besideExecutable, besideExecutable + "/" + PUZZLE_LIBRARY_DIR_FROM_BIN}) {
        const std::string path = folder + "/" + name;
        if (fileExists(path))
            if (Library* library = loadLibrary(path.c_str())) return library;
    }
    return loadLibrary(name);
}

void* findSymbol(Library* library, const char* name) {
    return library ? ::dlsym(library, name) : nullptr;
}

void freeLibrary(Library* library) {
    if (library) ::dlclose(library);
}

std::span<const std::uint8_t> findResource(int id, const char* type) {
    for (const core::ResourceEntry* entry = core::kResourceTable; entry->type; ++entry)
        if (entry->id == id && std::strcmp(entry->type, type) == 0)
            return {entry->data, entry->size};
    return {};
}

bool currentDirectory(char* buffer, std::size_t size) {
    char path[PATH_MAX];
    if (!::getcwd(path, sizeof path)) return false;
    const std::size_t length = std::strlen(path);
    if (length + 1 > size) {
        errno = ERANGE;
        return false;
    }
    std::memcpy(buffer, path, length + 1);
    return true;
}

std::string temporaryDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool createTemporaryFile(const char* folder, const char* prefix, char* buffer, std::size_t size) {
    std::string pattern = std::string(folder) + "/" + prefix + "XXXXXX";
    if (pattern.size() + 1 > size) return false;
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return false;
    ::close(fd);
    std::memcpy(buffer, pattern.c_str(), pattern.size() + 1);
    return true;
}

bool deleteFile(const char* path) {
    return ::unlink(path) == 0;
}

std::string userDataDirectory() {
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        base = std::string(home) + "/.local/share";
    else
        return {};
    const std::string folder = base + "/picture-puzzle";
    return makeFolders(folder) ? folder : std::string();
}

Rect workArea() {
    return backend::workArea();
}
Size screenSize() {
    return backend::screenSize();
}

int messageBox(Window*, const char* text, const char* caption, std::uint32_t flags) {
    // The owner is not used: a box placed by a window manager-less display next to its
    // owner lands in the wrong place, and the game's boxes all end or pause the game anyway.
    // Standard error gets the message on one line, the box wrapped to fit the screen.
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    std::fflush(stderr);
    backend::messageBox(wrapForBox(text ? text : "").c_str(), caption ? caption : "Error", flags);
    return 1;
}

void exitProcess(int code) {
    std::fflush(nullptr);
    backend::processEnding(code);
    std::exit(code);
}

void terminateProcess(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace platform
