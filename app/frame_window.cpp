// The skinned frame window and its caption buttons: the band and the corner shapes come from
// one small skin bitmap whose magenta pixels lie outside the window.
#include "app/frame_window.h"

#include "app/startup.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// The registered class name for every caption and dialog button this file creates.
constexpr const char* kButtonClass = "VARIVEZIVEVI";
// The two command ids the caption buttons post to the frame; frameProc acts on exactly these
// values.
constexpr int kMinimizeCommand = 101;
constexpr int kCloseCommand = 102;
constexpr int kButtonSize = 16;

// Areas of the skin. The normal button images are the band's own pixels under each button.
constexpr platform::Rect kBandLeft{0, 16, 20, 45};
// Only this 8-pixel-wide strip is stretched; the left and right pieces keep their size.
constexpr platform::Rect kBandMiddle{20, 16, 28, 45};
// Holds both caption button images: skin x 29 maps to client x width minus 44 plus 1, the minimize
// button's x width minus 43, and skin y 23 maps to band y 7, the buttons' y.
constexpr platform::Rect kBandRight{28, 16, 72, 45};
// The two bottom corners are 25 by 25 skin pieces used only for the window's shape, never painted.
constexpr platform::Rect kCornerBottomLeft{0, 45, 25, 70};
constexpr platform::Rect kCornerBottomRight{47, 45, 72, 70};
// The hover images sit in the skin's top 16 rows, above the band, at the same x as the normal
// ones.
constexpr platform::Point kMinimizeNormal{29, 23}, kMinimizeHover{29, 0};
constexpr platform::Point kCloseNormal{47, 23}, kCloseHover{47, 0};

// ---- caption buttons ----------------------------------------------------------------------

enum ButtonState : std::int32_t { kNormal = 0, kHover = 1, kPressed = 2 };

// A piece of a bitmap: the source rectangle at x, y with width and height; a null bitmap means
// nothing is drawn for that state.
struct ButtonImage {
    platform::Bitmap* bitmap = nullptr;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// Owned by the button window: created in createButton, handed over as the creation parameter, and
// deleted on kMsgDestroy.
struct ButtonRecord {
    std::int32_t buttonState = kNormal;
    std::array<ButtonImage, 3> stateImages{};
};

// Shared by all buttons and also used by registerButtonClass to tell whether the class is already
// registered.
platform::Font* buttonFont = nullptr;

ButtonRecord* recordOf(platform::Window* button) {
    return static_cast<ButtonRecord*>(platform::getWindowData(button));
}

std::string windowText(platform::Window* window) {
    char text[1024];
    const int length = platform::getWindowText(window, text, sizeof text);
    return {text, std::size_t(length)};
}

void drawPiece(platform::Dc* dc, int x, int y, const ButtonImage& image) {
    if (!image.bitmap) return;
    platform::Dc* source = platform::createMemoryDc();
    platform::selectBitmap(source, image.bitmap);
    platform::bitBlt(dc, x, y, image.width, image.height, source, image.x, image.y);
    platform::deleteDc(source);
}

void paintButton(platform::Window* button) {
    platform::PaintInfo paint;
    platform::Dc* dc = platform::beginPaint(button, paint);
    platform::Rect client = platform::getClientRect(button);
    if (ButtonRecord* record = recordOf(button)) {
        const ButtonImage& image = record->stateImages[std::size_t(record->buttonState)];
        // The image is centred horizontally at the top; a state without an image, such as the
        // caption buttons' pressed state, draws only the text.
        drawPiece(dc, (client.right - image.width) / 2, 0, image);
    }
    const std::string text = windowText(button);
    platform::selectFont(dc, buttonFont);
    platform::setBackgroundMode(dc, platform::BackgroundMode::Transparent);
    // The text sits at the bottom of the client area, below the image, as sizeButtonTo leaves room
    // for.
    platform::drawText(dc, text.c_str(), int(text.size()), &client,
                       platform::kTextCenter | platform::kTextBottom | platform::kTextSingleLine);
    platform::endPaint(button, paint);
}

void showState(platform::Window* button, ButtonRecord& record, ButtonState state) {
    record.buttonState = state;
    platform::invalidateRect(button, nullptr, false);
}

bool isInside(platform::Window* button, platform::LParam lParam) {
    return platform::getClientRect(button).contains(platform::lowWord(lParam),
                                                    platform::highWord(lParam));
}

void onButtonMouseMove(platform::Window* button, ButtonRecord& record, platform::WParam keys,
                       platform::LParam lParam) {
    // The button holds the mouse capture while the pointer is over it so that it still gets the
    // move that takes the pointer out.
    const bool holdsCapture = platform::getCapture() == button;
    // Leaving the button releases the capture and drops back to normal, cancelling a press in
    // progress.
    if (!isInside(button, lParam)) {
        if (holdsCapture) platform::releaseCapture();
        showState(button, record, kNormal);
        return;
    }
    if (!holdsCapture) platform::setCapture(button);
    const ButtonState state = (keys & platform::kMouseLeftDown) ? kPressed : kHover;
    // The button is repainted only when the state changes, not on every move.
    if (state != record.buttonState) showState(button, record, state);
}

void onButtonRelease(platform::Window* button, ButtonRecord& record, platform::LParam lParam) {
    // A release outside is ignored; the move that left the button already released the capture and
    // reset the state.
    if (!isInside(button, lParam)) return;
    platform::releaseCapture();
    showState(button, record, kNormal);
    // Posting rather than sending lets the button finish this message before the parent acts, even
    // if the parent then closes.
    platform::postMessage(platform::getParent(button), platform::kMsgCommand,
                          platform::WParam(platform::getWindowId(button)), 0);
}

platform::LResult buttonProc(platform::Window* button, std::uint32_t message,
                             platform::WParam wParam, platform::LParam lParam) {
    if (message == platform::kMsgCreate) {
        const auto* params = reinterpret_cast<const platform::CreateParams*>(lParam);
        // Stores the ButtonRecord passed by createButton, so every later message can find it.
        platform::setWindowData(button, params->createParam);
        return 0;
    }
    ButtonRecord* record = recordOf(button);
    // Messages that come before the record is stored, or after it is deleted, get the default
    // handling.
    if (!record) return platform::defWindowProc(button, message, wParam, lParam);
    switch (message) {
    case platform::kMsgDestroy:
        delete record;
        // Clearing the data keeps any later message from reaching the deleted record.
        platform::setWindowData(button, nullptr);
        return 0;
    case platform::kMsgPaint:
        paintButton(button);
        return 0;
    case platform::kMsgMouseMove:
        onButtonMouseMove(button, *record, wParam, lParam);
        return 0;
    case platform::kMsgLeftButtonDown:
        if (isInside(button, lParam)) showState(button, *record, kPressed);
        return 0;
    case platform::kMsgLeftButtonUp:
        onButtonRelease(button, *record, lParam);
        return 0;
    default:
        return platform::defWindowProc(button, message, wParam, lParam);
    }
}

platform::Size measureButtonText(const std::string& text) {
    platform::Dc* dc = platform::createMemoryDc();
    platform::selectFont(dc, buttonFont);
    platform::Rect rect{};
    // With the calculate flag nothing is drawn; the rectangle only receives the text's extent.
    platform::drawText(dc, text.c_str(), int(text.size()), &rect,
                       platform::kTextCalcRect | platform::kTextSingleLine);
    platform::deleteDc(dc);
    return {rect.width(), rect.height()};
}

void sizeButtonTo(platform::Window* button, const ButtonImage& image) {
    const std::string text = windowText(button);
    int width = image.width, height = image.height;
    if (!text.empty()) {
        const platform::Size extent = measureButtonText(text);
        width = std::max(width, extent.width);
        // The text goes below the image with 2 pixels between; a 16 by 16 image with 40 by 13 text
        // gives a 40 by 31 button.
        height += extent.height + 2;
    }
    const platform::Rect onScreen = platform::getWindowRect(button);
    platform::Window* parent = platform::getParent(button);
    // The window's current top-left is turned into parent coordinates so resizing keeps the button
    // where it is.
    const platform::Point at = parent
                                   ? platform::screenToClient(parent, {onScreen.left, onScreen.top})
                                   : platform::Point{onScreen.left, onScreen.top};
    platform::moveWindow(button, {at.x, at.y, at.x + width, at.y + height}, true);
}

// ---- the frame ----------------------------------------------------------------------------

struct FrameState {
    // One frame at a time: createFrameWindow overwrites this state, so a second frame would
    // replace the first's skin, hook and icon.
    platform::Bitmap* skin = nullptr;
    FrameHook hook = nullptr;
    platform::Icon* icon = nullptr;
};

FrameState frameState;

bool isMagenta(const platform::BitmapInfo& skin, int x, int y) {
    // Points outside the skin count as not magenta, so an area reaching past the bitmap keeps
    // those pixels.
    if (x < 0 || y < 0 || x >= skin.width || y >= skin.height) return false;
    // The skin rows are stored bottom-up with 3 bytes per pixel, so row y is read from height
    // minus 1 minus y; in a 70-row skin y 0 is the last stored row.
    const std::uint8_t* pixel =
        skin.bits + std::ptrdiff_t(skin.height - 1 - y) * skin.rowBytes + std::ptrdiff_t(x) * 3;
    // Both outer bytes at 255 with the middle at 0 mean magenta whichever order the colour bytes
    // are in.
    return pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 255;
}

// The magenta pixels of one skin area, in the area's own coordinates.
platform::Region magentaOf(const platform::BitmapInfo& skin, const platform::Rect& area) {
    // Each magenta pixel is toggled out of the whole area, and a final toggle with the whole
    // leaves only the magenta pixels; a 25 by 25 area with 3 magenta pixels ends as a 3-pixel
    // region.
    const platform::Region whole({0, 0, area.width(), area.height()});
    platform::Region opaque = whole;
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (isMagenta(skin, area.left + x, area.top + y))
                opaque =
                    opaque.combine(platform::Region({x, y, x + 1, y + 1}), platform::RegionOp::Xor);
    return opaque.combine(whole, platform::RegionOp::Xor);
}

void shapeCorners(platform::Window* frame, int width, int height) {
    // Without a skin the window keeps its plain rectangle.
    if (!frameState.skin) return;
    const platform::BitmapInfo skin = platform::getBitmapInfo(frameState.skin);
    // Each skin area is paired with where it lies in the window: both band ends along the top,
    // both corners along the bottom edge.
    const struct {
        platform::Rect area;
        platform::Point at;
    } corners[] = {
        {kBandLeft, {0, 0}},
        {kBandRight, {width - kBandRight.width(), 0}},
        {kCornerBottomLeft, {0, height - kCornerBottomLeft.height()}},
        {kCornerBottomRight,
         {width - kCornerBottomRight.width(), height - kCornerBottomRight.height()}},
    };
    platform::Region shape({0, 0, width, height});
    for (const auto& corner : corners) {
        platform::Region cut = magentaOf(skin, corner.area);
        cut.offset(corner.at.x, corner.at.y);
        // Removing rather than toggling keeps pixels out where the corners of a narrow window
        // would overlap.
        shape = shape.combine(cut, platform::RegionOp::Diff);
    }
    // The window keeps the region and shows only the pixels inside it.
    platform::setWindowRegion(frame, shape, true);
}

void addCaptionButton(platform::Window* frame, int x, int id, platform::Point normal,
                      platform::Point hover) {
    // The button starts with no text, so setting its normal image sizes it to exactly 16 by 16.
    platform::Window* button = createButton(frame, "", x, 7, id);
    setButtonImage(button, kNormal, frameState.skin, normal.x, normal.y, kButtonSize, kButtonSize);
    setButtonImage(button, kHover, frameState.skin, hover.x, hover.y, kButtonSize, kButtonSize);
}

void onFrameCreate(platform::Window* frame) {
    const platform::Rect rect = platform::getWindowRect(frame);
    shapeCorners(frame, rect.width(), rect.height());
    // The offsets 43 and 25 put each button over its own normal image in the band's right piece,
    // so at rest the buttons look like the band.
    addCaptionButton(frame, rect.width() - 43, kMinimizeCommand, kMinimizeNormal, kMinimizeHover);
    addCaptionButton(frame, rect.width() - 25, kCloseCommand, kCloseNormal, kCloseHover);
}

void paintBandPieces(platform::Dc* dc, int clientWidth) {
    if (!frameState.skin) return;
    platform::Dc* source = platform::createMemoryDc();
    platform::selectBitmap(source, frameState.skin);
    platform::bitBlt(dc, 0, 0, kBandLeft.width(), kBandLeft.height(), source, kBandLeft.left,
                     kBandLeft.top);
    platform::bitBlt(dc, clientWidth - kBandRight.width(), 0, kBandRight.width(),
                     kBandRight.height(), source, kBandRight.left, kBandRight.top);
    // The middle is stretched to fill the gap between the ends; a 400-pixel client area gives 400
    // minus 20 minus 44, that is 336 pixels.
    platform::stretchBlt(dc, kBandLeft.width(), 0,
                         clientWidth - kBandLeft.width() - kBandRight.width(), kBandMiddle.height(),
                         source, kBandMiddle.left, kBandMiddle.top, kBandMiddle.width(),
                         kBandMiddle.height());
    platform::deleteDc(source);
}

void paintTitle(platform::Window* frame, platform::Dc* dc, int clientWidth) {
    const std::string title = windowText(frame);
    const std::uint32_t flags =
        platform::kTextSingleLine | platform::kTextVCenter | platform::kTextNoPrefix;
    platform::setBackgroundMode(dc, platform::BackgroundMode::Transparent);
    // The black copy is drawn first, one pixel right and down, so the white text drawn after it
    // has a shadow.
    platform::Rect shadow{36, 1, clientWidth + 1, kCaptionHeight + 1};
    platform::setTextColour(dc, platform::rgb(0, 0, 0));
    platform::drawText(dc, title.c_str(), int(title.size()), &shadow, flags);
    // The text starts at x 35, clear of the icon drawn at x 7 to 23.
    platform::Rect text{35, 0, clientWidth, kCaptionHeight};
    platform::setTextColour(dc, platform::rgb(255, 255, 255));
    platform::drawText(dc, title.c_str(), int(title.size()), &text, flags);
}

void paintCaptionBand(platform::Window* frame) {
    platform::PaintInfo paint;
    platform::Dc* dc = platform::beginPaint(frame, paint);
    const int clientWidth = platform::getClientRect(frame).right;
    paintBandPieces(dc, clientWidth);
    paintTitle(frame, dc, clientWidth);
    platform::drawIcon(dc, 7, 6, frameState.icon, 16, 16);
    platform::endPaint(frame, paint);
}

platform::LResult captionHitTest(platform::Window* frame, platform::LParam lParam) {
    const platform::Point point =
        platform::screenToClient(frame, {platform::lowWord(lParam), platform::highWord(lParam)});
    // Points within the band report the caption hit code, so the band acts as the caption;
    // everything below is client.
    return point.y <= kCaptionHeight ? platform::kHitCaption : platform::kHitClient;
}

platform::LResult frameProc(platform::Window* frame, std::uint32_t message, platform::WParam wParam,
                            platform::LParam lParam) {
    // The hook's result is ignored; it only observes, and the frame still handles the message
    // itself.
    if (frameState.hook) frameState.hook(frame, message, wParam, lParam);
    switch (message) {
    case platform::kMsgCreate:
        onFrameCreate(frame);
        return 0;
    case platform::kMsgDestroy:
        // The region is dropped before the window goes, and the quit message ends the message
        // loop.
        platform::setWindowRegion(frame, std::nullopt, true);
        platform::postQuitMessage(0);
        return 0;
    case platform::kMsgPaint:
        paintCaptionBand(frame);
        return 0;
    case platform::kMsgEraseBackground:
        // Reporting the background as erased stops the default erase from painting over the band
        // before kMsgPaint redraws it.
        return 1;
    case platform::kMsgHitTest:
        return captionHitTest(frame, lParam);
    case platform::kMsgCommand:
        // The wParam is the button id posted by onButtonRelease.
        if (wParam == kMinimizeCommand) platform::showWindow(frame, platform::kShowMinimize);
        if (wParam == kCloseCommand) platform::postMessage(frame, platform::kMsgClose, 0, 0);
        return 0;
    default:
        return platform::defWindowProc(frame, message, wParam, lParam);
    }
}

} // namespace

void registerButtonClass(void*, platform::ColourRef background) {
    // Calls after the first do nothing until releaseButtonFont clears the font, after which the
    // class is registered again.
    if (buttonFont) return;
    platform::registerClass({kButtonClass, buttonProc, nullptr, background});
    buttonFont = platform::createFont({-11, 400, false, platform::kFamilySwiss, nullptr});
}

void releaseButtonFont() {
    platform::deleteFont(buttonFont);
    buttonFont = nullptr;
}

platform::Window* createButton(platform::Window* parent, const char* text, int x, int y, int id) {
    auto* record = new ButtonRecord{};
    // The 100 by 100 size is only a start; setButtonImage with the normal state resizes the
    // button.
    platform::Window* button = platform::createWindow(
        kButtonClass, text ? text : "", platform::kStyleChild | platform::kStyleVisible,
        {x, y, x + 100, y + 100}, parent, id, record);
    // Without a window nobody else will ever free the record.
    if (!button) delete record;
    return button;
}

void setButtonImage(platform::Window* button, int state, platform::Bitmap* bitmap, int x, int y,
                    int width, int height) {
    ButtonRecord* record = button ? recordOf(button) : nullptr;
    // A null button, a window without a record, or a state outside 0 to 2 is ignored.
    if (!record || state < kNormal || state > kPressed) return;
    ButtonImage& image = record->stateImages[std::size_t(state)];
    image = {bitmap, x, y, width, height};
    // Only the normal image decides the size; hover and pressed images are expected to fit it.
    if (state == kNormal) sizeButtonTo(button, image);
}

platform::Window* createFrameWindow(void*, const char* className, const char* title,
                                    const platform::Rect& rect, platform::Bitmap* skin,
                                    platform::Icon* icon, FrameHook hook) {
    platform::registerClass({className, frameProc, icon, platform::rgb(255, 255, 255)});
    // Stored before the window is created because creation delivers kMsgCreate, whose handler
    // already needs the skin.
    frameState = {skin, hook, icon};
    return platform::createWindow(className, title,
                                  platform::kStylePopup | platform::kStyleVisible |
                                      platform::kStyleSysMenu | platform::kStyleMinimizeBox,
                                  rect, nullptr, 0, nullptr);
}

platform::Rect frameClientRect(platform::Window* frame) {
    platform::Rect rect = platform::getClientRect(frame);
    // Everything above kCaptionHeight belongs to the band the frame paints itself.
    rect.top += kCaptionHeight;
    return rect;
}
