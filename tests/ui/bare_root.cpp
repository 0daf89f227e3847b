// The router's tests grow their trees under a bare root that draws nothing of its own, so they
// need no title, board or art beyond the router's own.
#include "ui/router.h"

Widget& rootScreen() {
    static Widget screen;
    return screen;
}
