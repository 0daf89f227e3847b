// Sound and music: a short sound played from memory, and one music device that plays a file and
// tells a window when it has finished.
//
// The end of a play arrives as kMsgMultimediaNotify posted to the window given to playMusic:
// wParam kMusicNotifySuccessful when the music reached its end, kMusicNotifySuperseded when a
// later playMusic took the notification over, kMusicNotifyAborted when a seek or close stopped
// it; lParam is the device. Without an audio device everything is accepted and stays silent: a
// file is still opened and checked, and the music never reaches its end.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <span>
#include <string>

namespace platform {

struct Window;

using MusicDevice = std::uint32_t; // 0 is never a device

enum : WParam {
    kMusicNotifySuccessful = 1,
    kMusicNotifySuperseded = 2,
    kMusicNotifyAborted = 4,
};

// Plays a WAV file held in memory at once, cutting off a sound still playing.
void playSoundFromMemory(std::span<const std::uint8_t> wav);
void stopSound();

// Opens a music file (WAV, MIDI, OGG, MP3), closing the device already open: one plays at a
// time. False with a readable reason in error when the file cannot be read or played.
bool openMusic(const char* path, MusicDevice& device, std::string& error);
// Plays from the current position; at the end notifyWindow gets the notification.
bool playMusic(MusicDevice device, Window* notifyWindow, std::string& error);
// Stops the music (aborting its notification) and goes back to the start.
bool seekMusicToStart(MusicDevice device, std::string& error);
// Stops and closes; a pending notification is aborted.
void closeMusic(MusicDevice device);
// Whether a music file could be played, decided without any audio device and without touching
// the music device. False with the reason in error.
bool checkMusic(const char* path, std::string& error);

} // namespace platform
