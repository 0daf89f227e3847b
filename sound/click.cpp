// The click sound: the whole file kept as read, handed to the platform on each landing.
#include "sound/click.h"

#include "platform/audio.h"
#include "platform/system.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// A click lasts a fraction of a second; a file far larger is not one and stays unread.
constexpr std::size_t kMaxClickFileBytes = 16 << 20;

std::optional<std::vector<std::uint8_t>> clickSound;

} // namespace

void loadClickSound() {
    clickSound.reset();
    std::string ignored; // without a readable file the click is silent
    const auto file = platform::readWholeFile("BLEEP3.wav", kMaxClickFileBytes, ignored);
    if (file) clickSound.emplace(file->begin(), file->end());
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
