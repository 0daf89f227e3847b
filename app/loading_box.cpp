// The loading box: a small grey dialog with the program's icon, up for at least three seconds.
#include "app/loading_box.h"

#include "platform/platform.h"

namespace {

// The box stays up at least this long even when the game is ready sooner.
constexpr std::uint32_t kMinimumShowMs = 3000;
constexpr platform::ColourRef kGrey = platform::rgb(224, 224, 224);

// One box at a time: showLoadingBox overwrites the open time and control id, and the dialog
// procedure fills in the icon and brush.
struct LoadingBox {
    std::uint32_t openedAt = 0;
    int iconControlId = 0;
    platform::Icon* icon = nullptr;
    platform::Brush* brush = nullptr;
};

LoadingBox loadingBox;

platform::LResult loadingBoxProc(platform::Window* dialog, std::uint32_t message,
                                 platform::WParam wParam, platform::LParam) {
    switch (message) {
    case platform::kMsgInitDialog:
        // The icon file is read relative to the working folder, which by then is the title folder.
        loadingBox.icon = platform::loadIconFile("app.ico", 0, 0);
        platform::sendMessage(platform::getDialogItem(dialog, loadingBox.iconControlId),
                              platform::kMsgStaticSetIcon,
                              reinterpret_cast<platform::WParam>(loadingBox.icon), 0);
        loadingBox.brush = platform::createSolidBrush(kGrey);
        // Returning 1 from kMsgInitDialog accepts the dialog's default focus handling.
        return 1;
    case platform::kMsgCtlColorDialog:
    case platform::kMsgCtlColorStatic:
        platform::setBackgroundColour(reinterpret_cast<platform::Dc*>(wParam), kGrey);
        // The same grey brush paints both the dialog and its static controls, so the icon control
        // blends into the box.
        return reinterpret_cast<platform::LResult>(loadingBox.brush);
    case platform::kMsgDestroy:
        platform::destroyIcon(loadingBox.icon);
        // Both are released and nulled here, so each box creates and frees its own pair.
        platform::deleteBrush(loadingBox.brush);
        loadingBox.icon = nullptr;
        loadingBox.brush = nullptr;
        return 0;
    default:
        return 0;
    }
}

} // namespace

platform::Window* showLoadingBox(void*, platform::Window* owner, int templateId,
                                 int iconControlId) {
    // The open time is taken before the dialog is created, so the minimum counts from the call.
    loadingBox.openedAt = platform::clockMs();
    loadingBox.iconControlId = iconControlId;
    return platform::createDialog(templateId, owner, loadingBoxProc, 0);
}

void closeLoadingBox(platform::Window* dialog) {
    // Unsigned subtraction gives the right elapsed time even if the clock wraps between open and
    // close.
    const std::uint32_t shown = platform::clockMs() - loadingBox.openedAt;
    // Sleeps the rest of the minimum: a box up for 1200 ms waits another 1800 ms, while one up for
    // 3000 ms or longer closes at once.
    if (shown < kMinimumShowMs) platform::sleepMs(kMinimumShowMs - shown);
    platform::destroyWindow(dialog);
}
