// The desktop services against stand-ins for the desktops' tools: each test puts its stand-ins
// alone on PATH in a temporary folder and names the desktop in the environment; every stand-in
// records the arguments it was given.
#include "platform/desktop/run_program.h"
#include "platform/desktop/services.h"
#include "tests/support/bmp_file.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::desktop::Picture;
using namespace std::chrono_literals;

using Call = std::vector<std::string>;

constexpr const char* kSessionVariables[] = {
    "PATH",
    "XDG_CURRENT_DESKTOP",
    "DESKTOP_SESSION",
    "GNOME_DESKTOP_SESSION_ID",
    "KDE_FULL_SESSION",
    "WAYLAND_DISPLAY",
    "XDG_SESSION_TYPE",
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Red, green, blue of the pixel at (x, y) from the top.
std::array<std::uint8_t, 3> firstPicture(int x, int y) {
    // For example, firstPicture(4, 2) is {200, 102, 40}; for a 5 by 3 picture every channel stays
    // inside a byte.
    return {200, std::uint8_t(100 + y), std::uint8_t(10 * x)};
}
// Differs from firstPicture at every pixel, so a stale copy of the old picture cannot pass as the
// new one.
std::array<std::uint8_t, 3> secondPicture(int x, int y) {
    return {std::uint8_t(20 * y), 7, std::uint8_t(250 - x)};
}

class DesktopServices : public ::testing::Test {
  protected:
    // Saving must come before the unsetting below, or the caller's environment would be lost.
    void SetUp() override {
        for (const char* name : kSessionVariables)
            if (const char* value = std::getenv(name)) saved_[name] = value;
        std::string pattern = (fs::temp_directory_path() / "puzzle-desktop-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // A space in the data folder's name, as in many a home folder.
        pictures_ = folder_ / "my data";
        fs::create_directories(folder_ / "bin");
        fs::create_directories(folder_ / "state");
        fs::create_directories(pictures_);
        wallpaper_ = pictures_ / "wallpaper.bmp";
        // A 5 by 3 picture; the root-painting test reads its pixel at (4, 2) back.
        writeFile(wallpaper_, bmpFile(5, 3, firstPicture));
        for (const char* name : kSessionVariables)
            ::unsetenv(name);
        ::setenv("PATH", (folder_ / "bin").c_str(), 1);
        // Remembered so that a test which shortens the limit for a hanging tool is undone in
        // TearDown.
        limit_ = platform::desktop::toolTimeLimit();
    }

    // Putting the environment back first means the SetUp that follows in a looping test saves the
    // original values again, not a case's own.
    void TearDown() override {
        platform::desktop::setToolTimeLimit(limit_);
        for (const char* name : kSessionVariables) {
            if (saved_.count(name))
                ::setenv(name, saved_[name].c_str(), 1);
            else
                ::unsetenv(name);
        }
        fs::remove_all(folder_);
    }

    // A stand-in for a tool: it records its name and arguments, then runs body (sh). STATE in
    // body stands for a folder where it may keep what it was told.
    void addTool(const std::string& name, std::string body) {
        // Every STATE becomes the state folder's path in single quotes, so sh reads it as one word
        // despite spaces.
        for (std::size_t at; (at = body.find("STATE")) != std::string::npos;)
            body.replace(at, 5, "'" + (folder_ / "state").string() + "'");
        const fs::path tool = folder_ / "bin" / name;
        // The record is one line per run: the tool's base name ($0 without its folder), then each
        // argument after a tab. calls() splits it back on newlines and tabs. The body runs after
        // the record, so even a failing or hanging tool is logged.
        writeFile(tool, "#!/bin/sh\n{ printf '%s' \"${0##*/}\"; for a in \"$@\"; do printf '\\t%s' "
                        "\"$a\"; done; printf '\\n'; } >> '" +
                            (folder_ / "calls").string() + "'\n" + body + "\n");
        // Executable by its owner only. Adding a tool of the same name again replaces the old one.
        fs::permissions(tool, fs::perms::owner_all);
    }

    // Returns the runs in the order they happened, each as name followed by arguments.
    std::vector<Call> calls() const {
        std::vector<Call> all;
        std::istringstream lines(readFile(folder_ / "calls"));
        for (std::string line; std::getline(lines, line);) {
            Call call;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');)
                call.push_back(field);
            all.push_back(call);
        }
        return all;
    }

    // The copies of the wallpaper handed to desktops, in the wallpaper's folder.
    std::vector<fs::path> copies() const {
        // Anything in the pictures folder other than the wallpaper counts as a copy, including one
        // that failed.
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(pictures_))
            if (entry.path() != wallpaper_) found.push_back(entry.path());
        return found;
    }

    // A null paintRoot leaves no way to paint the X root window, which the no-desktop test checks.
    bool setWallpaper(std::string& error,
                      const platform::desktop::RootPainter& paintRoot = nullptr) const {
        return platform::desktop::setWallpaper(wallpaper_.c_str(), paintRoot, error);
    }

    // The file URI of a copy: the space in the folder's name is percent-encoded.
    static std::string uriOf(const fs::path& copy) {
        std::string uri = "file://" + copy.string();
        for (std::size_t at; (at = uri.find(' ')) != std::string::npos;)
            uri.replace(at, 1, "%20");
        return uri;
    }

    fs::path folder_, pictures_, wallpaper_;

  private:
    // Holds only the variables that were set, so TearDown can unset the others.
    std::map<std::string, std::string> saved_;
    std::chrono::milliseconds limit_{};
};

// waitpid on any child with WNOHANG fails with ECHILD only when there are no children at all. A
// killed but unreaped tool would be reaped here and return its pid instead, so true proves a hung
// tool was both stopped and waited for.
bool noChildLeft() {
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// A gsettings that keeps what it is set to, and knows the dark picture key when asked to.
std::string gsettings(bool darkKey) {
    // list-keys offers the dark key only when darkKey is set. set stores the fourth argument
    // quoted in single quotes under STATE/schema.key, and get prints it back. So the get that
    // follows a set sees exactly what was set.
    return std::string("case \"$1\" in\n"
                       "list-keys) printf '%s\\n' picture-options picture-uri ") +
           (darkKey ? "picture-uri-dark " : "") +
           "primary-color ;;\n"
           "set) printf \"'%s'\\n\" \"$4\" > STATE/\"$2.$3\" ;;\n"
           "get) read -r value < STATE/\"$2.$3\" && printf '%s\\n' \"$value\" ;;\n"
           "esac";
}

// Answers only a listing call (arguments ending in " -l") with four properties. Two are last-image
// properties on different monitors and workspaces. Every other call succeeds silently.
const char* const kXfconf =
    "case \"$*\" in *' -l') printf '%s\\n' /backdrop/screen0/monitor0/workspace0/last-image "
    "/backdrop/screen0/monitor0/workspace0/image-style /backdrop/screen0/monitorHDMI-1/workspace1/"
    "last-image /backdrop/single-workspace-mode ;; esac";

struct DesktopCase {
    const char* variable;
    const char* value;
    std::vector<std::pair<std::string, std::string>> tools;
    // "{file}" stands for the copy handed over, "{uri}" for its file URI.
    std::vector<Call> expected;
};

TEST_F(DesktopServices, EachDesktopGetsAFreshCopyOfThePictureFromItsOwnTool) {
    // The GNOME-style cases first ask which keys the schema has, which decides whether the dark
    // key is set.
    const Call gnomeList{"gsettings", "list-keys", "org.gnome.desktop.background"};
    // Each key is set and then read back, a set followed by a get.
    const auto gnomeKey = [](const char* key) {
        return std::vector<Call>{{"gsettings", "set", "org.gnome.desktop.background", key, "{uri}"},
                                 {"gsettings", "get", "org.gnome.desktop.background", key}};
    };
    // The full sequence when the schema lists picture-uri-dark: both keys are set and verified.
    const std::vector<Call> gnomeBoth = {
        gnomeList, gnomeKey("picture-uri")[0], gnomeKey("picture-uri")[1],
        gnomeKey("picture-uri-dark")[0], gnomeKey("picture-uri-dark")[1]};
    const std::vector<Call> plasma = {{"plasma-apply-wallpaperimage", "{file}"}};
    // The same GNOME calls follow from a colon list containing GNOME, from Unity, from a session
    // path ending in gnome-xorg and from the deprecated session id. Cinnamon makes no list-keys
    // call; MATE gets the plain file path rather than a URI.
    const std::vector<DesktopCase> cases = {
        {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME", {{"gsettings", gsettings(true)}}, gnomeBoth},
        {"XDG_CURRENT_DESKTOP",
         "GNOME",
         {{"gsettings", gsettings(false)}},
         {gnomeList, gnomeKey("picture-uri")[0], gnomeKey("picture-uri")[1]}},
        {"XDG_CURRENT_DESKTOP", "Unity:Unity7:ubuntu", {{"gsettings", gsettings(true)}}, gnomeBoth},
        {"XDG_CURRENT_DESKTOP",
         "X-Cinnamon",
         {{"gsettings", gsettings(true)}},
         {{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", "{uri}"},
          {"gsettings", "get", "org.cinnamon.desktop.background", "picture-uri"}}},
        {"XDG_CURRENT_DESKTOP",
         "MATE",
         {{"gsettings", gsettings(true)}},
         {{"gsettings", "set", "org.mate.background", "picture-filename", "{file}"},
          {"gsettings", "get", "org.mate.background", "picture-filename"}}},
        {"XDG_CURRENT_DESKTOP", "KDE", {{"plasma-apply-wallpaperimage", ""}}, plasma},
        {"XDG_CURRENT_DESKTOP",
         "XFCE",
         {{"xfconf-query", kXfconf}},
         {{"xfconf-query", "-c", "xfce4-desktop", "-l"},
          {"xfconf-query", "-c", "xfce4-desktop", "-p",
           "/backdrop/screen0/monitor0/workspace0/last-image", "-s", "{file}"},
          {"xfconf-query", "-c", "xfce4-desktop", "-p",
           "/backdrop/screen0/monitorHDMI-1/workspace1/last-image", "-s", "{file}"}}},
        // Sessions that do not set XDG_CURRENT_DESKTOP.
        {"DESKTOP_SESSION", "plasmawayland", {{"plasma-apply-wallpaperimage", ""}}, plasma},
        {"DESKTOP_SESSION",
         "/usr/share/xsessions/gnome-xorg",
         {{"gsettings", gsettings(true)}},
         gnomeBoth},
        {"GNOME_DESKTOP_SESSION_ID",
         "this-is-deprecated",
         {{"gsettings", gsettings(true)}},
         gnomeBoth},
        {"KDE_FULL_SESSION", "true", {{"plasma-apply-wallpaperimage", ""}}, plasma},
    };
    // TearDown and SetUp per case give a fresh folder, environment and call log. Without them,
    // calls and copies from earlier cases would add up.
    for (const DesktopCase& c : cases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        TearDown();
        SetUp();
        ::setenv(c.variable, c.value, 1);
        for (const auto& [name, body] : c.tools)
            addTool(name, body);
        std::string error;
        // Pass a null painter so that a desktop that goes unrecognised would fail here.
        ASSERT_TRUE(setWallpaper(error)) << error;
        const std::vector<fs::path> handed = copies();
        // Exactly one new file means the desktop was handed a copy, never the game's own wallpaper
        // path.
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(readFile(handed[0]), readFile(wallpaper_));
        // Placeholders are filled only now, since the copy's name is known only after the call.
        std::vector<Call> expected = c.expected;
        for (Call& call : expected)
            for (std::string& arg : call)
                if (arg == "{file}")
                    arg = handed[0].string();
                else if (arg == "{uri}")
                    arg = uriOf(handed[0]);
        // Order matters: each get must follow its set.
        EXPECT_EQ(calls(), expected);
    }
}

// Plasma before 5.24 has no plasma-apply-wallpaperimage: its shell takes a script over D-Bus.
TEST_F(DesktopServices, OlderPlasmaGetsTheWallpaperAsAScriptOverDBus) {
    ::setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
    // Only dbus-send exists, so plasma-apply-wallpaperimage is reported missing and the D-Bus
    // route is taken.
    addTool("dbus-send", "");
    std::string error;
    ASSERT_TRUE(setWallpaper(error)) << error;
    ASSERT_EQ(copies().size(), 1u);
    const std::vector<Call> sent = calls();
    ASSERT_EQ(sent.size(), 1u);
    // Every argument but the last, which is the script itself and is checked by substring.
    const Call start(sent[0].begin(), sent[0].end() - 1);
    EXPECT_EQ(start, (Call{"dbus-send", "--session", "--print-reply", "--dest=org.kde.plasmashell",
                           "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript"}));
    const std::string script = sent[0].back();
    // rfind from position 0 finds only a match at the start, so this checks the prefix.
    EXPECT_EQ(script.rfind("string:", 0), 0u);
    EXPECT_NE(script.find("d.wallpaperPlugin = \"org.kde.image\""), std::string::npos);
    // The script must name the copy's URI, not the game's file.
    EXPECT_NE(script.find("d.writeConfig(\"Image\", \"" + uriOf(copies()[0]) + "\")"),
              std::string::npos);
}

// One misbehaving tool for one desktop, and the phrases the error must contain.
struct FailureCase {
    const char* desktop;
    const char* tool; // the stand-in that misbehaves; no stand-in at all when body is null
    const char* body;
    std::vector<std::string> said; // what the message must name
};

// Every failure must leave no copy and no child process behind.
TEST_F(DesktopServices, AFailingHangingOrMissingToolIsAFailureThatSaysWhatFailed) {
    // The tool's stderr is expected to reappear in the message after its exit status.
    const char* fails = "echo 'something went wrong' >&2; exit 1";
    const char* hangs = "exec /bin/sleep 30";
    // The KDE dbus-send case works because plasma-apply-wallpaperimage is absent and dbus-send is
    // the fallback. The last case lists properties without any last-image one.
    const std::vector<FailureCase> cases = {
        {"GNOME",
         "gsettings",
         fails,
         {"GNOME", "gsettings failed (exit status 1): something went wrong"}},
        {"GNOME", "gsettings", hangs, {"GNOME", "gsettings did not finish within 1 second"}},
        {"GNOME", "gsettings", nullptr, {"GNOME", "gsettings is not installed"}},
        {"X-Cinnamon", "gsettings", fails, {"Cinnamon", "gsettings failed"}},
        {"MATE", "gsettings", nullptr, {"MATE", "gsettings is not installed"}},
        {"KDE",
         "plasma-apply-wallpaperimage",
         fails,
         {"KDE Plasma", "plasma-apply-wallpaperimage failed (exit status 1)"}},
        {"KDE",
         "plasma-apply-wallpaperimage",
         hangs,
         {"KDE Plasma", "plasma-apply-wallpaperimage did not finish"}},
        {"KDE", "dbus-send", fails, {"KDE Plasma", "dbus-send failed"}},
        {"KDE",
         "plasma-apply-wallpaperimage",
         nullptr,
         {"KDE Plasma", "neither plasma-apply-wallpaperimage nor dbus-send is installed"}},
        {"XFCE", "xfconf-query", fails, {"Xfce", "xfconf-query failed (exit status 1)"}},
        {"XFCE", "xfconf-query", hangs, {"Xfce", "xfconf-query did not finish"}},
        {"XFCE", "xfconf-query", nullptr, {"Xfce", "xfconf-query is not installed"}},
        // Listing works, setting the first property fails.
        {"XFCE",
         "xfconf-query",
         "case \"$*\" in *' -l') printf '%s\\n' /backdrop/screen0/monitor0/workspace0/last-image ;;"
         " *) exit 1 ;; esac",
         {"Xfce", "xfconf-query failed (exit status 1)"}},
        {"XFCE",
         "xfconf-query",
         "printf '%s\\n' /backdrop/screen0/monitor0/workspace0/image-style",
         {"Xfce", "no last-image"}},
    };
    // Each case starts from a fresh fixture, as in the desktop test above.
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + " " + c.tool + ": " + (c.body ? c.body : "missing"));
        TearDown();
        SetUp();
        ::setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
        // Only a hanging tool meets a short limit: a busy machine may start a tool slowly.
        if (c.body == hangs) platform::desktop::setToolTimeLimit(1000ms);
        // With a null body, nothing of that name is on PATH.
        if (c.body) addTool(c.tool, c.body);
        std::string error;
        EXPECT_FALSE(setWallpaper(error));
        for (const std::string& words : c.said)
            EXPECT_NE(error.find(words), std::string::npos) << error;
        // A copy made before the tool failed must be removed again.
        EXPECT_TRUE(copies().empty()) << "a copy the desktop did not take was left behind";
        EXPECT_TRUE(noChildLeft());
    }
}

// gsettings only warns, and exits with 0, when the settings service cannot store a value.
TEST_F(DesktopServices, GsettingsThatCouldNotStoreTheValueIsAFailure) {
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    // The set exits 0 with only a warning on stderr, and the get still returns an older value. The
    // failure can only be seen by comparing the two.
    addTool("gsettings", "case \"$1\" in\n"
                         "list-keys) echo picture-uri ;;\n"
                         "set) echo 'dconf-WARNING **: failed to commit changes to dconf' >&2 ;;\n"
                         "get) echo \"'file:///usr/share/backgrounds/old.png'\" ;;\n"
                         "esac");
    std::string error;
    EXPECT_FALSE(setWallpaper(error));
    // The message names the schema and the key whose value did not stick.
    EXPECT_NE(error.find("gsettings could not store org.gnome.desktop.background picture-uri"),
              std::string::npos)
        << error;
    EXPECT_TRUE(copies().empty());
}

// The game replaces its file under the same name; the desktop must still show the new picture.
TEST_F(DesktopServices, SettingAgainHandsTheDesktopANewFileAndTheOldCopyGoes) {
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    // Without the dark key, each set makes three calls: list-keys, set and get.
    addTool("gsettings", gsettings(false));
    std::string error;
    ASSERT_TRUE(setWallpaper(error)) << error;
    ASSERT_EQ(copies().size(), 1u);
    const fs::path first = copies()[0];

    // Written under another name and renamed over, so the wallpaper keeps its path while its
    // contents change.
    writeFile(pictures_ / "next.bmp", bmpFile(4, 4, secondPicture));
    fs::rename(pictures_ / "next.bmp", wallpaper_);
    ASSERT_TRUE(setWallpaper(error)) << error;
    ASSERT_EQ(copies().size(), 1u);
    const fs::path second = copies()[0];
    // A new name, so the desktop sees a changed setting even though the game's file kept its name.
    EXPECT_NE(second, first);
    EXPECT_EQ(readFile(second), bmpFile(4, 4, secondPicture));
    // Two rounds of three calls each give 6. Index 1 and index 4 are the two set calls, whose last
    // argument is the URI.
    const std::vector<Call> made = calls();
    ASSERT_EQ(made.size(), 6u);
    EXPECT_EQ(made[1].back(), uriOf(first));
    EXPECT_EQ(made[4].back(), uriOf(second));

    // A setting the desktop refuses leaves the copy it shows alone.
    addTool("gsettings", "exit 1");
    EXPECT_FALSE(setWallpaper(error));
    // The refused attempt left no copy, and the copy handed over last is still there.
    EXPECT_EQ(copies(), std::vector<fs::path>{second});
}

// The disk fills while the desktop's copy is written: no desktop is asked, and neither half a
// copy nor a change to the game's own file is left.
TEST_F(DesktopServices, ACopyTheDiskCannotHoldReachesNoDesktopAndIsRemoved) {
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    // Call log and copies are checked afterwards, so even listing keys must not have happened.
    addTool("gsettings", gsettings(true));
    const std::string picture = readFile(wallpaper_);
    // The picture must be larger than the 64 bytes the disk allows, or the copy would fit.
    ASSERT_GT(picture.size(), 64u);
    std::string error;
    bool set = true;
    {
        // The limit holds only for this scope, so the checks below run without it.
        const FullDisk full(64);
        set = setWallpaper(error);
    }
    EXPECT_FALSE(set);
    // The message names the destination folder and the system's reason.
    EXPECT_NE(error.find("could not be copied into " + pictures_.string() +
                         " for the desktop (File too large)"),
              std::string::npos)
        << error;
    // A partly written copy must be removed.
    EXPECT_TRUE(copies().empty());
    EXPECT_TRUE(calls().empty());
    // Only a copy is written; the game's file keeps its bytes.
    EXPECT_EQ(readFile(wallpaper_), picture);
}

TEST_F(DesktopServices, APictureThatCannotBeReadReachesNoDesktop) {
    const std::string valid = bmpFile(5, 3, firstPicture);
    // An absent file, an empty file, a file of another format and a valid BMP cut short by 10
    // bytes.
    const std::vector<std::pair<std::optional<std::string>, const char*>> cases = {
        {std::nullopt, "could not be read (No such file or directory)"},
        {"", "is not a 24-bit BMP picture"},
        {"GIF89a not a bitmap at all", "is not a 24-bit BMP picture"},
        {valid.substr(0, valid.size() - 10), "is not a 24-bit BMP picture"},
    };
    ::setenv("XDG_CURRENT_DESKTOP", "GNOME", 1);
    addTool("gsettings", gsettings(true));
    for (const auto& [contents, said] : cases) {
        SCOPED_TRACE(said);
        // Removing first makes the nullopt case an absent file.
        fs::remove(wallpaper_);
        if (contents) writeFile(wallpaper_, *contents);
        std::string error;
        EXPECT_FALSE(setWallpaper(error));
        EXPECT_NE(error.find(said), std::string::npos) << error;
        // Every message also names the picture's path.
        EXPECT_NE(error.find(wallpaper_.string()), std::string::npos) << error;
    }
    // No picture reached a tool in any case, and no copy was left.
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(copies().empty());
    std::string error;
    // A null path must also fail with a message.
    EXPECT_FALSE(platform::desktop::setWallpaper(nullptr, nullptr, error));
    EXPECT_FALSE(error.empty());
}

// Without a desktop it knows, the game paints the X root window, which is the background of a
// plain X session; without X, or under Wayland, it says it cannot.
TEST_F(DesktopServices, WithoutAKnownDesktopOnlyThePlainXRootWindowIsLeft) {
    std::vector<std::string> painted;
    std::string paintFailure;
    // Records the picture's size and three bytes of one pixel. It succeeds only while paintFailure
    // is empty.
    const auto painter = [&](const Picture& picture, std::string& failure) {
        std::string seen = std::to_string(picture.width) + "x" + std::to_string(picture.height);
        // Row 0 of the picture is its bottom one: the pixel at (4, 2) from the top.
        const std::uint8_t* corner = picture.bits + 4 * 3;
        // Prints 40 102 200, while firstPicture(4, 2) is {200, 102, 40}, so the bytes are blue,
        // green, red.
        for (int i = 0; i < 3; ++i)
            seen += " " + std::to_string(corner[i]);
        painted.push_back(seen);
        failure = paintFailure;
        return paintFailure.empty();
    };
    std::string error;
    // With no desktop variables at all and a painter given, the root window is painted.
    EXPECT_TRUE(setWallpaper(error, painter)) << error;
    EXPECT_EQ(painted, std::vector<std::string>{"5x3 40 102 200"});

    ::setenv("DESKTOP_SESSION", "openbox", 1); // a window manager alone: its background is the root
    // The painter's failure text is wrapped into the message checked below.
    paintFailure = "no room";
    EXPECT_FALSE(setWallpaper(error, painter));
    EXPECT_EQ(error, "The wallpaper of the X display could not be set: no room.");
    // The painter ran again, even though it failed.
    EXPECT_EQ(painted.size(), 2u);

    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    // Under Wayland the painter is not called at all, so the count stays at 2.
    EXPECT_FALSE(setWallpaper(error, painter));
    EXPECT_NE(error.find("openbox"), std::string::npos) << error;
    EXPECT_NE(error.find("under Wayland it cannot set a background itself"), std::string::npos)
        << error;
    EXPECT_EQ(painted.size(), 2u);

    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("DESKTOP_SESSION");
    ::setenv("XDG_CURRENT_DESKTOP", "LXQt", 1);
    // With no painter, the message names both the unknown desktop and the missing X display.
    EXPECT_FALSE(setWallpaper(error));
    EXPECT_NE(error.find("does not know how to set the wallpaper of the desktop \"LXQt\""),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("does not run on an X display"), std::string::npos) << error;

    ::unsetenv("XDG_CURRENT_DESKTOP");
    // No variable set at all gives its own message.
    EXPECT_FALSE(setWallpaper(error));
    EXPECT_NE(error.find("no desktop was recognised"), std::string::npos) << error;
    // None of these cases ran a tool or left a copy.
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(copies().empty());
}

TEST_F(DesktopServices, TheOpenerGetsExactlyTheTargetAsItsOneArgument) {
    // An empty body just records the arguments.
    addTool("xdg-open", "");
    // Any shell that interpreted a target would run touch and create this file.
    const std::string trap = (folder_ / "opened by a shell").string();
    // A URL and a path full of shell syntax must arrive unchanged. A leading "--" gets "./" in
    // front.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"https://example.org/software/help.html?page=1&lang=en",
         "https://example.org/software/help.html?page=1&lang=en"},
        {pictures_.string() + "/$(touch '" + trap + "') `touch '" + trap + "'`; touch '" + trap +
             "' | x > y",
         pictures_.string() + "/$(touch '" + trap + "') `touch '" + trap + "'`; touch '" + trap +
             "' | x > y"},
        // xdg-open would take it for an option of its own.
        {"--manual", "./--manual"},
    };
    std::vector<Call> expected;
    for (const auto& [target, argument] : cases) {
        std::string error;
        // Each call must succeed before its argument is checked.
        EXPECT_TRUE(platform::desktop::openWithOpener(target.c_str(), error)) << error;
        expected.push_back({"xdg-open", argument});
    }
    EXPECT_EQ(calls(), expected);
    // The trap file is absent, so no shell ever interpreted the target.
    EXPECT_FALSE(fs::exists(trap));
}

TEST_F(DesktopServices, AnOpenerThatIsMissingFailsOrHangsIsAFailure) {
    const char* url = "https://example.org/software/help.html";
    std::string error;
    // No xdg-open is on PATH yet. The message depends on whether the target is a web page or a
    // file.
    EXPECT_FALSE(platform::desktop::openWithOpener(url, error));
    EXPECT_EQ(error, "No program to open web pages was found (xdg-open is not installed).");
    EXPECT_FALSE(platform::desktop::openWithOpener("/tmp/notes.txt", error));
    EXPECT_EQ(error, "No program to open files was found (xdg-open is not installed).");

    // The exit status and stderr are both expected in the message, with a full stop added.
    addTool("xdg-open", "echo 'no method available for opening' >&2; exit 3");
    EXPECT_FALSE(platform::desktop::openWithOpener(url, error));
    EXPECT_EQ(error, std::string("\"") + url +
                         "\" could not be opened: xdg-open failed (exit status 3): no method "
                         "available for opening.");

    // A short limit only for the hanging opener.
    platform::desktop::setToolTimeLimit(1000ms);
    addTool("xdg-open", "exec /bin/sleep 30");
    EXPECT_FALSE(platform::desktop::openWithOpener(url, error));
    EXPECT_NE(error.find("xdg-open did not finish within 1 second and was stopped"),
              std::string::npos)
        << error;
    // The hung opener was stopped and reaped.
    EXPECT_TRUE(noChildLeft());

    // Empty and null targets fail without running the opener.
    EXPECT_FALSE(platform::desktop::openWithOpener("", error));
    EXPECT_FALSE(platform::desktop::openWithOpener(nullptr, error));
    // Only two runs were logged, so the two invalid targets never reached xdg-open.
    EXPECT_EQ(calls().size(), 2u); // the failing and the hanging opener; nothing else ran
}

} // namespace
