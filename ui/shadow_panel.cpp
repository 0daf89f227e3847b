// Shadow panels: the two shadows from the picture's alpha, dragging, and painting the shadow.
#include "ui/shadow_panel.h"

#include "app/shell_values.h"
#include "compositor/blits.h"
#include "imaging/blur.h"
#include "platform/window.h"

namespace {

// The picture's alpha plane as a one-byte image.
Image alphaOf(const Image& picture) {
    return {picture.width,
            picture.height,
            kFormatGray8,
            picture.alpha,
            picture.alphaStride,
            nullptr,
            0};
}

// The silhouette at the given strength, blurred, on a canvas wide enough for the blur; returns
// the canvas and how far it reaches past the picture on each side.
OwnedImage blurredSilhouette(const Image& alpha, double sigma, double opacity, int& margin) {
    margin = blurBySigma(nullptr, sigma);
    OwnedImage mask(createImage(alpha.width + 2 * margin, alpha.height + 2 * margin, kFormatGray8));
    fillImage(*mask, 0);
    const Image inside = imageView(*mask, margin, margin, alpha.width, alpha.height);
    copyImage(inside, alpha);
    scaleBytes(inside, opacity);
    blurBySigma(mask.get(), sigma);
    return mask;
}

} // namespace

ShadowParams ShadowPanel::shadowParams(bool resting) const {
    return resting ? ShadowParams{7.0, 0.7, 5} : ShadowParams{10.0, 0.6, 10};
}

void ShadowPanel::buildShadows(const Image& picture) {
    if (!picture.alpha) return;
    const Image alpha = alphaOf(picture);
    int margin = 0;
    const ShadowParams resting = shadowParams(true);
    restShadow = blurredSilhouette(alpha, resting.sigma, resting.opacity, margin);
    restShadowOffset = resting.offset - margin;
    const ShadowParams lifted = shadowParams(false);
    liftShadow = blurredSilhouette(alpha, lifted.sigma, lifted.opacity, margin);
    liftShadowOffset = lifted.offset - margin;
}

void ShadowPanel::freeShadows() {
    restShadow.reset();
    liftShadow.reset();
}

ShadowPanel::Shadow ShadowPanel::currentShadow() const {
    return hasCapture() ? liftedShadow() : restingShadow();
}

void ShadowPanel::paintShadow() const {
    const Shadow shadow = currentShadow();
    if (shadow.mask)
        blitShadow(*shadow.mask, shadow.offset, shadow.offset, 0, 0, shadow.mask->width,
                   shadow.mask->height);
}

void ShadowPanel::onDestroy() {
    if (holdsPointer) endDrag();
    freeShadows();
}

void ShadowPanel::onPaint() {
    paintShadow();
}

// The union of the panel and its shadow, from the same corner on both axes.
void ShadowPanel::markDirty() {
    const Shadow shadow = currentShadow();
    if (!shadow.mask) {
        invalidateRect(std::nullopt);
        return;
    }
    const WidgetSize size = getSize();
    const int a = std::min(shadow.offset, 0);
    const int r = std::max(shadow.offset + shadow.mask->width, size.width);
    const int b = std::max(shadow.offset + shadow.mask->height, size.height);
    invalidateArea(a, a, r - a, b - a);
}

// While lifted the panel also holds the window's pointer capture, so that a release outside
// the window still ends the drag instead of leaving the panel stuck to the pointer.
bool ShadowPanel::onLeftDown(int x, int y) {
    if (!canDragAt(x, y)) return true;
    const WidgetPoint at = absolutePosition();
    dragX = at.x + x;
    dragY = at.y + y;
    invalidate();
    setCapture(true);
    platform::setCapture(clientWindow());
    holdsPointer = true;
    invalidate();
    return true;
}

// Draggable panels are children of the root, whose origin is the client's: their position and
// absolute position are the same. A panel may go partly or wholly off the client.
bool ShadowPanel::onMouseMove(int x, int y) {
    if (!hasCapture()) return true;
    const WidgetPoint at = absolutePosition();
    const int px = at.x + x, py = at.y + y;
    const WidgetPoint position = getPosition();
    move(position.x + px - dragX, position.y + py - dragY);
    dragX = px;
    dragY = py;
    return true;
}

bool ShadowPanel::onLeftUp(int, int) {
    if (!hasCapture()) return true;
    invalidate();
    setCapture(false);
    endDrag();
    invalidate();
    return true;
}

void ShadowPanel::endDrag() {
    holdsPointer = false;
    platform::releaseCapture();
}
