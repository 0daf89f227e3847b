// The game's random numbers: a linear congruential generator shared by the whole process.
#pragma once

#include <cstdint>

// The next number, 0 ... 32767.
int nextRandom();
void reseedRandom(std::uint32_t seed);
