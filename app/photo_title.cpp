// Making a title for a picture file. The title folder lives in the cache, never beside the
// picture (which may sit on a read-only medium or in someone else's folder), one folder per
// picture, named after a hash of its real path.
#include "app/photo_title.h"

#include "app/codec_binding.h"
#include "platform/system.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kLongSideTiles = 4;
constexpr int kMinShortSideTiles = 2;
constexpr int kMaxLongSideTiles = 8;
// The picture's name inside the title folder: the "image" setting keeps only 63 characters,
// so the title names a link of its own, whatever the length of the picture's path.
constexpr const char* kPictureLink = "picture";

std::uint64_t pathHash(std::string_view path) {
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const unsigned char c : path)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string folderNameFor(const fs::path& picture) {
    char name[32];
    std::snprintf(name, sizeof name, "photo-%016llx",
                  static_cast<unsigned long long>(pathHash(picture.native())));
    return name;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    const passwd* user = ::getpwuid(::getuid());
    return user && user->pw_dir ? user->pw_dir : "/tmp";
}

// A settings value may not hold a line break; the quotes keep blanks and quotes at its ends.
std::string settingsValue(const std::string& text) {
    std::string value = text;
    std::replace_if(
        value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; }, ' ');
    return "\"" + value + "\"";
}

// Puts a symbolic link at link, replacing what was there in one step.
bool replaceWithLink(const fs::path& target, const fs::path& link, std::string& error) {
    const fs::path fresh = link.string() + ".new-" + std::to_string(::getpid());
    std::error_code failure;
    fs::remove(fresh, failure);
    fs::create_symlink(target, fresh, failure);
    if (!failure) fs::rename(fresh, link, failure);
    if (!failure) return true;
    error = "cannot make " + link.string() + ": " + failure.message();
    return false;
}

// Writes the whole file under a temporary name and renames it over the old one, so a game
// reading the title never sees half a settings file.
bool writeFileAtomically(const fs::path& path, const std::string& contents, std::string& error) {
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    bool written = fd >= 0;
    for (std::size_t done = 0; written && done < contents.size();) {
        const ssize_t got = ::write(fd, contents.data() + done, contents.size() - done);
        written = got > 0;
        done += written ? std::size_t(got) : 0;
    }
    if (fd >= 0 && ::close(fd) != 0) written = false;
    if (written && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    if (fd >= 0) ::unlink(temporary.c_str());
    return false;
}

std::string sampleSetting(const std::string& sampleFolder, const char* key) {
    char value[4096];
    const std::string settings = (fs::path(sampleFolder) / "gsetup.ini").string();
    platform::readProfileString("MAIN", key, "", value, sizeof value, settings.c_str());
    return value;
}

// A music file of the sample title, named relative to the title folder: the game joins music
// names to its working folder, so an absolute path would not do.
std::string sampleMusic(const std::string& sampleFolder, const char* key, const fs::path& title) {
    if (sampleFolder.empty()) return {};
    const std::string name = sampleSetting(sampleFolder, key);
    if (name.empty()) return {};
    std::error_code error;
    const fs::path relative = fs::relative(fs::path(sampleFolder) / name, title, error);
    return error ? std::string() : relative.string();
}

std::string settingsText(const fs::path& picture, const fs::path& title, int width, int height,
                         const std::string& sampleFolder) {
    const PhotoGrid grid = photoGrid(width, height);
    return "; Made by picture-puzzle for " + settingsValue(picture.string()) +
           "\n[MAIN]\nname=" + settingsValue(picture.stem().string()) + "\nimage=" + kPictureLink +
           "\nimage_w=" + std::to_string(width) + "\nimage_h=" + std::to_string(height) +
           "\nscr_cx=" + std::to_string(grid.columns) + "\nscr_cy=" + std::to_string(grid.rows) +
           "\nscr_blank_x=" + std::to_string(grid.columns - 1) +
           "\nscr_blank_y=" + std::to_string(grid.rows - 1) +
           "\nshowtimecompletion=1\nfinaltext=\nbckgmusic=" +
           settingsValue(sampleMusic(sampleFolder, "bckgmusic", title)) +
           "\nfinalmusic=" + settingsValue(sampleMusic(sampleFolder, "finalmusic", title)) + "\n";
}

// The click and the icon are read from the title folder: the sample's stand in.
void linkSampleExtras(const std::string& sampleFolder, const fs::path& title) {
    if (sampleFolder.empty()) return;
    for (const char* name : {"BLEEP3.wav", "app.ico"}) {
        const fs::path source = fs::path(sampleFolder) / name;
        std::error_code error;
        std::string ignored; // without them the game is only silent or iconless
        if (fs::exists(source, error)) replaceWithLink(fs::absolute(source), title / name, ignored);
    }
}

} // namespace

PhotoGrid photoGrid(int width, int height) {
    const bool wide = width >= height;
    const double longSide = std::max(width, height), shortSide = std::min(width, height);
    const int shortTiles =
        std::max(kMinShortSideTiles, int(std::lround(kLongSideTiles * shortSide / longSide)));
    // Past 2:1 two rows of four would stretch the tiles: the long side takes more.
    const int longTiles = std::clamp(int(std::lround(kMinShortSideTiles * longSide / shortSide)),
                                     kLongSideTiles, kMaxLongSideTiles);
    return wide ? PhotoGrid{longTiles, shortTiles} : PhotoGrid{shortTiles, longTiles};
}

std::string photoTitlesRoot() {
    // Relative cache paths are to be ignored, as for every XDG base folder.
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const fs::path root =
        cache && cache[0] == '/' ? fs::path(cache) : fs::path(homeFolder()) / ".cache";
    return (root / "picture-puzzle").string();
}

std::string makePhotoTitle(const std::string& picture, const std::string& sampleFolder,
                           std::string& error) {
    std::error_code failure;
    const fs::path real = fs::canonical(picture, failure);
    if (failure) {
        error = failure.message();
        return {};
    }
    Image* image = codecLoadImage(real.c_str());
    if (!image) {
        error = codecLastError();
        return {};
    }
    const int width = image->width, height = image->height;
    codecFreeImage(image);

    const fs::path title = fs::path(photoTitlesRoot()) / folderNameFor(real);
    fs::create_directories(title, failure);
    if (failure) {
        error = "cannot make " + title.string() + ": " + failure.message();
        return {};
    }
    if (!replaceWithLink(real, title / kPictureLink, error) ||
        !writeFileAtomically(title / "gsetup.ini",
                             settingsText(real, title, width, height, sampleFolder), error))
        return {};
    linkSampleExtras(sampleFolder, title);
    return title.string();
}
