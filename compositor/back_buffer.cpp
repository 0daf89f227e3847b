// The back buffer and its presentation.
#include "compositor/back_buffer.h"

#include <array>
#include <cstring>

platform::Dc* backBufferDc = nullptr;
Image backBufferView{};

namespace {

constexpr int kMaxPresentRects = 4096;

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

} // namespace

void openPresenter() {
    backBuffer = {};
}

bool createBackBuffer(int width, int height) {
    backBuffer.width = width;
    backBuffer.height = height;
    backBuffer.rowBytes = (width * 24 + 31) / 8 & ~3;
    backBuffer.memoryDc = platform::createMemoryDc();
    backBuffer.dib = platform::createDibSection(width, height, &backBuffer.bits);
    if (backBuffer.bits) std::memset(backBuffer.bits, 0, std::size_t(backBuffer.rowBytes) * height);
    backBuffer.previousBitmap = platform::selectBitmap(backBuffer.memoryDc, backBuffer.dib);
    return true;
}

void publishView(platform::Dc** dc, Image* view) {
    *dc = backBuffer.memoryDc;
    *view = {backBuffer.width,
             backBuffer.height,
             kFormatBgr24,
             backBuffer.bits
                 ? backBuffer.bits + std::ptrdiff_t(backBuffer.height - 1) * backBuffer.rowBytes
                 : nullptr,
             -backBuffer.rowBytes,
             nullptr,
             0};
}

void addPresentRect(const platform::Rect& rect) {
    if (backBuffer.presentCount < kMaxPresentRects)
        backBuffer.presentList[backBuffer.presentCount++] = rect;
}

void present(platform::Window* window, platform::Dc* dc) {
    if (backBuffer.presentCount == 0) return;
    platform::Dc* target = dc ? dc : platform::getDc(window);
    for (int i = 0; i < backBuffer.presentCount && backBuffer.bits; ++i) {
        const platform::Rect& r = backBuffer.presentList[i];
        platform::drawDib(target, r.left, r.top, r.width(), r.height(), backBuffer.bits,
                          backBuffer.width, backBuffer.height, backBuffer.rowBytes, r.left, r.top);
    }
    if (!dc) platform::releaseDc(window, target);
    backBuffer.presentCount = 0;
}

void releaseBackBuffer() {
    if (backBuffer.dib) {
        platform::selectBitmap(backBuffer.memoryDc, backBuffer.previousBitmap);
        platform::deleteBitmap(backBuffer.dib);
    }
    if (backBuffer.memoryDc) platform::deleteDc(backBuffer.memoryDc);
    backBuffer = {};
}
