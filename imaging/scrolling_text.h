// A word-wrapped, horizontally centred text in a fixed box of an on-screen element. Text that
// fits is centred vertically and stays still; taller text waits a second, then crawls upwards a
// pixel every second tick until it has left the box, comes back in from the bottom edge, and
// waits again once its first line is back at the top.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

#include <cstdint>

class ScrollingText {
  public:
    ScrollingText() = default;
    ScrollingText(const ScrollingText&) = delete;
    ScrollingText& operator=(const ScrollingText&) = delete;
    virtual ~ScrollingText() = default;

    // Measures text (borrowed: it must outlive its use here) wrapped to the width of rect, with
    // the font selected into dc, and starts still at the top. rect is relative to owner, which
    // is handed back to onScrolled.
    void setText(platform::Dc* dc, const char* text, const platform::Rect& rect, void* owner);
    // Once per frame tick.
    void tick();
    // Draws into dc with the box moved by (dx, dy), the owner's place on the surface, clipped
    // to it, with the colour and font selected into dc and a transparent background.
    void paint(platform::Dc* dc, int dx, int dy) const;

    int offset() const { return offset_; }
    int textHeight() const { return textHeight_; }
    bool isScrolling() const { return scrolling; }

  protected:
    // The box (relative to owner) must be drawn again: the text has moved.
    virtual void onScrolled(const platform::Rect& rect, void* owner) = 0;

  private:
    void* owner = nullptr;
    platform::Rect rect;
    const char* text = nullptr;
    int offset_ = 0;
    int textHeight_ = 0;
    int boxHeight = 0;
    bool scrolling = false;
    std::uint32_t pauseStart = 0;
    bool skipTick = false;
};
