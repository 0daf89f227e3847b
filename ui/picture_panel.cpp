// The picture panel: the thumbnail, and the frame composed around it.
#include "ui/picture_panel.h"

#include "compositor/blits.h"
#include "imaging/resampling.h"
#include "ui/panel_skin.h"

#include <algorithm>

namespace {

constexpr int kThumbnailSide = 160;
constexpr int kSmallestSide = 100;
constexpr int kDragBand = 20;

} // namespace

void PicturePanel::create(Widget* parent) {
    Widget::create(parent, 0, 0, kSmallestSide, kSmallestSide, 0);
}

// Smaller pictures are enlarged too. The thumbnail is not part of the frame's picture: it is
// drawn over it, inside the outline, at every paint.
void PicturePanel::setPicture(const Image& source) {
    freePictures();
    // Fits the longer side to 160. For example, 320 x 240 gives 0.5 and 160 x 120, while 80 x 40
    // gives 2.0 and 160 x 80. Sizes are truncated.
    const double scale =
        std::min(double(kThumbnailSide) / source.width, double(kThumbnailSide) / source.height);
    const int w = int(source.width * scale), h = int(source.height * scale);
    thumbnail.reset(createImage(w, h, source.format));
    resizeImage(*thumbnail, source);

    const int titleHeight = spriteSize(kSpriteTitleLeft).height;
    const int bottomHeight = spriteSize(kSpriteBottomLeft).height;
    const int width = std::max(w + 14, kSmallestSide);
    // The title bar, a frame box of h + 10 and the bottom bar stack to this height, as drawn
    // below, and neither side goes under 100.
    const int height = std::max(h + titleHeight + bottomHeight + 10, kSmallestSide);
    frameImage.reset(createImage(width, height, kFormatBgr24 | kFormatAlpha8));
    // Cleared first, so parts no piece covers cast no shadow.
    fillImage(*frameImage, 0);
    drawTitleBar(*frameImage, 0, 0, width);
    drawFrameBox(*frameImage, 0, titleHeight, width, h + 10);
    thumbX = (width - w) / 2;
    // The thumbnail is centred across and sits 5 pixels inside the frame box. The outline drawn
    // next surrounds it by one pixel.
    thumbY = titleHeight + 5;
    drawOutline(*frameImage, thumbX - 1, thumbY - 1, w + 2, h + 2);
    drawBottomBar(*frameImage, 0, titleHeight + h + 10, width);
    // The panel takes its size before the shadows are built, as buildShadows expects.
    resize(width, height);
    buildShadows(*frameImage);
}

void PicturePanel::freePictures() {
    freeShadows();
    frameImage.reset();
    thumbnail.reset();
}

void PicturePanel::onDestroy() {
    ShadowPanel::onDestroy();
    freePictures();
}

void PicturePanel::onPaint() {
    paintShadow();
    if (frameImage) blitImage(*frameImage, 0, 0);
    if (thumbnail) blitImage(*thumbnail, thumbX, thumbY);
}

bool PicturePanel::canDragAt(int, int y) const {
    // Only presses in the top 20 pixels, over the title bar, start a drag.
    return y < kDragBand;
}
