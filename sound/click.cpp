// The click sound: the whole file kept as read, handed to the platform on each landing.
#include "sound/click.h"

#include "platform/audio.h"
#include "platform/system.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace {

std::optional<std::vector<std::uint8_t>> clickSound;

} // namespace

void loadClickSound() {
    clickSound.reset();
    std::ifstream file("BLEEP3.wav", std::ios::binary);
    if (!file) return;
    clickSound.emplace(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void playClickSound() {
    if (!clickSound) return;
    platform::stopSound();
    platform::playSoundFromMemory(*clickSound);
    platform::sleepMs(0); // lets the audio side pick the sound up at once
}

bool clickSoundLoaded() {
    return clickSound.has_value();
}
