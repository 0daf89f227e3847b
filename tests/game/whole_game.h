// Whole runs of the program on the headless backend with virtual time: a copy of the 3 x 3 test
// title, and the ways the tests reach into the running game.
#pragma once

#include "app/startup.h"
#include "game/board.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using Cells = std::array<int, 9>; // home index of the tile in each cell; -1 the blank

inline Cells cellsOf(const PuzzleBoard& board) {
    Cells cells{};
    for (int i = 0; i < 9; ++i)
        cells[i] = board.tileInCell(i) ? board.tileInCell(i)->homeIndex : -1;
    return cells;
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

class WholeGame : public testing::Test {
  protected:
    // The 3 x 3 test title, with the given settings lines replaced.
    void SetUp() override {
        namespace fs = std::filesystem;
        const fs::path source = fs::path(PUZZLE_SOURCE_DIR) / "tests/titles/three_by_three";
        for (const auto& entry : fs::directory_iterator(source))
            fs::copy_file(entry.path(), title_.path() / entry.path().filename());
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
};
