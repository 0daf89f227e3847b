// The root of the widget tree: the one game screen, living for the whole process.
#include "game/game_screen.h"
#include "ui/router.h"

Widget& rootScreen() {
    static GameScreen screen;
    return screen;
}
