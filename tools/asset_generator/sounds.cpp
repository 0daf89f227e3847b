// The click a tile makes when it lands, and the two tunes, written as Standard MIDI files.
#include "tools/asset_generator/assets.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace art {
namespace {

// ---- click ------------------------------------------------------------------------------

constexpr int kSampleRate = 22050;

// A soft wooden tick: a high partial dying within a few milliseconds over a rounder low one,
// with a one-millisecond rise so the start does not pop.
std::vector<std::int16_t> clickSamples() {
    constexpr double kSeconds = 0.06, kPeak = 0.32;
    const int count = int(kSeconds * kSampleRate);
    std::vector<std::int16_t> samples(count);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / kSampleRate;
        const double rise = std::min(1.0, t / 0.001);
        const double fall = 1 - double(i) / (count - 1); // lands on silence at the end
        const double high = std::sin(2 * std::numbers::pi * 1900 * t) * std::exp(-t / 0.006);
        const double low = std::sin(2 * std::numbers::pi * 620 * t) * std::exp(-t / 0.014);
        const double value = kPeak * rise * fall * (0.55 * high + 0.45 * low);
        samples[i] = std::int16_t(std::lround(value * 32767));
    }
    return samples;
}

// ---- MIDI ---------------------------------------------------------------------------------

constexpr int kTicksPerQuarter = 480;
constexpr int kEighth = kTicksPerQuarter / 2;
constexpr int kBar = kTicksPerQuarter * 4;

struct Note {
    int start; // ticks
    int length;
    int channel;
    int key;
    int velocity;
};

struct Part {
    int channel;
    int program; // General MIDI instrument
};

struct Event {
    int tick;
    int order; // at equal ticks: set-up first, note-offs before note-ons
    Bytes bytes;
};

void appendVariableLength(Bytes& out, std::uint32_t value) {
    Bytes reversed{std::uint8_t(value & 0x7F)};
    while ((value >>= 7) != 0)
        reversed.push_back(std::uint8_t(0x80 | (value & 0x7F)));
    out.insert(out.end(), reversed.rbegin(), reversed.rend());
}

void appendBe(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// A format-0 file: one track holding tempo, instruments and notes; it ends at `length` ticks
// so a player looping it keeps the bar.
Bytes midiFile(int beatsPerMinute, const std::vector<Part>& parts, const std::vector<Note>& notes,
               int length) {
    std::vector<Event> events;
    Bytes tempo{0xFF, 0x51, 0x03};
    appendBe(tempo, std::uint32_t(60'000'000 / beatsPerMinute), 3);
    events.push_back({0, 0, tempo});
    events.push_back({0, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}}); // 4/4
    for (const Part& part : parts)
        events.push_back({0, 0, {std::uint8_t(0xC0 | part.channel), std::uint8_t(part.program)}});
    for (const Note& note : notes) {
        const auto status = [&](int kind) { return std::uint8_t(kind | note.channel); };
        events.push_back(
            {note.start, 2, {status(0x90), std::uint8_t(note.key), std::uint8_t(note.velocity)}});
        events.push_back({note.start + note.length, 1, {status(0x80), std::uint8_t(note.key), 0}});
    }
    events.push_back({length, 3, {0xFF, 0x2F, 0x00}});
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    Bytes track;
    int now = 0;
    for (const Event& event : events) {
        appendVariableLength(track, std::uint32_t(event.tick - now));
        track.insert(track.end(), event.bytes.begin(), event.bytes.end());
        now = event.tick;
    }
    Bytes file{'M', 'T', 'h', 'd'};
    appendBe(file, 6, 4);
    appendBe(file, 0, 2); // format 0
    appendBe(file, 1, 2); // one track
    appendBe(file, kTicksPerQuarter, 2);
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    appendBe(file, std::uint32_t(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// A melody written as (start, length in eighths, key) within bars.
struct MelodyNote {
    int bar, eighth, eighths, key;
};

constexpr int kMelody = 0, kPad = 1, kBass = 2;

void addMelody(std::vector<Note>& notes, const std::vector<MelodyNote>& melody, int velocity) {
    for (const MelodyNote& m : melody)
        notes.push_back({m.bar * kBar + m.eighth * kEighth, m.eighths * kEighth - 20, kMelody,
                         m.key, velocity});
}

// One chord per bar, held by the pad, its root played twice a bar by the bass.
void addChords(std::vector<Note>& notes, const std::vector<std::vector<int>>& chords) {
    for (int bar = 0; bar < int(chords.size()); ++bar) {
        for (const int key : chords[bar])
            notes.push_back({bar * kBar, kBar - 10, kPad, key, 46});
        const int root = 36 + chords[bar].front() % 12; // bass roots between C2 and B2
        for (const int half : {0, 1})
            notes.push_back({bar * kBar + half * kBar / 2, kBar / 2 - 40, kBass, root, 72});
    }
}

const std::vector<Part> kBand = {
    {kMelody, 11 /* vibraphone */}, {kPad, 89 /* warm pad */}, {kBass, 32 /* acoustic bass */}};

} // namespace

Bytes clickWav() {
    return encodeWav(clickSamples(), kSampleRate);
}

// Eight calm bars in C major (C, Am, F, G, C, Am, Dm, G) whose last chord leads back to the
// first, so the loop has no seam.
Bytes backgroundMusicMidi() {
    std::vector<Note> notes;
    addMelody(notes, {{0, 0, 2, 64}, {0, 2, 2, 67}, {0, 4, 2, 72}, {0, 6, 1, 71}, {0, 7, 1, 67},
                      {1, 0, 3, 69}, {1, 3, 1, 67}, {1, 4, 4, 64}, {2, 0, 2, 65}, {2, 2, 2, 69},
                      {2, 4, 2, 72}, {2, 6, 2, 69}, {3, 0, 2, 71}, {3, 2, 1, 69}, {3, 3, 1, 67},
                      {3, 4, 4, 62}, {4, 0, 2, 64}, {4, 2, 2, 67}, {4, 4, 2, 72}, {4, 6, 2, 76},
                      {5, 0, 3, 74}, {5, 3, 1, 72}, {5, 4, 4, 69}, {6, 0, 2, 65}, {6, 2, 2, 69},
                      {6, 4, 2, 74}, {6, 6, 2, 72}, {7, 0, 4, 71}, {7, 4, 2, 67}, {7, 6, 2, 62}},
              78);
    addChords(notes, {{60, 64, 67},
                      {57, 60, 64},
                      {53, 57, 60},
                      {55, 59, 62},
                      {60, 64, 67},
                      {57, 60, 64},
                      {50, 53, 57},
                      {55, 59, 62}});
    return midiFile(92, kBand, notes, 8 * kBar);
}

// A short rising close: F and G arpeggios climbing to a held C.
Bytes closingMusicMidi() {
    std::vector<Note> notes;
    addMelody(notes,
              {{0, 0, 2, 65},
               {0, 2, 2, 69},
               {0, 4, 2, 72},
               {0, 6, 2, 77},
               {1, 0, 2, 67},
               {1, 2, 2, 71},
               {1, 4, 2, 74},
               {1, 6, 2, 79},
               {2, 0, 16, 84},
               {2, 0, 16, 76}},
              86);
    addChords(notes, {{53, 57, 60}, {55, 59, 62}, {60, 64, 67}, {60, 64, 67}});
    return midiFile(84, kBand, notes, 4 * kBar);
}

} // namespace art
