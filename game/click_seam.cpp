// The click hooks, the sound module's click unless a test replaces them.
#include "game/click_seam.h"

#include "sound/click.h"

namespace {

constexpr ClickSoundHooks kSoundModuleClick{&loadClickSound, &playClickSound, &clickSoundLoaded};
ClickSoundHooks hooks = kSoundModuleClick;

} // namespace

ClickSoundHooks soundModuleClick() {
    return kSoundModuleClick;
}

void setClickSoundHooks(const ClickSoundHooks& replacement) {
    hooks = replacement;
}

void loadBoardClick() {
    hooks.load();
}

void playBoardClick() {
    hooks.play();
}

bool boardClickLoaded() {
    return hooks.loaded();
}
