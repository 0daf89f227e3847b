// The frame window, drawn plainly until its skin exists: a dark caption band with the title,
// dragged by the band, closed and minimised through commands 102 and 101.
#include "app/frame_window.h"

#include "app/startup.h"

namespace {

constexpr int kMinimizeCommand = 101;
constexpr int kCloseCommand = 102;

struct FrameState {
    FrameHook hook = nullptr;
    platform::Icon* icon = nullptr;
};

FrameState frameState;

void paintCaptionBand(platform::Window* frame) {
    platform::PaintInfo paint;
    platform::Dc* dc = platform::beginPaint(frame, paint);
    const platform::Rect client = platform::getClientRect(frame);
    platform::Brush* band = platform::createSolidBrush(platform::rgb(40, 48, 72));
    platform::fillRect(dc, {0, 0, client.right, kCaptionHeight}, band);
    platform::deleteBrush(band);

    char title[1024];
    platform::getWindowText(frame, title, sizeof title);
    platform::setBackgroundMode(dc, platform::BackgroundMode::Transparent);
    const std::uint32_t flags =
        platform::kTextSingleLine | platform::kTextVCenter | platform::kTextNoPrefix;
    platform::Rect shadow{36, 1, client.right + 1, kCaptionHeight + 1};
    platform::setTextColour(dc, platform::rgb(0, 0, 0));
    platform::drawText(dc, title, -1, &shadow, flags);
    platform::Rect text{35, 0, client.right, kCaptionHeight};
    platform::setTextColour(dc, platform::rgb(255, 255, 255));
    platform::drawText(dc, title, -1, &text, flags);
    if (frameState.icon) platform::drawIcon(dc, 7, 6, frameState.icon, 16, 16);
    platform::endPaint(frame, paint);
}

platform::LResult frameProc(platform::Window* frame, std::uint32_t message, platform::WParam wParam,
                            platform::LParam lParam) {
    if (frameState.hook) frameState.hook(frame, message, wParam, lParam);
    switch (message) {
    case platform::kMsgDestroy:
        platform::postQuitMessage(0);
        return 0;
    case platform::kMsgPaint:
        paintCaptionBand(frame);
        return 0;
    case platform::kMsgEraseBackground:
        return 1;
    case platform::kMsgHitTest: {
        const platform::Point point = platform::screenToClient(
            frame, {platform::lowWord(lParam), platform::highWord(lParam)});
        return point.y <= kCaptionHeight ? platform::kHitCaption : platform::kHitClient;
    }
    case platform::kMsgCommand:
        if (wParam == kMinimizeCommand) platform::showWindow(frame, platform::kShowMinimize);
        if (wParam == kCloseCommand) platform::postMessage(frame, platform::kMsgClose, 0, 0);
        return 0;
    default:
        return platform::defWindowProc(frame, message, wParam, lParam);
    }
}

} // namespace

void registerButtonClass(void*, platform::ColourRef) {}
void releaseButtonFont() {}

platform::Window* createFrameWindow(void*, const char* className, const char* title,
                                    const platform::Rect& rect, platform::Bitmap*,
                                    platform::Icon* icon, FrameHook hook) {
    platform::registerClass({className, frameProc, icon, std::nullopt});
    frameState = {hook, icon};
    return platform::createWindow(className, title,
                                  platform::kStylePopup | platform::kStyleVisible |
                                      platform::kStyleSysMenu | platform::kStyleMinimizeBox,
                                  rect, nullptr, 0, nullptr);
}

platform::Rect frameClientRect(platform::Window* frame) {
    platform::Rect rect = platform::getClientRect(frame);
    rect.top += kCaptionHeight;
    return rect;
}
