// The game's random numbers; the sequence from the initial state is fixed so a first game is
// reproducible until the scramble reseeds.
#include "game/random.h"

namespace {

std::uint32_t state = 1;

} // namespace

int nextRandom() {
    state = state * 214013u + 2531011u;
    return int((state >> 16) & 0x7FFF);
}

void reseedRandom(std::uint32_t seed) {
    state = seed;
}
