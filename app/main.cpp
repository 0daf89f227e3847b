// The game executable: opens the display and runs the program.
#include "app/startup.h"
#include "platform/platform.h"

int main() {
    if (!platform::initialise()) return 1;
    const int result = WinMain(nullptr, nullptr, "", platform::kShowNormal);
    platform::shutdown();
    return result;
}
