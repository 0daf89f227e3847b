// A floating panel: a widget whose picture casts a soft drop shadow made from the picture's own
// alpha, and which the player drags with the left button. While dragged the panel is "lifted":
// its shadow is larger, softer and further away until the button is released.
#pragma once

#include "imaging/image.h"
#include "ui/widget.h"

struct ShadowParams {
    double sigma;   // blur strength
    double opacity; // 0 ... 1
    int offset;     // right and down, in pixels
};

class ShadowPanel : public Widget {
  public:
    void onDestroy() override;
    // A press where canDragAt allows lifts the panel; it follows the pointer until the release.
    bool onLeftDown(int x, int y) override;
    bool onLeftUp(int x, int y) override;
    bool onMouseMove(int x, int y) override;
    void onPaint() override;
    // The panel and its current shadow.
    void markDirty() override;

    // Whether a press at this local point starts a drag.
    virtual bool canDragAt(int x, int y) const = 0;
    // Resting: 7.0, 0.7, 5; lifted: 10.0, 0.6, 10.
    virtual ShadowParams shadowParams(bool resting) const;

    // Both shadows from a composed picture with an alpha plane; the panel has its size.
    void buildShadows(const Image& picture);
    void freeShadows();

    struct Shadow {
        const Image* mask; // null before buildShadows
        int offset;        // of the mask's corner from the panel's, on both axes
    };
    // The lifted shadow while the panel is being dragged, else the resting one.
    Shadow currentShadow() const;
    Shadow restingShadow() const { return {restShadow.get(), restShadowOffset}; }
    Shadow liftedShadow() const { return {liftShadow.get(), liftShadowOffset}; }
    void paintShadow() const;

  private:
    void endDrag();

    int dragX = 0, dragY = 0; // the pointer at the last drag step, client coordinates
    OwnedImage restShadow;
    int restShadowOffset = 0;
    OwnedImage liftShadow;
    int liftShadowOffset = 0;
    bool holdsPointer = false;
};
