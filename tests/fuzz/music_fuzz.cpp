// A music file's header check, through the music device and the title check's probe on the
// headless backend: the input is written as a .mid file and as a file of another kind. A MIDI
// file opens only when it begins with its "MThd" chunk; other music is left to the decoder.
#include "platform/audio.h"
#include "platform/headless/headless.h"
#include "tests/support/title_folder.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds) __builtin_trap();
}

// Opens the file on the device and probes it, which must agree; returns whether it was taken.
bool takenAsMusic(const std::string& path) {
    std::string openError, probeError;
    platform::MusicDevice device = 0;
    const bool opened = platform::openMusic(path.c_str(), device, openError);
    check(opened == (device != 0));
    check(opened || !openError.empty());
    platform::closeMusic(device);
    const bool probed = platform::checkMusic(path.c_str(), probeError);
    check(probed == opened);
    return opened;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::headless::reset();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool midiHeader = size >= 4 && std::memcmp(data, "MThd", 4) == 0;

    struct Named {
        const char* name;
        bool midi;
    };
    TitleFolder folder;
    for (const Named file : {Named{"tune.mid", true}, Named{"TUNE.MIDI", true},
                             Named{"tune.ogg", false}, Named{"tune.mid.wav", false}}) {
        folder.write(file.name, bytes);
        check(takenAsMusic((folder.path() / file.name).string()) == (!file.midi || midiHeader));
    }
    return 0;
}
