// FluidSynth opens a font by name through file functions a loader may replace, once to load it
// and again whenever a preset is selected and its samples are read, which happens on the
// mixer's thread. Each opening therefore makes its own subset from the name alone and shares
// nothing with the others.
#include "platform/sdl/sound_font_files.h"

#include "platform/soundfont/font_subset.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <vector>

namespace platform::backend {
namespace {

// Tunes are small; one that is not is played with the whole font rather than read for this.
constexpr std::streamsize kMaxTuneBytes = 4 << 20;

struct FontFile {
    int descriptor = -1;
    soundfont::FontSubset subset;
    std::uint64_t position = 0;
};

bool readAt(int descriptor, std::uint64_t offset, std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t got = ::pread(descriptor, bytes.data(), bytes.size(), off_t(offset));
        if (got <= 0) return false;
        bytes = bytes.subspan(std::size_t(got));
        offset += std::uint64_t(got);
    }
    return true;
}

soundfont::ReadAt readerOf(int descriptor) {
    return [descriptor](std::uint64_t offset, std::span<std::uint8_t> bytes) {
        return readAt(descriptor, offset, bytes);
    };
}

// Only a regular file is opened for reading: a FIFO would wait for a writer for ever.
int openRegularFile(const std::string& path, std::uint64_t& size) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat status {};
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        size = std::uint64_t(status.st_size);
        return descriptor;
    }
    if (descriptor >= 0) ::close(descriptor);
    return -1;
}

void* openFont(const char* name) {
    std::string path = name;
    soundfont::TuneInstruments instruments;
    const bool subsetNamed = soundfont::readSubsetFileName(name, path, instruments);
    std::uint64_t size = 0;
    const int descriptor = openRegularFile(path, size);
    if (descriptor < 0) return nullptr;
    auto* file = new FontFile;
    file->descriptor = descriptor;
    std::optional<soundfont::FontSubset> subset;
    if (subsetNamed) subset = soundfont::fontSubset(readerOf(descriptor), size, instruments);
    if (subset)
        file->subset = std::move(*subset);
    else
        file->subset.pieces.push_back({{}, 0, size});
    return file;
}

int readFont(void* buffer, fluid_long_long_t count, void* handle) {
    auto* file = static_cast<FontFile*>(handle);
    if (count < 0) return FLUID_FAILED;
    const std::span<std::uint8_t> bytes(static_cast<std::uint8_t*>(buffer), std::size_t(count));
    if (!file->subset.read(readerOf(file->descriptor), file->position, bytes)) return FLUID_FAILED;
    file->position += std::uint64_t(count);
    return FLUID_OK;
}

int seekFont(void* handle, fluid_long_long_t offset, int origin) {
    auto* file = static_cast<FontFile*>(handle);
    const auto size = fluid_long_long_t(file->subset.size());
    const fluid_long_long_t base = origin == SEEK_SET   ? 0
                                   : origin == SEEK_CUR ? fluid_long_long_t(file->position)
                                   : origin == SEEK_END ? size
                                                        : -1;
    if (base < 0 || offset < -base || offset > size - base) return FLUID_FAILED;
    file->position = std::uint64_t(base + offset);
    return FLUID_OK;
}

fluid_long_long_t tellFont(void* handle) {
    return fluid_long_long_t(static_cast<FontFile*>(handle)->position);
}

int closeFont(void* handle) {
    auto* file = static_cast<FontFile*>(handle);
    ::close(file->descriptor);
    delete file;
    return FLUID_OK;
}

} // namespace

bool readSoundFontsAsSubsets(fluid_synth_t* synth, fluid_settings_t* settings) {
    fluid_sfloader_t* loader = new_fluid_defsfloader(settings);
    if (!loader) return false;
    if (fluid_sfloader_set_callbacks(loader, openFont, readFont, seekFont, tellFont, closeFont) !=
        FLUID_OK) {
        delete_fluid_sfloader(loader);
        return false;
    }
    fluid_synth_add_sfloader(synth, loader); // the synthesiser owns it from here
    return true;
}

std::string soundFontForTune(const std::string& fontPath, const std::string& tunePath) {
    std::ifstream tune(tunePath, std::ios::binary | std::ios::ate);
    const std::streamsize size = tune ? std::streamsize(tune.tellg()) : -1;
    if (size < 0 || size > kMaxTuneBytes) return fontPath;
    std::vector<std::uint8_t> bytes(std::size_t(size), 0);
    if (!tune.seekg(0) || !tune.read(reinterpret_cast<char*>(bytes.data()), size)) return fontPath;
    const std::optional<soundfont::TuneInstruments> instruments = soundfont::tuneInstruments(bytes);
    return instruments ? soundfont::subsetFileName(fontPath, *instruments) : fontPath;
}

} // namespace platform::backend
