// The click a tile makes when it lands, reached through hooks so that tests can listen for it
// without a sound device.
#pragma once

struct ClickSoundHooks {
    void (*load)();
    void (*play)();
    bool (*loaded)();
};

// The sound module's click.
ClickSoundHooks soundModuleClick();
void setClickSoundHooks(const ClickSoundHooks& hooks);
void loadBoardClick();
void playBoardClick();
bool boardClickLoaded();
