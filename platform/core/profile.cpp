// The INI reader, and the reading of whole files that every reader of title files shares.
//
// Settings files are read afresh at every call, so an edited file takes
// effect at once and nothing is cached.
//
// The file format as read here:
// - an optional UTF-8 byte order mark; lines end in CR LF, LF or a lone CR;
// - blank lines and lines starting with ';' or '#' are skipped (a ';' after a value belongs
//   to the value);
// - "[name]" opens a section; blanks inside the brackets and any text after ']' are ignored,
//   and a line starting with '[' but without ']' is skipped like a comment;
// - "key = value" inside a section; a line without '=' is skipped.
// Only the first section with the requested name is searched: a repeated section is not
// merged into it. Within it the first line with the key wins.
#include "platform/core/profile.h"

#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace core {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, {}, lowerAscii, lowerAscii);
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view unquote(std::string_view value) {
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return quoted ? value.substr(1, value.size() - 2) : value;
}

// Takes the next line off the front of rest, whatever ends it.
std::string_view takeLine(std::string_view& rest) {
    const std::size_t end = rest.find_first_of("\r\n");
    const std::string_view line = rest.substr(0, end);
    if (end == std::string_view::npos) {
        rest = {};
        return line;
    }
    const bool crLf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
    rest.remove_prefix(end + (crLf ? 2 : 1));
    return line;
}

// The name in a "[name]" line (already trimmed), nullopt for any other line.
std::optional<std::string_view> sectionName(std::string_view line) {
    if (line.empty() || line.front() != '[') return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trimBlanks(line.substr(1, close - 1));
}

bool isSkipped(std::string_view line) {
    return line.empty() || line.front() == ';' || line.front() == '#';
}

std::optional<std::string_view> lookUp(std::string_view text, const char* section,
                                       const char* key) {
    if (!section || !key) return std::nullopt;
    return findProfileValue(text, section, key);
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Why a file of this kind is not read, "" for a regular file.
std::string notRegularBecause(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return {};
    return S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
}

// The file's text for the INI reader: empty when it cannot be read.
std::string profileText(const char* path) {
    std::string ignored;
    return path ? readWholeFile(path, kMaxProfileFileBytes, ignored).value_or(std::string())
                : std::string();
}

// Copies value into buffer, cut to size - 1 characters and terminated; nothing when size is 0.
int copyCut(std::string_view value, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const std::size_t count = std::min(value.size(), std::size_t(size) - 1);
    std::copy_n(value.begin(), count, buffer);
    buffer[count] = '\0';
    return int(count);
}

} // namespace

std::optional<std::string_view> findProfileValue(std::string_view text, std::string_view section,
                                                 std::string_view key) {
    if (text.starts_with(kUtf8ByteOrderMark)) text.remove_prefix(kUtf8ByteOrderMark.size());
    bool inSection = false;
    while (!text.empty()) {
        const std::string_view line = trimBlanks(takeLine(text));
        if (isSkipped(line)) continue;
        if (line.front() == '[') {
            const auto name = sectionName(line);
            if (!name) continue;
            if (inSection) return std::nullopt; // the first matching section has ended
            inSection = equalsIgnoringCase(*name, section);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos) continue;
        if (equalsIgnoringCase(trimBlanks(line.substr(0, equals)), key))
            return unquote(trimBlanks(line.substr(equals + 1)));
    }
    return std::nullopt;
}

int parseProfileInt(std::string_view value) {
    std::size_t i = 0;
    while (i < value.size() && isBlank(value[i]))
        ++i;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
    // Saturates just past the int range, so any longer run of digits stays clamped.
    constexpr std::int64_t kSaturated = std::int64_t(INT_MAX) + 1;
    std::int64_t magnitude = 0;
    for (; i < value.size() && isDigit(value[i]); ++i)
        magnitude = std::min(magnitude * 10 + (value[i] - '0'), kSaturated);
    return int(std::clamp<std::int64_t>(negative ? -magnitude : magnitude, INT_MIN, INT_MAX));
}

int profileStringFromText(std::string_view text, const char* section, const char* key,
                          const char* defaultValue, char* buffer, int size) {
    const auto value = lookUp(text, section, key);
    return copyCut(value ? *value : std::string_view(defaultValue ? defaultValue : ""), buffer,
                   size);
}

int profileIntFromText(std::string_view text, const char* section, const char* key,
                       int defaultValue) {
    const auto value = lookUp(text, section, key);
    return value ? parseProfileInt(*value) : defaultValue;
}

} // namespace core

int readProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                      int size, const char* path) {
    return core::profileStringFromText(core::profileText(path), section, key, defaultValue, buffer,
                                       size);
}

int readProfileInt(const char* section, const char* key, int defaultValue, const char* path) {
    return core::profileIntFromText(core::profileText(path), section, key, defaultValue);
}

std::string profileFileProblem(const char* path) {
    struct stat info {};
    if (!path || (::stat(path, &info) != 0 && errno == ENOENT)) return {};
    std::string reason;
    readWholeFile(path, core::kMaxProfileFileBytes, reason);
    return reason;
}

std::FILE* openFileForReading(const char* path, std::string& reason) {
    struct stat info {};
    if (::stat(path, &info) != 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    reason = core::notRegularBecause(info);
    if (!reason.empty()) return nullptr;
    // The file may have been swapped for a FIFO since: a non-blocking open cannot wait for a
    // writer, and the descriptor is checked again before anything is read.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    reason = ::fstat(fd, &info) == 0 ? core::notRegularBecause(info) : std::strerror(errno);
    std::FILE* file = nullptr;
    if (reason.empty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        file = ::fdopen(fd, "rb");
    if (!file) {
        if (reason.empty()) reason = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

std::optional<std::string> readWholeFile(const char* path, std::size_t maxBytes,
                                         std::string& reason) {
    const std::unique_ptr<std::FILE, core::FileCloser> file(openFileForReading(path, reason));
    if (!file) return std::nullopt;
    std::string content;
    char chunk[4096];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get())) {
        if (got > maxBytes - content.size()) {
            reason = "it is larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
        content.append(chunk, got);
    }
    if (std::ferror(file.get())) {
        reason = std::strerror(errno);
        return std::nullopt;
    }
    return content;
}

} // namespace platform
