// What the keys mean to the game. A key never acts by itself: it presses a tile, the OK of the
// message standing or a menu button, so a key during the scramble, on a disabled button or
// under a message does what the same press would.
#include "game/keyboard.h"

#include "app/shell_values.h"
#include "game/board.h"
#include "game/game_screen.h"
#include "game/puzzle.h"
#include "ui/label_button.h"

namespace {

struct Shortcut {
    platform::WParam key;
    bool control;
    int buttonId;
};

constexpr Shortcut kShortcuts[] = {
    {platform::kKeyF2, false, kButtonScramble},
    {'N', true, kButtonScramble},
    {platform::kKeyF1, false, kButtonHelp},
    {'P', true, kButtonPrint},
    {'B', true, kButtonWallpaper},
};

// A press in the middle of the button, as the pointer gives it: an enabled button reports its
// command, a disabled one its disabled command.
void pressButton(Widget& button) {
    const WidgetSize size = button.getSize();
    button.onLeftDown(size.width / 2, size.height / 2);
}

Widget* runningModal(const Widget& screen) {
    for (Widget* child = screen.firstChild(); child; child = child->nextSibling())
        if (child->isModalRunning()) return child;
    return nullptr;
}

// A panel or a message being dragged holds every press for itself; a hovered button's hold
// only tells it when the pointer leaves, and a press elsewhere still counts.
bool dragInProgress() {
    return captureWidget && !dynamic_cast<LabelButton*>(captureWidget);
}

// Only the OK button answers while a message stands: a press anywhere else reaches nobody.
bool keyUnderMessage(Widget& message, platform::WParam key) {
    if (key != platform::kKeyReturn && key != platform::kKeyEscape) return false;
    if (Widget* ok = message.findChild(kButtonOk)) pressButton(*ok);
    return true;
}

struct Step {
    int columns, rows;
};

bool arrowStep(platform::WParam key, Step& step) {
    switch (key) {
    case platform::kKeyLeft:
        step = {-1, 0};
        return true;
    case platform::kKeyRight:
        step = {1, 0};
        return true;
    case platform::kKeyUp:
        step = {0, -1};
        return true;
    case platform::kKeyDown:
        step = {0, 1};
        return true;
    default:
        return false;
    }
}

// The arrow moves the tile on the gap's far side towards it: Left takes the tile right of the
// gap. That cell is pressed in its middle; whether anything slides is the press's own rule.
void slideIntoGap(GameScreen& screen, Step step) {
    const PuzzleBoard* board = puzzleBoard();
    if (!board) return;
    const CellCoords blank = board->findBlank();
    const CellCoords pressed{blank.column - step.columns, blank.row - step.rows};
    if (!board->tileAt(pressed.column, pressed.row)) return;
    const TileShape& shape = board->tileShape();
    screen.onLeftDown(screenLayout.boardX + pressed.column * shape.width + shape.width / 2,
                      screenLayout.boardY + pressed.row * shape.height + shape.height / 2);
}

const Shortcut* shortcutOf(platform::WParam key, platform::LParam held) {
    const bool control = (held & platform::kKeyControl) != 0;
    for (const Shortcut& shortcut : kShortcuts)
        if (shortcut.key == key && shortcut.control == control) return &shortcut;
    return nullptr;
}

// The game's window closes as its close button closes it.
void closeGame() {
    if (platform::Window* frame = platform::getParent(clientWindow()))
        platform::postMessage(frame, platform::kMsgClose, 0, 0);
}

} // namespace

bool onGameKey(GameScreen& screen, platform::WParam key, platform::LParam held) {
    if (!screen.isCreated() || dragInProgress()) return false;
    if (Widget* message = runningModal(screen)) return keyUnderMessage(*message, key);

    if (Step step{}; arrowStep(key, step)) {
        slideIntoGap(screen, step);
        return true;
    }
    if (const Shortcut* shortcut = shortcutOf(key, held)) {
        if (Widget* button = screen.menuPanel().findChild(shortcut->buttonId)) pressButton(*button);
        return true;
    }
    if (key == 'Q' && (held & platform::kKeyControl)) {
        closeGame();
        return true;
    }
    return false;
}
