// A SoundFont 2 file cut down to the presets a tune can ask for, without copying its samples.
//
// A synthesiser that loads a sound font builds its tables for every preset and instrument zone,
// which for a whole General MIDI font costs several megabytes whatever a tune plays. The subset
// is the font's own file with only its preset data written anew: the kept presets, the
// instruments they use renumbered in their order, and every sample header as it was, so the
// samples are read from where they lie in the font.
#pragma once

#include "platform/soundfont/tune_instruments.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform::soundfont {

// Reads size bytes at offset of the font file; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> bytes)>;

// The subset as a virtual file: its pieces in order, each either bytes of its own or a range of
// the font file.
struct FontPiece {
    std::vector<std::uint8_t> bytes;
    std::uint64_t fileOffset = 0;
    std::uint64_t fileSize = 0; // a range of the font when bytes is empty
    std::uint64_t size() const { return bytes.empty() ? fileSize : bytes.size(); }
};

struct FontSubset {
    std::vector<FontPiece> pieces;
    std::uint64_t size() const;
    // Copies size bytes from offset of the virtual file; false past its end or when the font
    // cannot be read.
    bool read(const ReadAt& font, std::uint64_t offset, std::span<std::uint8_t> bytes) const;
};

// The presets kept: below the drum bank, those whose program the tune uses (a bank the font does
// not have falls back to the same program of bank 0); from the drum bank up, all of them when
// the tune may play drums. Nothing when the font is not a well-formed SoundFont 2 (or 3) file,
// when it keeps no preset, or when its preset data is implausibly large; the font is then used
// whole.
std::optional<FontSubset> fontSubset(const ReadAt& font, std::uint64_t fontSize,
                                     const TuneInstruments& instruments);

// A file name that says which font and which of its presets, for a loader that can only be given
// a name: the font's path, then "#instruments=" and the instruments in 33 hexadecimal digits.
std::string subsetFileName(const std::string& fontPath, const TuneInstruments& instruments);
// The font's path and the instruments of such a name; false for any other name.
bool readSubsetFileName(const std::string& name, std::string& fontPath,
                        TuneInstruments& instruments);

} // namespace platform::soundfont
