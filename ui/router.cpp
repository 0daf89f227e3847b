// Routing, while the screen holds no widgets yet: the router takes the create, destroy, draw
// and tick messages and leaves everything else to the window's default handling. Destroying
// releases the codec library, as the tree's teardown will.
#include "ui/router.h"

#include "app/codec_binding.h"

int routeMessage(platform::Window*, std::uint32_t message, platform::WParam, platform::LParam,
                 int*) {
    switch (message) {
    case 1:
        return 1;
    case 2:
        unbindCodecLibrary();
        return 1;
    case UM_DRAW:
    case UM_TICK:
        return 1;
    default:
        return 0;
    }
}
