// Sound and music over SDL_mixer; MIDI tunes through a FluidSynth synthesiser of our own.
//
// The device opens when the program first asks for a sound or music, not at start-up: the first
// window does not wait for the sound server, and a title that never sounds never runs the
// mixer's thread. Its buffer holds about a tenth of a second, so that thread wakes ten times a
// second rather than forty.
//
// SDL_mixer would play MIDI through FluidSynth too, but it loads every sample of the sound font
// and runs reverb and chorus; ours loads only the samples of the instruments a tune selects and
// leaves the effects off. The synthesiser is also given only the presets the tune can ask for
// (sound_font_files.cpp): its tables for a whole General MIDI font alone take several megabytes.
#include "platform/sdl/sdl_audio.h"

#include "platform/sdl/sound_font_files.h"

#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace platform::backend {

namespace {

constexpr int kFrequency = 32000;
constexpr int kBufferFrames = 4096;
// Where Debian's sound fonts put the general MIDI one the system chose.
constexpr const char* kDefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

// A MIDI tune and the synthesiser that renders it on the mixer's thread.
struct MidiTune {
    std::string path;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
};

struct Audio {
    bool tried = false;
    bool open = false;
    int frequency = kFrequency;
    Mix_Chunk* sound = nullptr;
    Mix_Music* music = nullptr;
    MidiTune* midi = nullptr;
    Uint32 finishedEvent = Uint32(-1);
    // The play the mixer is running, read by its own thread when the music ends; 0 while we halt
    // it ourselves, so that end is not reported.
    std::atomic<std::uint32_t> play{0};
};

Audio& audio() {
    static Audio state;
    return state;
}

// Runs on the mixer's thread with the audio lock held: it may only hand the end over.
void onMusicFinished() {
    SDL_Event sdl{};
    sdl.type = audio().finishedEvent;
    sdl.user.code = Sint32(audio().play.exchange(0));
    SDL_PushEvent(&sdl);
}

bool ensureOpen() {
    Audio& a = audio();
    if (a.tried) return a.open;
    a.tried = true;
    a.finishedEvent = SDL_RegisterEvents(1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || a.finishedEvent == Uint32(-1) ||
        Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kBufferFrames) != 0) {
        std::fprintf(stderr, "picture-puzzle: no sound: %s\n", SDL_GetError());
        return false;
    }
    Mix_QuerySpec(&a.frequency, nullptr, nullptr);
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    Mix_AllocateChannels(1); // one sound at a time: a new one cuts the last one off
    Mix_HookMusicFinished(onMusicFinished);
    a.open = true;
    return true;
}

void freeSound() {
    Audio& a = audio();
    if (!a.sound) return;
    Mix_HaltChannel(0);
    Mix_FreeChunk(a.sound);
    a.sound = nullptr;
}

bool isMidiFile(const char* path) {
    char header[4] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(header, sizeof header) && std::memcmp(header, "MThd", 4) == 0;
}

// The sound fonts SDL_mixer would use (SDL_SOUNDFONTS, separated by ';'), then the system's.
std::string soundFontPath() {
    if (const char* listed = Mix_GetSoundFonts()) {
        const std::string fonts = listed;
        std::size_t start = 0;
        while (start <= fonts.size()) {
            const std::size_t end = std::min(fonts.find(';', start), fonts.size());
            std::string font = fonts.substr(start, end - start);
            if (!font.empty() && std::ifstream(font).good()) return font;
            start = end + 1;
        }
    }
    return kDefaultSoundFont;
}

// Fills the mixer's stream with the tune; once the player is done, with silence, reporting the
// end once. Runs on the mixer's thread.
void renderMidi(void* tune, Uint8* stream, int bytes) {
    MidiTune& midi = *static_cast<MidiTune*>(tune);
    const int frames = bytes / int(2 * sizeof(Sint16));
    if (midi.player && fluid_player_get_status(midi.player) == FLUID_PLAYER_PLAYING) {
        fluid_synth_write_s16(midi.synth, frames, stream, 0, 2, stream, 1, 2);
        return;
    }
    std::memset(stream, 0, std::size_t(bytes));
    if (audio().play.load() != 0) onMusicFinished();
}

void deleteMidiPlayer(MidiTune& midi) {
    if (midi.player) delete_fluid_player(midi.player);
    midi.player = nullptr;
}

void deleteMidiTune(MidiTune* midi) {
    if (!midi) return;
    deleteMidiPlayer(*midi);
    if (midi->synth) delete_fluid_synth(midi->synth);
    if (midi->settings) delete_fluid_settings(midi->settings);
    delete midi;
}

MidiTune* loadMidiTune(const char* path, std::string& error) {
    // FluidSynth's warnings are for whoever builds a sound font, not for a player: a synthesiser
    // given no drum kit, for a tune without drums, warns that it has none.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    auto* midi = new MidiTune{path};
    midi->settings = new_fluid_settings();
    if (midi->settings) {
        fluid_settings_setnum(midi->settings, "synth.sample-rate", audio().frequency);
        fluid_settings_setint(midi->settings, "synth.dynamic-sample-loading", 1);
        fluid_settings_setint(midi->settings, "synth.reverb.active", 0);
        fluid_settings_setint(midi->settings, "synth.chorus.active", 0);
        fluid_settings_setint(midi->settings, "synth.polyphony", 64);
        fluid_settings_setnum(midi->settings, "synth.gain", 1.0); // SDL_mixer's full volume
        // The player keeps time by the samples rendered, so it needs no timer thread.
        fluid_settings_setstr(midi->settings, "player.timing-source", "sample");
        midi->synth = new_fluid_synth(midi->settings);
    }
    const std::string font = soundFontPath();
    if (!midi->synth || !readSoundFontsAsSubsets(midi->synth, midi->settings) ||
        fluid_synth_sfload(midi->synth, soundFontForTune(font, path).c_str(), 1) == FLUID_FAILED) {
        error = "no MIDI sound font could be loaded (" + font + ")";
        deleteMidiTune(midi);
        return nullptr;
    }
    return midi;
}

// A fresh player for every play: it starts the tune from its beginning with a reset synthesiser.
bool startMidi(MidiTune& midi, std::string& error) {
    Mix_HookMusic(nullptr, nullptr);
    deleteMidiPlayer(midi);
    midi.player = new_fluid_player(midi.synth);
    if (!midi.player || fluid_player_add(midi.player, midi.path.c_str()) != FLUID_OK ||
        fluid_player_play(midi.player) != FLUID_OK) {
        deleteMidiPlayer(midi);
        error = "the MIDI tune cannot be played";
        return false;
    }
    Mix_HookMusic(renderMidi, &midi);
    return true;
}

} // namespace

bool isMusicFinishedEvent(const SDL_Event& sdl) {
    return audio().finishedEvent != Uint32(-1) && sdl.type == audio().finishedEvent;
}

bool translateMusicEvent(const SDL_Event& sdl, Event& event) {
    if (sdl.user.code == 0) return false;
    event.type = EventType::MusicFinished;
    event.musicPlay = std::uint32_t(sdl.user.code);
    return true;
}

void closeAudio() {
    Audio& a = audio();
    if (!a.open) return;
    unloadMusic();
    freeSound();
    Mix_HookMusicFinished(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    a.open = false;
    a.tried = false;
}

void playSound(std::span<const std::uint8_t> wav) {
    if (!ensureOpen()) return;
    freeSound();
    SDL_RWops* bytes = SDL_RWFromConstMem(wav.data(), int(wav.size()));
    audio().sound = bytes ? Mix_LoadWAV_RW(bytes, 1) : nullptr;
    if (audio().sound) Mix_PlayChannel(0, audio().sound, 0);
}

void stopSound() {
    if (audio().open) Mix_HaltChannel(0);
}

bool loadMusic(const char* path, std::string& error) {
    unloadMusic();
    if (!ensureOpen()) return true;
    Audio& a = audio();
    if (isMidiFile(path)) {
        a.midi = loadMidiTune(path, error);
        return a.midi != nullptr;
    }
    a.music = Mix_LoadMUS(path);
    if (a.music) return true;
    error = Mix_GetError();
    return false;
}

bool startMusic(std::uint32_t play, std::string& error) {
    Audio& a = audio();
    if (!a.open || (!a.music && !a.midi)) return true;
    a.play = play;
    if (a.midi ? startMidi(*a.midi, error) : Mix_PlayMusic(a.music, 0) == 0) return true;
    a.play = 0;
    if (!a.midi) error = Mix_GetError();
    return false;
}

void haltMusic() {
    Audio& a = audio();
    if (!a.open) return;
    a.play = 0;
    if (a.midi) Mix_HookMusic(nullptr, nullptr);
    Mix_HaltMusic();
}

void unloadMusic() {
    Audio& a = audio();
    haltMusic();
    if (a.music) Mix_FreeMusic(a.music);
    a.music = nullptr;
    deleteMidiTune(a.midi);
    a.midi = nullptr;
}

namespace {

// Loads the file as loadMusic would, and lets it go.
bool probeLoading(const char* path, std::string& error) {
    if (isMidiFile(path)) {
        MidiTune* midi = loadMidiTune(path, error);
        deleteMidiTune(midi);
        return midi != nullptr;
    }
    Mix_Music* music = Mix_LoadMUS(path);
    if (!music) {
        error = Mix_GetError();
        return false;
    }
    Mix_FreeMusic(music);
    return true;
}

} // namespace

bool probeMusic(const char* path, std::string& error) {
    if (audio().open) return probeLoading(path, error);
    // A title is checked without a display or a sound card: SDL's dummy driver gives the mixer
    // an output that plays nowhere. The device the game would open later is left as it was.
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    const bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                        Mix_OpenAudio(kFrequency, MIX_DEFAULT_FORMAT, 2, kBufferFrames) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!opened) {
        error = std::string("no audio output to decode with: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    const bool playable = probeLoading(path, error);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return playable;
}

} // namespace platform::backend
