// The click a sliding tile makes when it lands, played from a copy of "BLEEP3.wav" in memory.
#pragma once

// Reads "BLEEP3.wav" from the working directory; without it the click stays silent.
void loadClickSound();
// Plays the click, cutting off one still sounding.
void playClickSound();
// Whether "BLEEP3.wav" was read.
bool clickSoundLoaded();
