// The desktop services on the real desktop. The desktops' tools and the opener are the desktop
// services' own (platform/desktop/); what needs X is here: the background of a plain X session,
// with no desktop of its own, is the root window's.
//
// The root window gets it as the X tools that set backgrounds give it: a pixmap of the screen's
// size with the picture centred on black (the game has already fitted the picture to the screen),
// made the root's background and named in _XROOTPMAP_ID and ESETROOT_PMAP_ID, where compositors
// and transparent terminals look for it. The pixmap must outlive the game, so it is made on a
// connection of its own that the server keeps after it closes (RetainPermanent); the connection
// kept for the background before is ended first, which frees its pixmap.
#include "platform/core/backend.h"
#include "platform/cups/cups_printing.h"
#include "platform/desktop/services.h"
#include "platform/print.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

namespace platform::backend {
namespace {

// While it lives, X errors of its connection are gathered instead of ending the game; those of
// every other connection still go to the handler set before.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display) : display_(display) {
        active_ = this;
        previous_ = XSetErrorHandler(onError);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    ~ErrorTrap() {
        XSetErrorHandler(previous_);
        active_ = nullptr;
    }

    // The first error since the last call, in Xlib's words, once every request has been
    // answered; empty when there was none.
    std::string take() {
        XSync(display_, False);
        return std::exchange(first_, {});
    }

  private:
    static int onError(Display* display, XErrorEvent* error) {
        if (display != active_->display_) return active_->previous_(display, error);
        if (active_->first_.empty()) {
            char text[256] = "";
            XGetErrorText(display, error->error_code, text, sizeof text);
            active_->first_ = text;
        }
        return 0;
    }

    static inline ErrorTrap* active_ = nullptr;
    Display* display_;
    XErrorHandler previous_ = nullptr;
    std::string first_;
};

std::vector<unsigned long> longsProperty(Display* display, ::Window window, Atom property,
                                         Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data) {
        // Xlib hands 32-bit items over as longs.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        if (actualType == type && format == 32) values.assign(longs, longs + count);
        XFree(data);
    }
    return values;
}

// A desktop program (a file manager's desktop, a desktop environment's own) covers the root with
// a window of the desktop type: a background set on the root would never be seen.
bool desktopWindowCoversRoot(Display* display, ::Window root) {
    const Atom clients = XInternAtom(display, "_NET_CLIENT_LIST", True);
    const Atom windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", True);
    const Atom desktopType = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DESKTOP", True);
    if (clients == None || windowType == None || desktopType == None) return false;
    for (const unsigned long client : longsProperty(display, root, clients, XA_WINDOW))
        for (const unsigned long type : longsProperty(display, client, windowType, XA_ATOM))
            if (type == desktopType) return true;
    return false;
}

// One colour of the visual: its bits within a pixel.
struct Channel {
    int shift = 0;
    unsigned long top = 0; // the channel's largest value
};

Channel channelOf(unsigned long mask) {
    const int shift = std::countr_zero(mask);
    return {shift, mask >> shift};
}

unsigned long channelValue(std::uint8_t value, const Channel& channel) {
    return (value * channel.top + 127) / 255 << channel.shift;
}

// Puts the picture, centred and cut to the drawable's size, into the drawable. False when the
// image could not be made.
bool putPicture(Display* display, Drawable drawable, GC gc, Visual* visual, int depth, Size size,
                const desktop::Picture& picture) {
    const int width = std::min(picture.width, size.width);
    const int height = std::min(picture.height, size.height);
    XImage* image = XCreateImage(display, visual, unsigned(depth), ZPixmap, 0, nullptr,
                                 unsigned(width), unsigned(height), 32, 0);
    if (!image) return false;
    std::vector<char> data(std::size_t(image->bytes_per_line) * std::size_t(height));
    image->data = data.data();
    const Channel red = channelOf(visual->red_mask), green = channelOf(visual->green_mask),
                  blue = channelOf(visual->blue_mask);
    const int fromX = (picture.width - width) / 2, fromY = (picture.height - height) / 2;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* pixel =
            picture.bits + std::ptrdiff_t(picture.height - 1 - fromY - y) * picture.rowBytes +
            std::ptrdiff_t(fromX) * 3;
        for (int x = 0; x < width; ++x, pixel += 3)
            XPutPixel(image, x, y,
                      channelValue(pixel[2], red) | channelValue(pixel[1], green) |
                          channelValue(pixel[0], blue));
    }
    XPutImage(display, drawable, gc, image, 0, 0, (size.width - width) / 2,
              (size.height - height) / 2, unsigned(width), unsigned(height));
    image->data = nullptr; // the vector's
    XDestroyImage(image);
    return true;
}

// The screen-sized pixmap of the background, or None.
Pixmap backgroundPixmap(Display* display, int screen, const desktop::Picture& picture) {
    const ::Window root = RootWindow(display, screen);
    const Size size{DisplayWidth(display, screen), DisplayHeight(display, screen)};
    const int depth = DefaultDepth(display, screen);
    const Pixmap pixmap =
        XCreatePixmap(display, root, unsigned(size.width), unsigned(size.height), unsigned(depth));
    GC gc = XCreateGC(display, pixmap, 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    XFillRectangle(display, pixmap, gc, 0, 0, unsigned(size.width), unsigned(size.height));
    const bool put =
        putPicture(display, pixmap, gc, DefaultVisual(display, screen), depth, size, picture);
    XFreeGC(display, gc);
    if (put) return pixmap;
    XFreePixmap(display, pixmap);
    return None;
}

// Whether the id names a pixmap the server still holds. The connection kept for a background may
// have been ended by someone else, and its ids given to a new client since: ending the owner of a
// stale id would end that client.
bool heldPixmap(Display* display, XID id, ErrorTrap& trap) {
    ::Window root = None;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XWindowAttributes attributes;
    const bool drawable =
        XGetGeometry(display, id, &root, &x, &y, &width, &height, &border, &depth);
    const bool window = XGetWindowAttributes(display, id, &attributes);
    trap.take(); // a stale id is no fault
    return drawable && !window;
}

// Whoever named one pixmap in both properties left it in a connection the server keeps; ending
// that connection frees it, as the setters of root backgrounds do among themselves.
void releasePreviousBackground(Display* display, ::Window root, Atom rootPixmap, Atom esetroot,
                               ErrorTrap& trap) {
    const auto named = longsProperty(display, root, rootPixmap, XA_PIXMAP);
    const auto kept = longsProperty(display, root, esetroot, XA_PIXMAP);
    if (named.size() == 1 && kept == named && named[0] != None &&
        heldPixmap(display, named[0], trap))
        XKillClient(display, named[0]);
}

bool paintRoot(Display* display, const desktop::Picture& picture, std::string& failure) {
    ErrorTrap trap(display);
    const int screen = DefaultScreen(display);
    const ::Window root = RootWindow(display, screen);
    const bool covered = desktopWindowCoversRoot(display, root);
    trap.take(); // a client that went while it was asked about is nobody's fault
    if (covered) {
        failure = "a desktop program shows its own background over it, and the game does not "
                  "know how to set that one";
        return false;
    }
    if (DefaultVisual(display, screen)->c_class != TrueColor) {
        failure = "its colours are not true colour";
        return false;
    }
    // Before this connection makes anything: a stale id may be one it is about to be given.
    const Atom rootPixmap = XInternAtom(display, "_XROOTPMAP_ID", False);
    const Atom esetroot = XInternAtom(display, "ESETROOT_PMAP_ID", False);
    releasePreviousBackground(display, root, rootPixmap, esetroot, trap);
    const Pixmap pixmap = backgroundPixmap(display, screen, picture);
    if (const std::string error = trap.take(); pixmap == None || !error.empty()) {
        failure = "the X server could not hold the picture (" + error + ")";
        return false;
    }
    for (const Atom property : {rootPixmap, esetroot})
        XChangeProperty(display, root, property, XA_PIXMAP, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XSetWindowBackgroundPixmap(display, root, pixmap);
    XClearWindow(display, root);
    if (const std::string error = trap.take(); !error.empty()) {
        failure = "the X server refused the background (" + error + ")";
        return false;
    }
    XSetCloseDownMode(display, RetainPermanent);
    if (const std::string error = trap.take(); !error.empty()) {
        failure = "the X server would not keep the background (" + error + ")";
        return false;
    }
    return true;
}

bool paintRootWindow(const desktop::Picture& picture, std::string& failure) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        failure = "the X display could not be opened";
        return false;
    }
    const bool painted = paintRoot(display, picture, failure);
    XCloseDisplay(display);
    return painted;
}

bool onX11() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "x11") == 0;
}

} // namespace

bool setDesktopWallpaper(const char* path, std::string& error) {
    return desktop::setWallpaper(path, onX11() ? desktop::RootPainter(paintRootWindow) : nullptr,
                                 error);
}

bool openWithDesktop(const char* target, std::string& error) {
    return desktop::openWithOpener(target, error);
}

std::vector<PrintDestination> printerQueues() {
    return cups::queues();
}

DestinationInfo printerInfo(const std::string& queue) {
    return cups::queueInfo(queue);
}

bool sendPrintJob(const std::string& queue, const std::string& title,
                  std::span<const std::uint8_t> pdf, const std::function<bool()>& keepGoing,
                  std::string& error) {
    return cups::sendPdf(queue, title, pdf, keepGoing, error);
}

} // namespace platform::backend
