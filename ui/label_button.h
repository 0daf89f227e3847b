// The one pressable control: a caption word without a frame, white at rest, gold under the
// pointer and grey when disabled, with a one-pixel dark shadow. The word is a mask from the
// shared caption atlas; a press reports the button's id to its parent at once.
#pragma once

#include "ui/widget.h"

// Ids with a caption of their own in the atlas; a button reports its id as its command.
constexpr int kButtonOk = 102;
constexpr int kButtonScramble = 103;
constexpr int kButtonHelp = 104;
constexpr int kButtonPrint = 105;
constexpr int kButtonWallpaper = 106;

class LabelButton : public Widget {
  public:
    // Creates the button at (0, 0) under parent, sized to its caption (24 high); the caller
    // moves it. An id without a caption of its own gets a 73-wide button showing the first.
    void create(Widget* parent, int id);

    bool onLeftDown(int x, int y) override;
    bool onMouseMove(int x, int y) override;
    void onPaint() override;

    void setHover(bool hover);
    bool hover() const { return hover_; }
    // Local coordinates.
    bool contains(int x, int y) const;
    // The caption's top row in the atlas.
    int captionRow() const { return captionRow_; }

  private:
    int captionRow_ = 0;
    bool hover_ = false;
};
