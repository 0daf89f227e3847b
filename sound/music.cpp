// Music through the platform's music device. Looping is ours: the device only says when the
// file has ended, and we rewind and play again.
#include "sound/music.h"

#include "platform/audio.h"
#include "platform/window.h"

#include <string>

namespace {

struct MusicState {
    platform::MusicDevice device = 0;
    platform::Window* window = nullptr;
    bool loop = false;
};

MusicState music;

void replayFromStart() {
    std::string error;
    if (!platform::seekMusicToStart(music.device, error) ||
        !platform::playMusic(music.device, music.window, error)) {
        showMciError("MCI_PLAY", error);
        stopMusic();
    }
}

} // namespace

void playMusic(platform::Window* window, const char* path, bool loop) {
    music.window = window;
    stopMusic();
    music.loop = loop;
    std::string error;
    platform::MusicDevice device = 0;
    if (!platform::openMusic(path, device, error)) {
        showMciError("MCI_OPEN open", error);
        return;
    }
    music.device = device;
    if (!platform::playMusic(music.device, music.window, error)) {
        showMciError("MCI_PLAY", error);
        stopMusic();
    }
}

void stopMusic() {
    if (music.device == 0) return;
    platform::closeMusic(music.device);
    music.device = 0;
}

// Notifications of aborted or superseded plays are not successes and change nothing; the
// device named is not compared, as only one device is ever open.
void onMusicNotify(platform::WParam flags, platform::LParam) {
    if (music.device == 0 || flags != platform::kMusicNotifySuccessful) return;
    if (music.loop)
        replayFromStart();
    else
        stopMusic();
}

void showMciError(const char* what, const std::string& reason) {
    const std::string text = std::string("mci_error: ") + what + " - " + reason;
    platform::messageBox(nullptr, text.c_str(), nullptr, platform::kBoxOk);
}
