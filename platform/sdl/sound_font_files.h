// The sound font as FluidSynth reads it for one tune: only the presets the tune can ask for.
#pragma once

#include <fluidsynth.h>

#include <string>

namespace platform::backend {

// Makes synth read sound fonts through our own file functions, which serve a name made by
// soundFontForTune as the subset it names and any other name as the file itself. False when
// FluidSynth refuses them.
bool readSoundFontsAsSubsets(fluid_synth_t* synth, fluid_settings_t* settings);

// The name to load fontPath as for the MIDI file at tunePath: its subset for the tune's
// instruments, or the font itself when the tune cannot be read through.
std::string soundFontForTune(const std::string& fontPath, const std::string& tunePath);

} // namespace platform::backend
