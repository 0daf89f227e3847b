// The goal picture: a framed thumbnail of the puzzle's picture under a title bar, dragged by
// its top.
#pragma once

#include "imaging/image.h"
#include "ui/shadow_panel.h"

class PicturePanel : public ShadowPanel {
  public:
    // 100 x 100 at (0, 0) until setPicture.
    void create(Widget* parent);
    // Composes the panel around a thumbnail of source (at most 160 on its longer side) and
    // sizes the panel to it; the source stays the caller's. A second call replaces the first.
    void setPicture(const Image& source);

    void onDestroy() override;
    void onPaint() override;
    bool canDragAt(int x, int y) const override;

    const Image* frame() const { return frameImage.get(); }
    const Image* thumbnailImage() const { return thumbnail.get(); }
    WidgetPoint thumbnailPosition() const { return {thumbX, thumbY}; }

  private:
    void freePictures();

    OwnedImage frameImage;
    OwnedImage thumbnail;
    int thumbX = 0, thumbY = 0;
};
