// Which instruments a standard MIDI file asks for, read without playing it: the synthesiser then
// has to know only those of its sound font.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>

namespace platform::soundfont {

struct TuneInstruments {
    // General MIDI programs of the melodic channels. Program 0 is always among them: it is what
    // every channel plays before a program change and after a reset.
    std::bitset<128> programs;
    // Whether the drum kits can be asked for: notes on the drum channel, or system exclusive
    // messages, which may turn any channel into a drum part.
    bool drums = false;
};

// Nothing when the bytes are no standard MIDI file that reads cleanly to the end of every track.
std::optional<TuneInstruments> tuneInstruments(std::span<const std::uint8_t> midi);

} // namespace platform::soundfont
