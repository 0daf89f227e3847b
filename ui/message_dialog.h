// The in-game message: a half-transparent box with a soft shadow, word-wrapped centred text
// that scrolls when it is long, and an OK button. It runs modally: the screen keeps animating
// beneath it, presses elsewhere reach nobody, and OK ends it. It can be dragged from anywhere.
#pragma once

#include "imaging/image.h"
#include "imaging/scrolling_text.h"
#include "platform/gdi.h"
#include "ui/label_button.h"
#include "ui/shadow_panel.h"

class MessageDialog : public ShadowPanel {
  public:
    MessageDialog() = default;
    ~MessageDialog() override;

    // Shows text (which must live until the call returns) in a box of width x height centred
    // on the client, over parent, until OK is pressed or the program quits. Returns 0.
    int run(Widget* parent, const char* text, int width, int height);

    void onCreate() override;
    void onDestroy() override;
    void onPaint() override;
    void onTick(std::int32_t gameTimeMs) override;
    void onSize(int width, int height) override;
    int onCommand(int id, int param) override;
    bool canDragAt(int x, int y) const override;
    ShadowParams shadowParams(bool resting) const override;

    const char* message() const { return text; }
    const LabelButton& okButton() const { return ok; }
    const ScrollingText& textBox() const { return box; }
    const Image* picture() const { return background.get(); }
    // Where the text goes, in the dialog's coordinates.
    platform::Rect textRect() const;

  private:
    // Moving text marks its box, and the shadow a pixel right and down, dirty in the dialog.
    class TextBox : public ScrollingText {
      protected:
        void onScrolled(const platform::Rect& rect, void* owner) override;
    };

    const char* text = "";
    LabelButton ok;
    OwnedImage background;
    TextBox box;
    platform::Font* font = nullptr;
};
