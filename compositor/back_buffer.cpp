// The back buffer and its presentation.
#include "compositor/back_buffer.h"

#include <array>
#include <cstddef>
#include <cstring>

platform::Dc* backBufferDc = nullptr;
Image backBufferView{};

namespace {

constexpr int kMaxPresentRects = 4096;

// There is no palette here: every display this runs on is true colour, and the platform's
// presentation converts 24-bit rows to the window's pixels itself, so no halftone palette is
// made or realised for low colour depths.
struct BackBuffer {
    platform::Dc* memoryDc = nullptr;
    platform::Bitmap* dib = nullptr;
    platform::Bitmap* previousBitmap = nullptr;
    std::uint8_t* bits = nullptr; // the bottom row
    int width = 0, height = 0, rowBytes = 0;
    std::array<platform::Rect, kMaxPresentRects> presentList{};
    int presentCount = 0;
};

BackBuffer backBuffer;

// Width x 3 bytes raised to the next multiple of 4.
int dibRowBytes(int width) {
    return (width * 24 + 31) / 8 & ~3;
}

} // namespace

void openPresenter() {
    backBuffer = {};
}

bool createBackBuffer(int width, int height) {
    backBuffer.memoryDc = platform::createMemoryDc();
    backBuffer.dib = platform::createDibSection(width, height, &backBuffer.bits);
    if (!backBuffer.dib) {
        backBuffer.bits = nullptr;
        return true;
    }
    backBuffer.width = width;
    backBuffer.height = height;
    backBuffer.rowBytes = dibRowBytes(width);
    std::memset(backBuffer.bits, 0, std::size_t(backBuffer.rowBytes) * height);
    backBuffer.previousBitmap = platform::selectBitmap(backBuffer.memoryDc, backBuffer.dib);
    return true;
}

void publishView(platform::Dc** dc, Image* view) {
    *dc = backBuffer.memoryDc;
    *view = {backBuffer.width,
             backBuffer.height,
             kFormatBgr24,
             nullptr,
             -backBuffer.rowBytes,
             nullptr,
             0};
    if (backBuffer.bits)
        view->pixels =
            backBuffer.bits + std::ptrdiff_t(backBuffer.height - 1) * backBuffer.rowBytes;
}

void addPresentRect(const platform::Rect& rect) {
    if (backBuffer.presentCount < kMaxPresentRects)
        backBuffer.presentList[backBuffer.presentCount++] = rect;
}

void present(platform::Window* window, platform::Dc* dc) {
    const int count = backBuffer.presentCount;
    backBuffer.presentCount = 0;
    if (count == 0 || !backBuffer.bits) return;
    platform::Dc* target = dc ? dc : platform::getDc(window);
    if (!target) return;
    for (int i = 0; i < count; ++i) {
        const platform::Rect& r = backBuffer.presentList[i];
        platform::drawDib(target, r.left, r.top, r.width(), r.height(), backBuffer.bits,
                          backBuffer.width, backBuffer.height, backBuffer.rowBytes, r.left, r.top);
    }
    if (!dc) platform::releaseDc(window, target);
}

// Drawing through the memory context is done by the time each call returns, so nothing
// batched can outlive the bitmap.
void releaseBackBuffer() {
    if (backBuffer.dib) {
        platform::selectBitmap(backBuffer.memoryDc, backBuffer.previousBitmap);
        platform::deleteBitmap(backBuffer.dib);
    }
    if (backBuffer.memoryDc) platform::deleteDc(backBuffer.memoryDc);
    backBuffer = {};
    // Whoever kept the published pair would otherwise draw into freed memory.
    backBufferDc = nullptr;
    backBufferView = {};
}
