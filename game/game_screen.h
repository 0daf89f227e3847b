// The root of the widget tree: the screen that hosts the puzzle board, its background and
// frame, and starts each game.
#pragma once

#include "app/settings.h"
#include "imaging/image.h"
#include "ui/widget.h"

#include <cstdint>
#include <memory>

class GameScreen : public Widget {
  public:
    ~GameScreen() override = default;
    void onCreate() override;
    void onDestroy() override;
    // Every press is taken, so nothing behind the screen ever sees one.
    bool onLeftDown(int x, int y) override;
    void onPaint() override;
    // The board keeps its own clock, so the game time is not needed.
    void onTick(std::int32_t gameTimeMs) override;

    // Scrambles a fresh board and repaints the whole screen. The background music is started
    // by the first game only; later games leave it playing.
    void startNewGame();

  private:
    char backgroundMusicPath[kMaxPath] = {};
    char finalMusicPath[kMaxPath] = {};
    bool completed = false;
    std::uint32_t gameStartTick = 0;
    std::unique_ptr<char[]> finalText;
    Image* screenBackground = nullptr;
    Image* cornerLeft = nullptr;
    Image* cornerRight = nullptr;
};

// The JPEG embedded as resource id, decoded by the codec library through a temporary file (the
// library reads only files); null when any step fails. Released with codecFreeImage.
Image* loadJpegResource(int id);
// texture repeated over a 24-bit image of texture's width and the given height, recoloured to a
// blue band that darkens from the top row to the bottom one.
Image* makeScreenBackground(const Image& texture, int height);
// The lightness the band gives row of a background height rows high.
int backgroundRowLightness(int row, int height);
// The whole file, untranslated, with a terminating zero; null for an empty path, a file that
// cannot be read, or an empty file.
std::unique_ptr<char[]> readTextFile(const char* path);
