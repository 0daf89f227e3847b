// Label buttons: the caption table, hover through the widget capture, presses and drawing.
#include "ui/label_button.h"

#include "compositor/back_buffer.h"
#include "imaging/compositing.h"
#include "ui/router.h"

namespace {

constexpr int kButtonHeight = 24;
constexpr std::uint32_t kShadowColour = 0xFF141414;
constexpr std::uint32_t kRestColour = 0xFFFFFFFF;
constexpr std::uint32_t kHoverColour = 0xFFFFD200;
constexpr std::uint32_t kDisabledColour = 0xFFB6B6B6;

struct CaptionSpec {
    int id, width, captionRow;
};

// Searched in this order; the web-address line (101) is on no screen.
constexpr CaptionSpec kCaptions[] = {
    {101, 110, 120},       {kButtonOk, 40, 96},    {kButtonScramble, 71, 0},
    {kButtonHelp, 36, 72}, {kButtonPrint, 36, 24}, {kButtonWallpaper, 76, 48},
};
constexpr CaptionSpec kOtherCaption{0, 73, 0};

const CaptionSpec& captionFor(int id) {
    for (const CaptionSpec& spec : kCaptions)
        if (spec.id == id) return spec;
    return kOtherCaption;
}

// Tints the back buffer from (x, y) through the mask; nothing when the mask would not fit.
void tintBackBufferAt(int x, int y, std::uint32_t colour, const Image& mask) {
    if (x >= backBufferView.width || y >= backBufferView.height) return;
    tintThroughMask(
        imageView(backBufferView, x, y, backBufferView.width - x, backBufferView.height - y),
        colour, mask);
}

} // namespace

void LabelButton::create(Widget* parent, int id) {
    const CaptionSpec& spec = captionFor(id);
    captionRow_ = spec.captionRow;
    Widget::create(parent, 0, 0, spec.width, kButtonHeight, id);
}

void LabelButton::setHover(bool hover) {
    if (hover == hover_) return;
    invalidate();
    hover_ = hover;
    invalidate();
}

bool LabelButton::contains(int x, int y) const {
    const WidgetSize size = getSize();
    return x >= 0 && x < size.width && y >= 0 && y < size.height;
}

// While the pointer is over the button, the button holds the capture: the next move, wherever
// it is, comes here, which is how the button learns that the pointer has left.
bool LabelButton::onMouseMove(int x, int y) {
    if (!isEnabled()) return true;
    const bool inside = contains(x, y);
    setHover(inside);
    setCapture(inside);
    return true;
}

// The capture goes before the parent hears of the press: the parent may run a modal dialog.
bool LabelButton::onLeftDown(int x, int y) {
    if (!contains(x, y) || !parent()) return true;
    if (isEnabled()) {
        setCapture(false);
        parent()->onCommand(id(), 0);
    } else {
        parent()->onDisabledCommand(id(), 0);
    }
    return true;
}

// Straight into the back buffer rather than through the dirty-limited blits: only dirty cells
// reach the screen, and the widgets underneath have just repainted them.
void LabelButton::onPaint() {
    const WidgetPoint at = absolutePosition();
    // A caption whose shadow crosses the buffer's right or bottom edge draws nothing; one
    // reaching past its left or top edge, where a view could not even begin, draws nothing too.
    if (!captionAtlas || at.x < 0 || at.y < 0) return;
    const WidgetSize size = getSize();
    const Image mask = imageView(*captionAtlas, (captionAtlas->width - size.width) / 2, captionRow_,
                                 size.width, size.height);
    tintBackBufferAt(at.x + 1, at.y + 1, kShadowColour, mask);
    const std::uint32_t colour = !isEnabled() ? kDisabledColour
                                 : hover_     ? kHoverColour
                                              : kRestColour;
    tintBackBufferAt(at.x, at.y, colour, mask);
}
