// The root of the widget tree: for now a bare screen that draws nothing of its own.
#include "ui/router.h"

Widget& rootScreen() {
    static Widget screen;
    return screen;
}
