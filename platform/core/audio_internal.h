// The queue's way into the music device: a play finished by itself.
#pragma once

#include <cstdint>

namespace platform::core {

// Posts the success notification if play is still the device's current play.
void noteMusicFinished(std::uint32_t play);

} // namespace platform::core
