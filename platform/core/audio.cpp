// The music device and the sound from memory, over the backend's audio output. The device's
// bookkeeping (which play is current, who gets told) lives here so both backends share it.
#include "platform/audio.h"

#include "platform/core/audio_internal.h"
#include "platform/core/backend.h"
#include "platform/system.h"
#include "platform/window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace platform {
namespace {

// Start means nothing is playing, and the next playMusic starts the backend. Playing means a
// backend play is running. End means the play finished by itself, and playMusic then reports
// success without playing again.
enum class Position { Start, Playing, End };

struct MusicState {
    MusicDevice device = 0; // the open device, 0 when none
    // A counter for handing out device ids; the current device is compared against it, so an old
    // id never matches a newer device.
    MusicDevice lastDevice = 0;
    Position position = Position::Start;
    Window* notifyWindow = nullptr;
    std::uint32_t play = 0; // the backend play in progress, 0 when none
    // Play ids let noteMusicFinished ignore the end of a play that is no longer current.
    std::uint32_t lastPlay = 0;
};

MusicState& music() {
    static MusicState state;
    return state;
}

// Only the text's characters are lowered, so the suffix must be given in lowercase; "SONG.MID"
// matches ".mid".
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), text.end() - suffix.size(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

// The synthesiser accepts any file named .mid without complaint and then plays nothing, so a
// MIDI file's header is checked here. Returns false with the reason.
bool checkMusicFile(const char* path, std::string& error) {
    std::string reason;
    std::FILE* file = openFileForReading(path, reason);
    if (!file) {
        error = std::string("cannot open ") + path + ": " + reason;
        return false;
    }
    char header[4] = {};
    const std::size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    const bool midi = endsWithNoCase(path, ".mid") || endsWithNoCase(path, ".midi");
    // A file named .mid or .midi that is shorter than four bytes fails as well; other files only
    // need to open.
    if (midi && (got != sizeof header || std::memcmp(header, "MThd", 4) != 0)) {
        error = std::string(path) + " is not a MIDI file";
        return false;
    }
    return true;
}

void notify(Window* window, WParam result, MusicDevice device) {
    if (window) postMessage(window, kMsgMultimediaNotify, result, LParam(device));
}

// Stops a play in progress and tells its window why.
void abortPlay(WParam result) {
    MusicState& m = music();
    if (m.position != Position::Playing) return;
    backend::haltMusic();
    notify(m.notifyWindow, result, m.device);
    m.play = 0;
    m.notifyWindow = nullptr;
    m.position = Position::Start;
}

bool isOpen(MusicDevice device, std::string& error) {
    if (device != 0 && device == music().device) return true;
    error = "the music device is not open";
    return false;
}

} // namespace

void playSoundFromMemory(std::span<const std::uint8_t> wav) {
    backend::playSound(wav);
}

void stopSound() {
    backend::stopSound();
}

bool openMusic(const char* path, MusicDevice& device, std::string& error) {
    // The old device is closed first, so after a failed open no device is open and the caller's
    // device is left untouched.
    closeMusic(music().device);
    if (!checkMusicFile(path, error) || !backend::loadMusic(path, error)) return false;
    MusicState& m = music();
    // The id skips 0 on wrap: a counter at 0xFFFFFFFF becomes 0, then 1.
    m.device = ++m.lastDevice == 0 ? ++m.lastDevice : m.lastDevice;
    m.position = Position::Start;
    device = m.device;
    return true;
}

bool playMusic(MusicDevice device, Window* notifyWindow, std::string& error) {
    if (!isOpen(device, error)) return false;
    MusicState& m = music();
    switch (m.position) {
    // The running play is not restarted; its old window is told it was superseded, and the new
    // window gets the end notification.
    case Position::Playing:
        notify(m.notifyWindow, kMusicNotifySuperseded, device);
        m.notifyWindow = notifyWindow;
        return true;
    case Position::End:
        // The position stays End, so every playMusic reports success again until seekMusicToStart.
        notify(notifyWindow, kMusicNotifySuccessful, device);
        return true;
    case Position::Start:
        break;
    }
    const std::uint32_t play = ++m.lastPlay == 0 ? ++m.lastPlay : m.lastPlay;
    // On failure the state is unchanged and the position stays Start.
    if (!backend::startMusic(play, error)) return false;
    m.play = play;
    m.notifyWindow = notifyWindow;
    m.position = Position::Playing;
    return true;
}

bool seekMusicToStart(MusicDevice device, std::string& error) {
    if (!isOpen(device, error)) return false;
    abortPlay(kMusicNotifyAborted);
    // This is also needed from End, where abortPlay does nothing.
    music().position = Position::Start;
    return true;
}

void closeMusic(MusicDevice device) {
    MusicState& m = music();
    // A zero or stale id is ignored, so it cannot close a newer device.
    if (device == 0 || device != m.device) return;
    abortPlay(kMusicNotifyAborted);
    backend::unloadMusic();
    m.device = 0;
    m.position = Position::Start;
}

bool checkMusic(const char* path, std::string& error) {
    // The header check comes first, so the backend probe sees only files that pass it.
    return checkMusicFile(path, error) && backend::probeMusic(path, error);
}

namespace core {

void noteMusicFinished(std::uint32_t play) {
    MusicState& m = music();
    // abortPlay clears m.play, so a finish arriving late from a halted play is dropped here.
    if (play == 0 || play != m.play) return;
    // After a supersede, this is the window from the latest playMusic.
    notify(m.notifyWindow, kMusicNotifySuccessful, m.device);
    m.play = 0;
    m.notifyWindow = nullptr;
    m.position = Position::End;
}

} // namespace core
} // namespace platform
