// The message dialog: its picture and shadows, its text and OK button, and the modal run.
#include "ui/message_dialog.h"

#include "compositor/back_buffer.h"
#include "compositor/blits.h"
#include "ui/panel_skin.h"

namespace {

constexpr std::uint32_t kBackground = 0x8064FFFF; // half-transparent pale cyan
constexpr int kTextMargin = 30;
constexpr int kTextBottomMargin = 50;
constexpr int kButtonBottomMargin = 10;
constexpr platform::ColourRef kTextShadow = platform::rgb(0, 100, 100);
constexpr platform::ColourRef kTextFace = platform::rgb(255, 255, 255);
constexpr platform::FontRequest kTextFont{17, 600, false, platform::kFamilySwiss, "Arial"};

} // namespace

// The font is owned here. onDestroy deletes it and sets it to null, so a dialog that was already
// destroyed passes null at this point.
MessageDialog::~MessageDialog() {
    platform::deleteFont(font);
}

void MessageDialog::TextBox::onScrolled(const platform::Rect& rect, void* owner) {
    // The owner is the dialog itself, passed as a Widget pointer in onCreate's setText call. The
    // rect grows by one pixel on the right and bottom so the shadow copy, painted one pixel right
    // and down in onPaint, is redrawn as well.
    static_cast<Widget*>(owner)->invalidateRect(
        platform::Rect{rect.left, rect.top, rect.right + 1, rect.bottom + 1});
}

int MessageDialog::run(Widget* parent, const char* message, int width, int height) {
    // A null message becomes the empty string, so onCreate always hands setText a string.
    text = message ? message : "";
    return runModal(parent, width, height);
}

platform::Rect MessageDialog::textRect() const {
    const WidgetSize size = getSize();
    // The bottom margin is larger than the others to leave room for the OK button. For example, a
    // 400 x 200 dialog gives {30, 30, 370, 150}.
    return {kTextMargin, kTextMargin, size.width - kTextMargin, size.height - kTextBottomMargin};
}

void MessageDialog::onCreate() {
    const WidgetSize size = getSize();
    ok.create(this, kButtonOk);
    // Called here by hand so the button is centred before the first paint. For example, a 400 x
    // 200 dialog with an 80 x 30 button puts it at (160, 160).
    onSize(size.width, size.height);
    background.reset(createImage(size.width, size.height, kFormatBgr24 | kFormatAlpha8));
    fillImage(*background, kBackground);
    // The background is filled with one value, so the shadows are built from a uniform alpha plane
    // covering the whole dialog.
    buildShadows(*background);

    // Deleting first keeps a repeated onCreate from leaving the previous font behind.
    platform::deleteFont(font);
    font = platform::createFont(kTextFont);
    // Measured with the font the text is drawn in; any context holding it measures the same.
    platform::Dc* dc = platform::createMemoryDc();
    // setText measures the word wrap with whatever font is selected, so the drawing font is
    // selected here and the previous one is put back before the context is deleted.
    platform::Font* previous = platform::selectFont(dc, font);
    box.setText(dc, text, textRect(), static_cast<Widget*>(this));
    platform::selectFont(dc, previous);
    platform::deleteDc(dc);
}

void MessageDialog::onSize(int width, int height) {
    const WidgetSize button = ok.getSize();
    ok.move((width - button.width) / 2, height - button.height - kButtonBottomMargin);
}

void MessageDialog::onDestroy() {
    ShadowPanel::onDestroy();
    background.reset();
    platform::deleteFont(font);
    font = nullptr;
}

// The OK button paints itself afterwards, as a child, over the plate laid under it here.
void MessageDialog::onPaint() {
    // The shadow goes down first so the half-transparent background is laid over it.
    paintShadow();
    if (background) blitImage(*background, 0, 0);
    const WidgetPoint button = ok.getPosition();
    blitImage(spriteView(kSpriteButtonPlate), button.x - 2, button.y - 3);
    // The text is drawn straight into the back buffer's context, so it is skipped when there is
    // none.
    if (!backBufferDc) return;
    platform::Font* previous = platform::selectFont(backBufferDc, font);
    const platform::ColourRef colour = platform::setTextColour(backBufferDc, kTextShadow);
    // The box holds dialog coordinates, so it is painted from the dialog's absolute position. The
    // dark pass is one pixel right and down, and the face goes over it. The text colour and font
    // are restored afterwards.
    const WidgetPoint at = absolutePosition();
    box.paint(backBufferDc, at.x + 1, at.y + 1);
    platform::setTextColour(backBufferDc, kTextFace);
    box.paint(backBufferDc, at.x, at.y);
    platform::setTextColour(backBufferDc, colour);
    platform::selectFont(backBufferDc, previous);
}

void MessageDialog::onTick(std::int32_t) {
    box.tick();
}

int MessageDialog::onCommand(int, int) {
    // The OK button is the only child, so any command ends the run with 0.
    endModal(0);
    return 0;
}

// The OK button takes its presses first.
bool MessageDialog::canDragAt(int, int) const {
    return true;
}

ShadowParams MessageDialog::shadowParams(bool resting) const {
    constexpr double kSigma = 10.0;
    constexpr int kOffset = 10;
    if (resting) return {kSigma, 0.45, kOffset};
    // The lifted shadow spreads wider and drops further. For example, sigma becomes 11.0 and the
    // offset int(15.5) becomes 15, with the same opacity.
    return {kSigma * 1.1, 0.45, int(kOffset * 1.5 + 0.5)};
}
