// The background of a plain X session, set through the SDL backend on a private Xvfb of
// 1280 x 1024 with no desktop and no window manager (tests/e2e/on_private_display.sh): screenshots
// of the root window, taken by ImageMagick's import, show the picture.
#include "platform/desktop/run_program.h"
#include "platform/platform.h"
#include "tests/support/bmp_file.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None, a name gtest uses.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Rgb = std::array<std::uint8_t, 3>;
using namespace std::chrono_literals;

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

// Every pixel its own colour, and two pictures that differ everywhere.
Rgb firstPicture(int x, int y) {
    return {std::uint8_t(3 * x + 1), std::uint8_t(4 * y + 2), std::uint8_t(x < 32 ? 200 : 90)};
}
Rgb secondPicture(int x, int y) {
    return {std::uint8_t(250 - 2 * y), std::uint8_t(60), std::uint8_t(5 * x)};
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int xErrors = 0;
int countXError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

// Another client of the display, on an XCB connection: whether it was ended can be asked without
// Xlib ending the test.
class Bystander {
  public:
    Bystander() : connection_(xcb_connect(nullptr, nullptr)) {}
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;
    ~Bystander() { xcb_disconnect(connection_); }

    bool alive() const {
        std::free(
            xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
        return !xcb_connection_has_error(connection_);
    }
    // A pixmap made and freed again: its id names nothing any more.
    std::uint32_t freedPixmap() const {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_pixmap_t pixmap = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, screen->root_depth, pixmap, screen->root, 1, 1);
        xcb_free_pixmap(connection_, pixmap);
        return pixmap;
    }
    std::uint32_t window() const {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const xcb_window_t window = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        return window;
    }

  private:
    xcb_connection_t* connection_;
};

class RootWallpaper : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Whatever desktop runs the tests must not be touched: this is a plain X session.
        for (const char* name :
             {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
              "KDE_FULL_SESSION", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE"})
            ::unsetenv(name);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ASSERT_TRUE(platform::initialise());
    }
    static void TearDownTestSuite() { platform::shutdown(); }

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "puzzle-root-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        root_ = DefaultRootWindow(display_);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
        fs::remove_all(folder_);
    }

    // Writes the picture as the game's wallpaper file and sets it.
    template <class ColourAt>
    bool setWallpaper(int width, int height, ColourAt colourAt, std::string& error) {
        const fs::path file = folder_ / "wallpaper.bmp";
        std::ofstream(file, std::ios::binary) << bmpFile(width, height, colourAt);
        return platform::setDesktopWallpaper(file.c_str(), error);
    }

    // The root window's pixels, red, green, blue, top row first.
    std::string screenshot() const {
        const fs::path shot = folder_ / "root.rgb";
        const platform::desktop::ProgramRun run = platform::desktop::runProgram(
            {"import", "-window", "root", "-depth", "8", "rgb:" + shot.string()}, 60s);
        EXPECT_TRUE(run.succeeded()) << run.output;
        return readFile(shot);
    }

    // Counts the pixels of the screenshot that differ from the picture centred on black.
    template <class ColourAt>
    int pixelsOtherThan(const std::string& shot, int width, int height, ColourAt colourAt) const {
        EXPECT_EQ(shot.size(), std::size_t(kScreenWidth) * kScreenHeight * 3);
        if (shot.size() != std::size_t(kScreenWidth) * kScreenHeight * 3) return -1;
        const int left = (kScreenWidth - width) / 2, top = (kScreenHeight - height) / 2;
        int wrong = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x) {
                const bool inside = x >= left && x < left + width && y >= top && y < top + height;
                const Rgb expected = inside ? colourAt(x - left, y - top) : Rgb{0, 0, 0};
                const char* pixel = &shot[(std::size_t(y) * kScreenWidth + x) * 3];
                for (int c = 0; c < 3; ++c)
                    if (std::uint8_t(pixel[c]) != expected[c]) {
                        ++wrong;
                        break;
                    }
            }
        return wrong;
    }

    void setPixmapProperties(unsigned long pixmap) const {
        for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
            XChangeProperty(display_, root_, XInternAtom(display_, name, False), XA_PIXMAP, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(&pixmap), 1);
        XSync(display_, False);
    }

    Pixmap pixmapProperty(const char* name) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Pixmap pixmap = None;
        if (XGetWindowProperty(display_, root_, XInternAtom(display_, name, False), 0, 1, False,
                               XA_PIXMAP, &type, &format, &count, &after, &data) == Success &&
            data) {
            if (type == XA_PIXMAP && format == 32 && count == 1)
                pixmap = *reinterpret_cast<const unsigned long*>(data);
            XFree(data);
        }
        return pixmap;
    }

    // The pixmap's size when the server still holds it; 0 x 0 when it is gone.
    std::pair<unsigned, unsigned> pixmapSize(Pixmap pixmap) const {
        XSync(display_, False);
        xErrors = 0;
        const XErrorHandler previous = XSetErrorHandler(countXError);
        ::Window root = None;
        int x = 0, y = 0;
        unsigned width = 0, height = 0, border = 0, depth = 0;
        const Status got =
            XGetGeometry(display_, pixmap, &root, &x, &y, &width, &height, &border, &depth);
        XSync(display_, False);
        XSetErrorHandler(previous);
        if (!got || xErrors) return {0, 0};
        return {width, height};
    }

    fs::path folder_;
    Display* display_ = nullptr;
    ::Window root_ = None;
};

TEST_F(RootWallpaper, APlainXSessionShowsThePictureCentredOnItsRootWindow) {
    std::string error;
    ASSERT_TRUE(setWallpaper(64, 48, firstPicture, error)) << error;
    EXPECT_EQ(pixelsOtherThan(screenshot(), 64, 48, firstPicture), 0);
}

// The pixmap outlives the connection that made it; the next one replaces it and frees it.
TEST_F(RootWallpaper, SettingAgainReplacesThePictureAndFreesTheOneBefore) {
    std::string error;
    ASSERT_TRUE(setWallpaper(64, 48, firstPicture, error)) << error;
    const Pixmap first = pixmapProperty("_XROOTPMAP_ID");
    ASSERT_NE(first, Pixmap(None));
    EXPECT_EQ(pixmapProperty("ESETROOT_PMAP_ID"), first);
    EXPECT_EQ(pixmapSize(first), std::make_pair(unsigned(kScreenWidth), unsigned(kScreenHeight)));

    ASSERT_TRUE(setWallpaper(37, 21, secondPicture, error)) << error;
    EXPECT_EQ(pixelsOtherThan(screenshot(), 37, 21, secondPicture), 0);
    const Pixmap second = pixmapProperty("_XROOTPMAP_ID");
    EXPECT_NE(second, first);
    EXPECT_EQ(pixmapProperty("ESETROOT_PMAP_ID"), second);
    EXPECT_EQ(pixmapSize(second), std::make_pair(unsigned(kScreenWidth), unsigned(kScreenHeight)));
    EXPECT_EQ(pixmapSize(first), std::make_pair(0u, 0u));
}

// The properties may name what is no longer a kept background: the connection that kept it was
// ended by someone else, and its ids have gone to another client since. That client is not ended.
TEST_F(RootWallpaper, AStaleBackgroundNameEndsNoOtherClient) {
    const Bystander bystander;
    for (const std::uint32_t stale : {bystander.freedPixmap(), bystander.window()}) {
        ASSERT_TRUE(bystander.alive());
        setPixmapProperties(stale);
        std::string error;
        ASSERT_TRUE(setWallpaper(64, 48, firstPicture, error)) << error;
        EXPECT_TRUE(bystander.alive()) << "the owner of " << stale << " was ended";
        EXPECT_EQ(pixelsOtherThan(screenshot(), 64, 48, firstPicture), 0);
    }
}

// A desktop program's window, of the desktop type, among the clients a window manager lists:
// whatever the root shows would stay hidden behind it.
TEST_F(RootWallpaper, ADesktopWindowOverTheRootMakesItAFailure) {
    std::string error;
    ASSERT_TRUE(setWallpaper(64, 48, firstPicture, error)) << error;
    const ::Window desktop = XCreateSimpleWindow(display_, root_, 0, 0, 100, 100, 0, 0, 0);
    const Atom desktopType = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XChangeProperty(display_, desktop, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&desktopType), 1);
    const Atom clients = XInternAtom(display_, "_NET_CLIENT_LIST", False);
    XChangeProperty(display_, root_, clients, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
    XSync(display_, False);

    EXPECT_FALSE(setWallpaper(37, 21, secondPicture, error));
    EXPECT_EQ(error, "The wallpaper of the X display could not be set: a desktop program shows "
                     "its own background over it, and the game does not know how to set that one.");
    EXPECT_EQ(pixelsOtherThan(screenshot(), 64, 48, firstPicture), 0);

    XDeleteProperty(display_, root_, clients);
    XDestroyWindow(display_, desktop);
    XSync(display_, False);
}

} // namespace
