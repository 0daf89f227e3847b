// A tune's instruments and the sound font subset made for them, from hostile bytes. The first
// byte chooses: even, the rest is a MIDI file; odd, the next 17 bytes are the instruments and the
// rest is a sound font. A subset must read whole to its stated size, be a RIFF file of that
// size, and be its own subset for the same instruments.
#include "platform/soundfont/font_subset.h"
#include "platform/soundfont/tune_instruments.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void check(bool holds) {
    if (!holds) __builtin_trap();
}

platform::soundfont::ReadAt readerOf(std::span<const std::uint8_t> file) {
    return [file](std::uint64_t offset, std::span<std::uint8_t> bytes) {
        if (offset > file.size() || bytes.size() > file.size() - offset) return false;
        if (!bytes.empty()) std::memcpy(bytes.data(), file.data() + offset, bytes.size());
        return true;
    };
}

std::vector<std::uint8_t> wholeFile(const platform::soundfont::FontSubset& subset,
                                    std::span<const std::uint8_t> font) {
    std::vector<std::uint8_t> file(subset.size());
    check(subset.read(readerOf(font), 0, file));
    return file;
}

void subsetOfFont(std::span<const std::uint8_t> input) {
    if (input.size() < 17) return;
    platform::soundfont::TuneInstruments instruments;
    for (std::size_t bit = 0; bit < 128; ++bit)
        instruments.programs.set(bit, input[bit / 8] >> (bit % 8) & 1);
    instruments.drums = input[16] & 1;
    const std::span<const std::uint8_t> font = input.subspan(17);
    const auto subset = platform::soundfont::fontSubset(readerOf(font), font.size(), instruments);
    if (!subset) return;
    const std::vector<std::uint8_t> file = wholeFile(*subset, font);
    check(file.size() >= 12 && std::memcmp(file.data(), "RIFF", 4) == 0);
    check(std::uint64_t(file[4] | file[5] << 8 | file[6] << 16 | std::uint32_t(file[7]) << 24) +
              8 ==
          file.size());
    const auto again = platform::soundfont::fontSubset(readerOf(file), file.size(), instruments);
    check(again.has_value());
    check(wholeFile(*again, file) == file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        const auto instruments = platform::soundfont::tuneInstruments(rest);
        check(!instruments || instruments->programs.test(0));
    } else {
        subsetOfFont(rest);
    }
    return 0;
}
