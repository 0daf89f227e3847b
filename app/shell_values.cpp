// The values the shell publishes for the other layers.
#include "app/shell_values.h"

ScreenLayout screenLayout;

namespace {

platform::Window* client = nullptr;

} // namespace

platform::Window* clientWindow() {
    return client;
}

void publishClientWindow(platform::Window* window) {
    client = window;
}
