// Whole runs of the program on the headless backend with virtual time: a copy of the 3 x 3 test
// title, and the ways the tests reach into the running game.
#pragma once

#include "app/startup.h"
#include "game/board.h"
#include "game/game_screen.h"
#include "game/puzzle.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/print.h"
#include "tests/support/title_folder.h"
#include "ui/label_button.h"
#include "ui/message_dialog.h"
#include "ui/router.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <queue>
#include <sstream>
#include <string>
#include <vector>

using Cells = std::array<int, 9>; // home index of the tile in each cell; -1 the blank

inline Cells cellsOf(const PuzzleBoard& board) {
    Cells cells{};
    for (int i = 0; i < 9; ++i)
        cells[i] = board.tileInCell(i) ? board.tileInCell(i)->homeIndex : -1;
    return cells;
}

// The cells to press, one slide each, that bring the tiles home: breadth-first over every
// arrangement, which is small enough for a 3 x 3 board.
inline std::vector<int> solvingPresses(const Cells& start) {
    Cells goal{};
    int blankHome = 0;
    std::vector<bool> homed(9, false);
    for (int home : start)
        if (home >= 0) homed[home] = true;
    for (int i = 0; i < 9; ++i)
        if (!homed[i]) blankHome = i;
    for (int i = 0; i < 9; ++i)
        goal[i] = i == blankHome ? -1 : i;

    std::map<Cells, std::pair<Cells, int>> cameFrom; // arrangement -> (previous, pressed cell)
    std::queue<Cells> open;
    cameFrom[start] = {start, -1};
    open.push(start);
    while (!open.empty() && !cameFrom.count(goal)) {
        const Cells cells = open.front();
        open.pop();
        const int blank = int(std::find(cells.begin(), cells.end(), -1) - cells.begin());
        const int column = blank % 3, row = blank / 3;
        for (auto [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            if (column + dc < 0 || column + dc > 2 || row + dr < 0 || row + dr > 2) continue;
            const int pressed = blank + dc + 3 * dr;
            Cells next = cells;
            std::swap(next[blank], next[pressed]);
            if (cameFrom.emplace(next, std::pair{cells, pressed}).second) open.push(next);
        }
    }
    std::vector<int> presses;
    for (Cells at = goal; at != start; at = cameFrom.at(at).first)
        presses.insert(presses.begin(), cameFrom.at(at).second);
    return presses;
}

inline GameScreen& screen() {
    return *static_cast<GameScreen*>(rootWidget);
}

// The message standing over the screen, if one does.
inline const MessageDialog* openMessage() {
    return rootWidget ? dynamic_cast<const MessageDialog*>(rootWidget->firstChild()) : nullptr;
}

inline platform::Window* frame() {
    return platform::getParent(clientWindow());
}

// A client point in the frame's coordinates, where scripted input is given.
inline platform::Point onFrame(int x, int y) {
    const platform::Rect client = platform::getWindowRect(clientWindow());
    const platform::Rect outer = platform::getWindowRect(frame());
    return {x + client.left - outer.left, y + client.top - outer.top};
}

// A press and release at a client point, the pointer moved there first.
inline void pressAt(platform::Point client) {
    const platform::Point at = onFrame(client.x, client.y);
    platform::headless::movePointer(frame(), at);
    platform::headless::pressButton(frame(), at);
    platform::headless::releaseButton(frame(), at);
}

// A point on a menu button, in the client.
inline platform::Point onButton(int id) {
    const Widget& button = *screen().menuPanel().findChild(id);
    const WidgetPoint at = button.absolutePosition();
    return {at.x + 5, at.y + 5};
}

inline bool enabled(int id) {
    return screen().menuPanel().findChild(id)->isEnabled();
}

// OK of the message standing, pressed.
inline void pressOk() {
    const WidgetPoint at = openMessage()->okButton().absolutePosition();
    pressAt({at.x + 10, at.y + 10});
}

// The dialog holding the keyboard that has the given control: the page set-up or the cancel
// box while they stand.
inline platform::Window* focusedDialogWith(int controlId) {
    for (platform::Window* window = platform::getFocus(); window;
         window = platform::getParent(window))
        if (platform::getDialogItem(window, controlId)) return window;
    return nullptr;
}

inline platform::Window* pageSetup() {
    return focusedDialogWith(platform::kPageSetupSample);
}

// Plays the board to the end, as a player would: once play has begun, presses the tiles that
// bring it home, each after the last one's tiles have landed. Run it at every step.
class BoardSolver {
  public:
    // True once the puzzle is solved.
    bool step() {
        if (puzzleSolved()) return true;
        const PuzzleBoard* board = puzzleBoard();
        if (!board || board->phase() < BoardPhase::Playing || board->anyMoving()) return false;
        if (!planned) {
            presses = solvingPresses(cellsOf(*board));
            planned = true;
        }
        // The previous press has landed once its cell is the blank.
        if (next == presses.size() || (next > 0 && cellsOf(*board)[presses[next - 1]] != -1))
            return false;
        const CellCoords at = board->cellCoords(presses[next++]);
        const int width = board->tileShape().width, height = board->tileShape().height;
        const platform::Point point = onFrame(screenLayout.boardX + at.column * width + width / 2,
                                              screenLayout.boardY + at.row * height + height / 2);
        platform::headless::pressButton(frame(), point);
        platform::headless::releaseButton(frame(), point);
        return false;
    }
    std::size_t pressesMade() const { return next; }

  private:
    std::vector<int> presses;
    std::size_t next = 0;
    bool planned = false;
};

// The program on a title of the test's own, whose files (the wallpaper's) go to a data folder in
// it, never to the user's.
class WholeGame : public testing::Test {
  protected:
    // The 3 x 3 test title, with the given settings lines replaced.
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(PUZZLE_SOURCE_DIR) / "tests/titles/three_by_three";
        for (const auto& entry : fs::directory_iterator(source))
            fs::copy_file(entry.path(), title_.path() / entry.path().filename());
        dataHome_ = title_.path() / "data";
        setEnvironment("XDG_DATA_HOME", dataHome_);
        startAfresh();
    }
    void TearDown() override {
        for (auto saved = savedEnvironment_.rbegin(); saved != savedEnvironment_.rend(); ++saved)
            if (saved->second)
                ::setenv(saved->first.c_str(), saved->second->c_str(), 1);
            else
                ::unsetenv(saved->first.c_str());
    }
    // The variable gets the value it had back when the test ends, whatever the test does to it.
    void keepEnvironment(const char* name) {
        const char* value = std::getenv(name);
        savedEnvironment_.emplace_back(name,
                                       value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Sets a variable for this test only.
    void setEnvironment(const char* name, const std::string& value) {
        keepEnvironment(name);
        ::setenv(name, value.c_str(), 1);
    }
    // A home folder of the test's own, where the game's PDFs go, measured in the C locale
    // (metric, A4).
    std::filesystem::path useOwnHome() {
        const std::filesystem::path home = title_.path() / "home";
        std::filesystem::create_directories(home);
        setEnvironment("HOME", home);
        setEnvironment("XDG_CONFIG_HOME", home / ".config");
        setEnvironment("LC_ALL", "C");
        return home;
    }
    // Where a new process would start, for one more run in the same test.
    static void startAfresh() {
        platform::headless::reset();
        platform::headless::setDisplay({1400, 1100}, {0, 0, 1400, 1100});
        frameClock = {};
    }
    void setBackgroundMusic(const char* name) {
        setSetting("bckgmusic", name);
        title_.write(name, "music");
    }
    // Replaces the value of a key the title has.
    void setSetting(const std::string& key, const std::string& value) {
        std::ifstream in(title_.path() / "gsetup.ini");
        std::stringstream settings;
        settings << in.rdbuf();
        std::string text = settings.str();
        const std::size_t start = text.find(key + "=") + key.size() + 1;
        text.replace(start, text.find('\n', start) - start, value);
        title_.write("gsetup.ini", text);
    }

    TitleFolder title_;
    std::filesystem::path dataHome_;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
};
