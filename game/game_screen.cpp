// The game screen: background, frame, corner ornaments, the board, and the start of each game.
#include "game/game_screen.h"

#include "app/codec_binding.h"
#include "app/shell_values.h"
#include "compositor/back_buffer.h"
#include "compositor/blits.h"
#include "compositor/dirty_grid.h"
#include "game/puzzle.h"
#include "imaging/colourise.h"
#include "platform/gdi.h"
#include "platform/system.h"
#include "sound/music.h"
#include "ui/message_dialog.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

constexpr int kTextureResource = 109;
constexpr int kCornerRightResource = 110;
constexpr int kCornerLeftResource = 111;
constexpr int kBandHue = 225;
constexpr int kBandSaturation = 74;
constexpr platform::ColourRef kFrameColour = 0x646464;

bool writeFile(const char* path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

// A music file named relative to the title's folder, as a full path so the music device finds
// it whatever folder it works in; empty (the music stays off) when unset.
void readMusicPath(const char* key, char* path) {
    path[0] = '\0';
    char name[kMaxPath];
    readSettingString(key, name, sizeof name);
    if (name[0] != '\0') titleFilePath(name, path);
}

void drawFrameLine(platform::Dc* dc, int x0, int y0, int x1, int y1) {
    platform::moveTo(dc, x0, y0);
    platform::lineTo(dc, x1, y1);
}

// Left, bottom and right edges only: the caption band above closes the frame.
void drawFrame(int width, int height) {
    if (!backBufferDc) return;
    platform::Pen* pen = platform::createPen(platform::PenStyle::Solid, 1, kFrameColour);
    platform::Pen* previous = platform::selectPen(backBufferDc, pen);
    drawFrameLine(backBufferDc, 0, 0, 0, height);
    drawFrameLine(backBufferDc, 0, height - 1, width, height - 1);
    drawFrameLine(backBufferDc, width - 1, 0, width - 1, height);
    platform::selectPen(backBufferDc, previous);
    platform::deletePen(pen);
}

} // namespace

Image* loadJpegResource(int id) {
    const std::span<const std::uint8_t> bytes = platform::findResource(id, "RT_RCDATA");
    if (bytes.empty()) return nullptr;
    char path[kMaxPath];
    const std::string folder = platform::temporaryDirectory();
    if (!platform::createTemporaryFile(folder.c_str(), "kts", path, sizeof path)) return nullptr;
    Image* image = writeFile(path, bytes) ? codecLoadJpg(path) : nullptr;
    platform::deleteFile(path);
    return image;
}

int backgroundRowLightness(int row, int height) {
    const double darkening = height > 1 ? 35.0 * row / (height - 1) : 0.0;
    return int(-10.0 - darkening + 0.5);
}

Image* makeScreenBackground(const Image& texture, int height) {
    Image* background = createImage(texture.width, height, kFormatBgr24);
    tileApply(*background, texture, copyImage);
    for (int row = 0; row < height; ++row) {
        colourise(imageView(*background, 0, row, background->width, 1), kBandHue,
                  backgroundRowLightness(row, height), kBandSaturation);
    }
    return background;
}

std::unique_ptr<char[]> readTextFile(const char* path) {
    if (path[0] == '\0') return nullptr;
    std::string ignored; // a closing text that cannot be read is no text
    const auto bytes = platform::readWholeFile(path, SIZE_MAX, ignored);
    if (!bytes || bytes->empty()) return nullptr;
    auto text = std::make_unique<char[]>(bytes->size() + 1);
    std::memcpy(text.get(), bytes->data(), bytes->size());
    text[bytes->size()] = '\0';
    return text;
}

void GameScreen::onCreate() {
    const WidgetSize size = getSize();
    musicStarted = false;
    // A texture the codec cannot give leaves the background unpainted rather than the game
    // unplayable.
    if (Image* texture = loadJpegResource(kTextureResource)) {
        if (texture->format == kFormatBgr24)
            screenBackground = makeScreenBackground(*texture, size.height);
        codecFreeImage(texture);
    }
    cornerLeft = loadImgResource(kCornerLeftResource, "RT_RCDATA");
    cornerRight = loadImgResource(kCornerRightResource, "RT_RCDATA");
    buildPanels();

    char finalTextName[kMaxPath];
    readSettingString("finaltext", finalTextName, sizeof finalTextName);
    finalText = readTextFile(finalTextName);
    readMusicPath("bckgmusic", backgroundMusicPath);
    readMusicPath("finalmusic", finalMusicPath);
    startNewGame();
}

void GameScreen::onDestroy() {
    finalText.reset();
    freeImage(screenBackground);
    freeImage(cornerLeft);
    freeImage(cornerRight);
    screenBackground = cornerLeft = cornerRight = nullptr;
}

bool GameScreen::onLeftDown(int x, int y) {
    const int px = x - screenLayout.boardX;
    const int py = y - screenLayout.boardY;
    if (px >= 0 && px < screenLayout.boardWidth && py >= 0 && py < screenLayout.boardHeight)
        puzzleClick(px, py);
    return true;
}

void GameScreen::onPaint() {
    const WidgetSize size = getSize();
    const int w = size.width, h = size.height;
    if (screenBackground)
        blitTiled(*screenBackground, 0, 0, w, h, 0, 0, screenBackground->width,
                  screenBackground->height);

    drawFrame(w, h);

    blitImage(*cornerLeft, 0, h - cornerLeft->height);
    blitImage(*cornerRight, w - cornerRight->width, h - cornerRight->height);

    beginDraw(screenLayout.boardX, screenLayout.boardY,
              {0, 0, screenLayout.clientWidth, screenLayout.clientHeight});
    puzzleDraw();
}

// The completion's message runs modally from here; the ticks that go on under it find the
// game completed already. The screen is the root and ticks after its children, so nothing
// walks the tree after the run; but the window may have been closed during it, and then the
// board is gone.
void GameScreen::onTick(std::int32_t) {
    if (puzzleSolved() && !completed) {
        runCompletion();
        if (!isCreated()) return;
    }
    puzzleUpdate();
}

void GameScreen::showMessage(const char* text, int width, int height) {
    MessageDialog dialog;
    dialog.run(this, text, width, height);
}

void GameScreen::startNewGame() {
    gameStartTick = platform::clockMs();
    puzzleNewGame();
    completed = false;
    setAllDirty();
    if (backgroundMusicPath[0] != '\0' && !musicStarted) {
        playMusic(clientWindow(), backgroundMusicPath, true);
        musicStarted = true;
    }
}
