// The scrolling text box: measuring, the still and moving states, and drawing.
#include "imaging/scrolling_text.h"

#include "platform/region.h"
#include "platform/system.h"

namespace {

// How long, in milliseconds of the wrapping clock, overflowing text stays still at the top before
// it starts to crawl.
constexpr std::uint32_t kPauseMs = 1000;
// Measuring and drawing use the same flags, so the height measured in setText matches the text
// that paint draws.
constexpr std::uint32_t kLayout =
    platform::kTextNoPrefix | platform::kTextWordBreak | platform::kTextCenter;

} // namespace

void ScrollingText::setText(platform::Dc* dc, const char* newText, const platform::Rect& box,
                            void* newOwner) {
    owner = newOwner;
    text = newText;
    rect = box;
    scrolling = false;
    offset_ = 0;
    pauseStart = platform::clockMs();
    boxHeight = box.height();
    platform::Rect measured = box;
    // The measuring pass works on a copy of box, so the stored rect is not changed; the returned
    // height of the wrapped text decides in tick and paint whether the text scrolls.
    textHeight_ = platform::drawText(dc, text, -1, &measured, kLayout | platform::kTextCalcRect);
}

void ScrollingText::tick() {
    if (!scrolling) {
        // The clock wraps around: the pause is measured as a difference.
        if (boxHeight < textHeight_ && platform::clockMs() - pauseStart > kPauseMs)
            scrolling = true;
        return;
    }
    if (skipTick) {
        skipTick = false;
        return;
    }
    // The flag alternates, so the text moves one pixel every second tick.
    skipTick = true;
    offset_ -= 1;
    // For example, with boxHeight 40 and textHeight 100, the offset runs 0, -1, … down to -101,
    // jumps to 40, comes back in from the bottom edge, and stops at 0 for the next pause.
    if (offset_ < -textHeight_) {
        offset_ = boxHeight;
    } else if (offset_ == 0) {
        scrolling = false;
        pauseStart = platform::clockMs();
    }
    onScrolled(rect, owner);
}

void ScrollingText::paint(platform::Dc* dc, int dx, int dy) const {
    if (!text) return;
    platform::Rect r{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy};
    platform::selectClipRegion(dc, platform::Region(r));
    const platform::BackgroundMode previous =
        platform::setBackgroundMode(dc, platform::BackgroundMode::Transparent);
    // Text that fits is centred: a 20-pixel text in a 40-pixel box starts 10 pixels down. Text
    // exactly as tall as the box never scrolls, so its offset stays 0.
    r.top += textHeight_ < boxHeight ? (boxHeight - textHeight_) / 2 : offset_;
    platform::drawText(dc, text, -1, &r, kLayout);
    // The clip and background mode are put back, so the dc leaves paint as it came in.
    platform::selectClipRegion(dc, std::nullopt);
    platform::setBackgroundMode(dc, previous);
}
