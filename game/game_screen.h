// The root of the widget tree: the screen that hosts the puzzle board, its background and
// frame, the menu and the goal picture in the left strip, the menu's commands, and the
// completion of each game.
#pragma once

#include "app/settings.h"
#include "imaging/image.h"
#include "ui/label_button.h"
#include "ui/menu_panel.h"
#include "ui/picture_panel.h"
#include "ui/widget.h"

#include <cstdint>
#include <memory>
#include <string>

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
    int onCommand(int id, int param) override;
    // Print and Wallpaper before the first completion: a message says when they come.
    int onDisabledCommand(int id, int param) override;

    // Scrambles a fresh board and repaints the whole screen. The background music is started
    // by the first game only; later games leave it playing.
    void startNewGame();
    // Once per game, on the first tick after the board is solved: unlocks Print and Wallpaper,
    // plays the closing music, shows the solving time and the closing text.
    void runCompletion();
    // Makes the title's picture, fitted to the screen, the desktop wallpaper, and says whether
    // that worked.
    void setWallpaper();
    // Opens the help page in the user's browser.
    void openHelp();
    // Prints the title's picture on one page after the page set-up.
    void printFinishedPicture();

    const MenuPanel& menuPanel() const { return menu; }
    const PicturePanel& goalPanel() const { return picturePanel; }

  private:
    void buildPanels();
    // A message over the screen until the player presses OK.
    void showMessage(const char* text, int width, int height);

    MenuPanel menu;
    PicturePanel picturePanel;
    char backgroundMusicPath[kMaxPath] = {};
    char finalMusicPath[kMaxPath] = {};
    // Once started, the background music plays for the rest of the run, across games.
    bool musicStarted = false;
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
// The completion message: the solving time ("m:ss") in the congratulations when showTime, the
// closing text (null: none) after a separator, or either alone; empty when there is neither.
std::string composeCompletionText(bool showTime, std::uint32_t seconds, const char* closing);
