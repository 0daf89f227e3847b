// The wallpaper. The desktop is told apart from the environment; each desktop is set with its own
// tool, run without a shell.
//
// Desktops cache a wallpaper by its file's path: GNOME keeps the picture it loaded for a file,
// KDE Plasma ignores a wallpaper equal to the one it shows, and Xfce reacts only to a changed
// setting, so handing them the game's file, whose path never changes, would keep the old picture
// on screen. A file URI with a query or fragment does not help: GLib before 2.78 refuses a local
// URI with a fragment, and later ones drop both, leaving the same file. So every setting gets a
// copy of the picture under a name never used before, beside the game's file; once the desktop
// has taken it, the copies before it are removed, and a copy the desktop refused goes at once.
#include "platform/desktop/services.h"

#include "platform/core/bmp.h"
#include "platform/core/write_all.h"
#include "platform/desktop/run_program.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <span>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::desktop {
namespace {

enum class Desktop { Unknown, Gnome, Cinnamon, Mate, Plasma, Xfce };

struct Session {
    Desktop desktop = Desktop::Unknown;
    std::string named; // what the environment calls the desktop; empty when it names none
};

struct KnownName {
    const char* name;
    Desktop desktop;
};

// The entries of XDG_CURRENT_DESKTOP, compared without case. Unity and the GNOME variants keep
// GNOME's background settings.
constexpr KnownName kCurrentDesktops[] = {
    {"GNOME", Desktop::Gnome},
    {"GNOME-Classic", Desktop::Gnome},
    {"GNOME-Flashback", Desktop::Gnome},
    {"Unity", Desktop::Gnome},
    {"X-Cinnamon", Desktop::Cinnamon},
    {"Cinnamon", Desktop::Cinnamon},
    {"MATE", Desktop::Mate},
    {"KDE", Desktop::Plasma},
    {"XFCE", Desktop::Xfce},
};

// Words of DESKTOP_SESSION, which display managers set to a session's name or file ("ubuntu",
// "gnome-xorg", "plasmawayland", "/usr/share/xsessions/xfce").
constexpr KnownName kSessionWords[] = {
    {"gnome", Desktop::Gnome},    {"ubuntu", Desktop::Gnome},
    {"unity", Desktop::Gnome},    {"cinnamon", Desktop::Cinnamon},
    {"mate", Desktop::Mate},      {"kde", Desktop::Plasma},
    {"plasma", Desktop::Plasma},  {"plasmawayland", Desktop::Plasma},
    {"kubuntu", Desktop::Plasma}, {"xfce", Desktop::Xfce},
    {"xubuntu", Desktop::Xfce},
};

const char* desktopName(Desktop desktop) {
    switch (desktop) {
    case Desktop::Gnome:
        return "GNOME";
    case Desktop::Cinnamon:
        return "Cinnamon";
    case Desktop::Mate:
        return "MATE";
    case Desktop::Plasma:
        return "KDE Plasma";
    case Desktop::Xfce:
        return "Xfce";
    case Desktop::Unknown:
        break;
    }
    return "unknown";
}

// Names, words and URIs are ASCII whatever the locale says of other bytes.
bool asciiAlphanumeric(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::vector<std::string> split(const std::string& text, bool (*separator)(char)) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : text) {
        if (!separator(c)) {
            part += c;
            continue;
        }
        if (!part.empty()) parts.push_back(std::move(part));
        part.clear();
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

Desktop lookUp(std::span<const KnownName> names, const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates)
        for (const KnownName& known : names)
            if (strcasecmp(candidate.c_str(), known.name) == 0) return known.desktop;
    return Desktop::Unknown;
}

// XDG_CURRENT_DESKTOP first, then its older kin for sessions that do not set it.
Session currentSession() {
    const std::string current = environment("XDG_CURRENT_DESKTOP");
    const std::string session = environment("DESKTOP_SESSION");
    const Desktop named = lookUp(kCurrentDesktops, split(current, [](char c) { return c == ':'; }));
    if (named != Desktop::Unknown) return {named, current};
    const Desktop fromSession =
        lookUp(kSessionWords, split(session, [](char c) { return !asciiAlphanumeric(c); }));
    if (fromSession != Desktop::Unknown) return {fromSession, session};
    if (!environment("GNOME_DESKTOP_SESSION_ID").empty()) return {Desktop::Gnome, "GNOME"};
    if (environment("KDE_FULL_SESSION") == "true") return {Desktop::Plasma, "KDE"};
    return {Desktop::Unknown, !current.empty() ? current : session};
}

bool waylandSession() {
    return !environment("WAYLAND_DISPLAY").empty() ||
           strcasecmp(environment("XDG_SESSION_TYPE").c_str(), "wayland") == 0;
}

// ---- the picture and its copies -----------------------------------------------------------------

struct BitmapDeleter {
    void operator()(Bitmap* bitmap) const { deleteBitmap(bitmap); }
};
using BitmapHolder = std::unique_ptr<Bitmap, BitmapDeleter>;

// The whole file; on failure, why not.
std::string readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::string reason;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        reason = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        reason = "not a regular file";
    else
        bytes.resize(std::size_t(info.st_size));
    for (std::size_t have = 0; reason.empty() && have < bytes.size();) {
        const ssize_t got = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) reason = std::strerror(errno);
        if (got == 0) reason = "it ended early";
        have += got > 0 ? std::size_t(got) : 0;
    }
    ::close(fd);
    return reason;
}

// The wallpaper file, checked to be a picture before any desktop is handed it: a file that was
// not written would otherwise be set without a word.
BitmapHolder readPicture(const std::string& path, std::vector<std::uint8_t>& bytes,
                         std::string& failure) {
    if (const std::string reason = readWholeFile(path, bytes); !reason.empty()) {
        failure = "the picture file \"" + path + "\" could not be read (" + reason + ")";
        return nullptr;
    }
    BitmapHolder bitmap(core::decodeBmp24(bytes));
    if (!bitmap) failure = "the picture file \"" + path + "\" is not a 24-bit BMP picture";
    return bitmap;
}

Picture pictureOf(const Bitmap* bitmap) {
    const BitmapInfo info = getBitmapInfo(bitmap);
    return {info.width, info.height, info.rowBytes, info.bits};
}

struct Copy {
    std::string path, uri;
    std::string mark; // the part of its name no earlier copy had
};

// The game's file "folder/name.bmp" gives copies "folder/name-XXXXXX.bmp"; mkstemps fills in the
// six characters and makes sure no such file exists.
constexpr std::size_t kCopyMarkLength = 6;
constexpr std::string_view kCopyExtension = ".bmp";

struct CopyNaming {
    std::filesystem::path folder; // from the root, as the copy's URI needs
    std::string prefix;
};

CopyNaming copyNaming(const std::string& path) {
    std::error_code unknown; // a working folder that has gone gives an empty path
    const std::filesystem::path file = std::filesystem::absolute(path, unknown);
    return {file.parent_path(), file.stem().string() + "-"};
}

bool isCopyName(const CopyNaming& naming, std::string_view name) {
    if (name.size() != naming.prefix.size() + kCopyMarkLength + kCopyExtension.size() ||
        !name.starts_with(naming.prefix) || !name.ends_with(kCopyExtension))
        return false;
    for (char c : name.substr(naming.prefix.size(), kCopyMarkLength))
        if (!asciiAlphanumeric(c)) return false;
    return true;
}

std::string fileUri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        if (asciiAlphanumeric(c) || std::strchr("/-._~", c)) {
            uri += c;
            continue;
        }
        uri += '%';
        uri += kHex[(unsigned char)c >> 4];
        uri += kHex[(unsigned char)c & 15];
    }
    return uri;
}

bool writeCopy(const std::string& path, std::span<const std::uint8_t> bytes, Copy& copy,
               std::string& failure) {
    const CopyNaming naming = copyNaming(path);
    std::string name = (naming.folder / (naming.prefix + std::string(kCopyMarkLength, 'X') +
                                         std::string(kCopyExtension)))
                           .string();
    const int fd = ::mkstemps(name.data(), int(kCopyExtension.size()));
    int error = fd < 0 ? errno : 0;
    if (!error && !core::writeAll(fd, bytes)) error = errno;
    if (fd >= 0 && ::close(fd) != 0 && !error) error = errno;
    if (error) {
        if (fd >= 0) ::unlink(name.c_str());
        failure = "the picture could not be copied into " + naming.folder.string() +
                  " for the desktop (" + std::strerror(error) + ")";
        return false;
    }
    copy.path = name;
    copy.uri = fileUri(name);
    copy.mark = name.substr(name.size() - kCopyExtension.size() - kCopyMarkLength);
    return true;
}

void removeCopiesBefore(const std::string& path, const Copy& kept) {
    const CopyNaming naming = copyNaming(path);
    DIR* folder = ::opendir(naming.folder.c_str());
    if (!folder) return;
    std::vector<std::filesystem::path> old;
    while (const dirent* entry = ::readdir(folder))
        if (isCopyName(naming, entry->d_name) && naming.folder / entry->d_name != kept.path)
            old.push_back(naming.folder / entry->d_name);
    ::closedir(folder);
    for (const std::filesystem::path& file : old)
        ::unlink(file.c_str());
}

// ---- the desktops' tools ------------------------------------------------------------------------

bool hasLine(const std::string& text, std::string_view line) {
    for (const std::string& each : split(text, [](char c) { return c == '\n' || c == '\r'; }))
        if (each == line) return true;
    return false;
}

// gsettings exits with 0 even when the settings service could not store the value (it only
// warns), so the value is read back in a new process: it must name this copy.
bool setGsettingsKey(const char* schema, const char* key, const std::string& value,
                     const Copy& copy, std::string& failure) {
    if (!runTool({"gsettings", "set", schema, key, value}, failure).succeeded()) return false;
    const ProgramRun stored = runTool({"gsettings", "get", schema, key}, failure);
    if (!stored.succeeded()) return false;
    if (stored.output.find(copy.mark) != std::string::npos) return true;
    failure = std::string("gsettings could not store ") + schema + " " + key +
              " (is the desktop's settings service running?)";
    return false;
}

// Both the light and the dark style's picture where the dark one exists (GNOME 42 and later).
bool setGnome(const Copy& copy, std::string& failure) {
    const char* schema = "org.gnome.desktop.background";
    const ProgramRun keys = runTool({"gsettings", "list-keys", schema}, failure);
    if (!keys.succeeded() || !setGsettingsKey(schema, "picture-uri", copy.uri, copy, failure))
        return false;
    return !hasLine(keys.output, "picture-uri-dark") ||
           setGsettingsKey(schema, "picture-uri-dark", copy.uri, copy, failure);
}

// Plasma 5.24 and later bring plasma-apply-wallpaperimage; older ones take the same change as a
// script for the shell, sent over D-Bus. The URI needs no quoting inside the script: it is
// percent-encoded.
bool setPlasma(const Copy& copy, std::string& failure) {
    const ProgramRun applied = runTool({"plasma-apply-wallpaperimage", copy.path}, failure);
    if (applied.outcome != ProgramRun::Outcome::Missing) return applied.succeeded();
    const std::string script =
        "var all = desktops();"
        "for (var i = 0; i < all.length; i++) {"
        " var d = all[i];"
        " d.wallpaperPlugin = \"org.kde.image\";"
        " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
        " d.writeConfig(\"Image\", \"" +
        copy.uri + "\");}";
    const ProgramRun sent =
        runTool({"dbus-send", "--session", "--print-reply", "--dest=org.kde.plasmashell",
                 "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", "string:" + script},
                failure);
    if (sent.outcome == ProgramRun::Outcome::Missing)
        failure = "neither plasma-apply-wallpaperimage nor dbus-send is installed";
    return sent.succeeded();
}

// Every monitor and workspace the desktop knows has its own last-image property.
bool setXfce(const Copy& copy, std::string& failure) {
    const ProgramRun listed = runTool({"xfconf-query", "-c", "xfce4-desktop", "-l"}, failure);
    if (!listed.succeeded()) return false;
    std::vector<std::string> properties;
    for (std::string& line : split(listed.output, [](char c) { return c == '\n' || c == '\r'; }))
        if (line.starts_with("/backdrop/") && line.ends_with("/last-image"))
            properties.push_back(std::move(line));
    if (properties.empty()) {
        failure = "xfconf-query lists no backdrop to set (no last-image in xfce4-desktop)";
        return false;
    }
    for (const std::string& property : properties)
        if (!runTool({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", copy.path},
                     failure)
                 .succeeded())
            return false;
    return true;
}

bool setWithTool(Desktop desktop, const Copy& copy, std::string& failure) {
    switch (desktop) {
    case Desktop::Gnome:
        return setGnome(copy, failure);
    case Desktop::Cinnamon:
        return setGsettingsKey("org.cinnamon.desktop.background", "picture-uri", copy.uri, copy,
                               failure);
    case Desktop::Mate:
        return setGsettingsKey("org.mate.background", "picture-filename", copy.path, copy, failure);
    case Desktop::Plasma:
        return setPlasma(copy, failure);
    case Desktop::Xfce:
        return setXfce(copy, failure);
    case Desktop::Unknown:
        break;
    }
    return false;
}

bool setDesktopWallpaper(Desktop desktop, const std::string& path,
                         std::span<const std::uint8_t> bytes, std::string& failure) {
    Copy copy;
    if (!writeCopy(path, bytes, copy, failure)) return false;
    if (!setWithTool(desktop, copy, failure)) {
        ::unlink(copy.path.c_str());
        return false;
    }
    removeCopiesBefore(path, copy);
    return true;
}

// A sentence for the player: the reason after what could not be done, with a full stop.
std::string sentence(const std::string& what, const std::string& reason) {
    std::string text = what + ": " + reason;
    if (!text.ends_with('.') && !text.ends_with('!') && !text.ends_with('?')) text += '.';
    return text;
}

std::string noDesktopReason(const Session& session) {
    std::string reason =
        session.named.empty()
            ? "no desktop was recognised (XDG_CURRENT_DESKTOP and DESKTOP_SESSION are not set)"
            : "the game does not know how to set the wallpaper of the desktop \"" + session.named +
                  "\" (it knows GNOME, Cinnamon, MATE, KDE Plasma and Xfce)";
    return reason + (waylandSession() ? ", and under Wayland it cannot set a background itself"
                                      : ", and it does not run on an X display whose background "
                                        "it could set");
}

} // namespace

bool setWallpaper(const char* path, const RootPainter& paintRoot, std::string& error) {
    const std::string file = path ? path : "";
    std::vector<std::uint8_t> bytes;
    std::string failure;
    const BitmapHolder bitmap = readPicture(file, bytes, failure);
    if (!bitmap) {
        error = sentence("The wallpaper could not be set", failure);
        return false;
    }
    const Session session = currentSession();
    if (session.desktop != Desktop::Unknown) {
        if (setDesktopWallpaper(session.desktop, file, bytes, failure)) return true;
        error = sentence(std::string("The wallpaper of the ") + desktopName(session.desktop) +
                             " desktop could not be set",
                         failure);
        return false;
    }
    if (paintRoot && !waylandSession()) {
        if (paintRoot(pictureOf(bitmap.get()), failure)) return true;
        error = sentence("The wallpaper of the X display could not be set", failure);
        return false;
    }
    error = sentence("The wallpaper could not be set", noDesktopReason(session));
    return false;
}

} // namespace platform::desktop
