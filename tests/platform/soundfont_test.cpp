// A tune's instruments and the sound font subset made for them. The fonts are small ones written
// here; what a subset must keep is checked by following every kept preset through its zones to
// the samples it plays, in the subset and in the font, which must agree.
#include "platform/soundfont/font_subset.h"
#include "platform/soundfont/tune_instruments.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using platform::soundfont::fontSubset;
using platform::soundfont::FontSubset;
using platform::soundfont::ReadAt;
using platform::soundfont::TuneInstruments;
using platform::soundfont::tuneInstruments;
using Bytes = std::vector<std::uint8_t>;

// Appends every byte of bytes at the end of to, keeping their order.
void append(Bytes& to, const Bytes& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}
// Writes the low `bytes` bytes of value, most significant first, as MIDI chunk lengths are stored:
// 6 over 4 bytes gives 00 00 00 06.
void appendBigEndian(Bytes& to, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        to.push_back(std::uint8_t(value >> (8 * i)));
}
// Writes the least significant byte first, as RIFF sizes and sound font fields are stored: 0x7F00
// over 2 bytes gives 00 7F.
void appendLittleEndian(Bytes& to, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        to.push_back(std::uint8_t(value >> (8 * i)));
}
// Copies exactly four characters of the tag, leaving out its terminator.
void appendTag(Bytes& to, const char* tag) {
    to.insert(to.end(), tag, tag + 4);
}

// ---- tunes ------------------------------------------------------------------------------

Bytes midiFile(const std::vector<Bytes>& tracks) {
    // A format-1 file: the header chunk, then one MTrk chunk per track, each with a big-endian
    // length that counts only its body.
    Bytes file = {'M', 'T', 'h', 'd'};
    appendBigEndian(file, 6, 4);
    // Format 1, the track count in a single byte, and a division of 96 ticks per quarter note.
    append(file, {0, 1, 0, std::uint8_t(tracks.size()), 0, 96});
    for (const Bytes& track : tracks) {
        appendTag(file, "MTrk");
        appendBigEndian(file, std::uint32_t(track.size()), 4);
        append(file, track);
    }
    return file;
}

// Delta time 0, then the meta event FF 2F with a length of 0.
const Bytes kEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// Closes the events with end-of-track, so each case gives only the events that matter to it.
Bytes track(Bytes events) {
    append(events, kEndOfTrack);
    return events;
}

// Tests every program from 0 to 127, so that a mismatch prints as a list of numbers rather than as
// a bitset.
std::set<int> programsOf(const TuneInstruments& instruments) {
    std::set<int> programs;
    for (int p = 0; p < 128; ++p)
        if (instruments.programs.test(std::size_t(p))) programs.insert(p);
    return programs;
}

// Every case expects program 0 besides any program changed to, and a program change on the drum
// channel (status C9) adds nothing to the set. In the first case, 0x10 62 100 has no status byte
// and reuses the 0x90 of the note before it. In the last case, 0x83 0x80 0x00 is a three-byte
// delta time of 3 × 16384 = 49152 ticks, and B0, E0 and A0 each take two data bytes while D0 takes
// one.
TEST(TuneInstruments, ProgramsOfMelodicChannelsAndWhetherDrumsCanSound) {
    const struct {
        const char* what;
        Bytes file;
        std::set<int> programs;
        bool drums;
    } cases[] = {
        {"program changes on two channels, notes in running status",
         midiFile({track({0x00, 0xC0, 11, 0x00, 0xC1, 89, 0x00, 0x90, 60, 100, 0x10, 62, 100})}),
         {0, 11, 89},
         false},
        {"tracks are read alike; a program change on the drum channel picks a kit",
         midiFile({track({0x00, 0xC2, 32}), track({0x00, 0xC9, 25, 0x00, 0x99, 36, 90})}),
         {0, 32},
         true},
        {"a note-on of velocity 0 on the drum channel is a note-off",
         midiFile({track({0x00, 0x99, 36, 0, 0x00, 0x89, 36, 0})}),
         {0},
         false},
        {"a system exclusive message may make any channel a drum part",
         midiFile({track({0x00, 0xF0, 0x03, 0x7E, 0x09, 0xF7})}),
         {0},
         true},
        {"meta events and chunks of other kinds are stepped over",
         [] {
             // A track whose name meta event (FF 03, length 2) must be stepped over, then a chunk
             // of an unknown tag whose big-endian length of 2 covers the two bytes after it.
             Bytes file = midiFile({track({0x00, 0xFF, 0x03, 0x02, 'h', 'i', 0x00, 0xC0, 5})});
             appendTag(file, "XFIH");
             appendBigEndian(file, 2, 4);
             append(file, {1, 2});
             return file;
         }(),
         {0, 5},
         false},
        {"a long delta time and the other channel messages",
         midiFile({track({0x83, 0x80, 0x00, 0xB0, 0,    8,  0x00, 0xE0, 0,    64,
                          0x00, 0xD0, 40,   0x00, 0xA0, 60, 10,   0x00, 0xC3, 127})}),
         {0, 127},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty optional means the file was refused; a refusal stops the whole test, since
        // ASSERT_TRUE returns from the test function.
        const std::optional<TuneInstruments> instruments = tuneInstruments(c.file);
        ASSERT_TRUE(instruments);
        EXPECT_EQ(programsOf(*instruments), c.programs);
        EXPECT_EQ(instruments->drums, c.drums);
    }
}

TEST(TuneInstruments, AFileThatDoesNotReadCleanlyGivesNothing) {
    // Dropping the last byte takes the final length byte of end-of-track, so the track chunk
    // claims one byte more than the file holds.
    Bytes truncatedChunk = midiFile({track({0x00, 0xC0, 11})});
    truncatedChunk.pop_back();
    // Declares a header length of 2 against the 6 that midiFile writes, and the file ends right
    // after those two bytes.
    Bytes shortHeader = {'M', 'T', 'h', 'd', 0, 0, 0, 2, 0, 1};
    // The event and meta event cases pass raw tracks without track(), so no end-of-track follows
    // them; 200 has its top bit set, the five-byte delta has four continuation bytes before 0x01,
    // and 0xF8 is a timing clock.
    const struct {
        const char* what;
        Bytes file;
    } cases[] = {
        {"empty", {}},
        {"another kind of file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}},
        {"a header shorter than it says", shortHeader},
        {"no track", midiFile({})},
        {"a chunk cut short", truncatedChunk},
        {"an event cut short", midiFile({{0x00, 0xC0}})},
        {"a data byte with no status before it", midiFile({track({0x00, 60, 100})})},
        {"a data byte above 127", midiFile({track({0x00, 0x90, 200, 100})})},
        {"a delta time of five bytes", midiFile({track({0x81, 0x81, 0x81, 0x81, 0x01, 0xC0, 1})})},
        {"a real-time message in a file", midiFile({track({0x00, 0xF8})})},
        {"a meta event longer than its track", midiFile({{0x00, 0xFF, 0x01, 0x7F, 'x'}})},
    };
    // Each case must give an empty optional, whichever part of the file the reading fails on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(tuneInstruments(c.file));
    }
}

// ---- sound fonts ------------------------------------------------------------------------

constexpr std::uint16_t kInstrument = 41, kSampleId = 53, kKeyRange = 43;

// Generators are (operator, amount) pairs in the order written; modulators is only a count, whose
// bytes appendLevel makes up.
struct Zone {
    std::vector<std::pair<std::uint16_t, std::uint16_t>> generators;
    int modulators = 0;
};
// One preset or instrument record with its zones.
struct Header {
    std::string name;
    int program = 0, bank = 0; // presets only
    std::vector<Zone> zones;
};

// Pads an odd body with one zero byte that the size does not count: the 301-byte sample body has
// size 301 and takes 310 bytes with its tag and size.
void appendChunk(Bytes& to, const char* tag, const Bytes& body) {
    appendTag(to, tag);
    appendLittleEndian(to, std::uint32_t(body.size()), 4);
    append(to, body);
    if (body.size() % 2) to.push_back(0);
}

// A 20-byte field with at most 19 characters copied, so at least one zero byte always follows the
// name and longer names are cut.
void appendName(Bytes& to, const std::string& name) {
    Bytes field(20, 0);
    std::memcpy(field.data(), name.data(), std::min<std::size_t>(name.size(), 19));
    append(to, field);
}

// Headers, zones, modulators and generators of one level, with their terminal records.
void appendLevel(Bytes& headers, Bytes& bags, Bytes& modulators, Bytes& generators,
                 const std::vector<Header>& level, bool presets) {
    // Running indexes: each header stores the index of its first zone, and each zone the indexes
    // of its first generator and first modulator, so a record's range ends where the next record's
    // begins.
    int bagCount = 0, genCount = 0, modCount = 0;
    // A preset record is 20 + 2 + 2 + 2 + 12 = 38 bytes, its bag index at offset 24; an instrument
    // record is 20 + 2 = 22 bytes, its bag index at offset 20, the sizes and offsets Reader uses.
    auto appendHeader = [&](const std::string& name, int program, int bank) {
        appendName(headers, name);
        if (presets) {
            appendLittleEndian(headers, std::uint32_t(program), 2);
            appendLittleEndian(headers, std::uint32_t(bank), 2);
        }
        appendLittleEndian(headers, std::uint32_t(bagCount), 2);
        if (presets) headers.insert(headers.end(), 12, 0);
    };
    for (const Header& header : level) {
        appendHeader(header.name, header.program, header.bank);
        for (const Zone& zone : header.zones) {
            appendLittleEndian(bags, std::uint32_t(genCount), 2);
            appendLittleEndian(bags, std::uint32_t(modCount), 2);
            ++bagCount;
            for (auto [op, amount] : zone.generators) {
                appendLittleEndian(generators, op, 2);
                appendLittleEndian(generators, amount, 2);
                ++genCount;
            }
            // Each modulator is 10 bytes counting up from its running index, so modulators differ
            // from one another and one followed into the wrong zone shows in Reader's comparison.
            for (int m = 0; m < zone.modulators; ++m, ++modCount)
                for (int b = 0; b < 10; ++b)
                    modulators.push_back(std::uint8_t(modCount + b));
        }
    }
    // The terminal header's bag index is the total zone count, closing the last header's range;
    // the terminal zone likewise closes the last zone's generator and modulator ranges.
    appendHeader(presets ? "EOP" : "EOI", 0, 0);
    appendLittleEndian(bags, std::uint32_t(genCount), 2);
    appendLittleEndian(bags, std::uint32_t(modCount), 2);
    // A zero terminal generator of 4 bytes and modulator of 10 bytes end the two tables.
    generators.insert(generators.end(), 4, 0);
    modulators.insert(modulators.end(), 10, 0);
}

Bytes soundFont(const std::vector<Header>& presets, const std::vector<Header>& instruments,
                int samples) {
    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;
    appendLevel(phdr, pbag, pmod, pgen, presets, true);
    appendLevel(inst, ibag, imod, igen, instruments, false);
    // samples + 1 headers of 20 + 26 = 46 bytes each, the last named EOS; all 26 bytes of a header
    // hold its own index, so a header reached through a zone tells which sample it is.
    for (int s = 0; s <= samples; ++s) {
        appendName(shdr, s < samples ? "sample" + std::to_string(s) : "EOS");
        for (int b = 0; b < 26; ++b)
            shdr.push_back(std::uint8_t(s));
    }
    Bytes info = {'I', 'N', 'F', 'O'}, sdta = {'s', 'd', 't', 'a'}, pdta = {'p', 'd', 't', 'a'};
    appendChunk(info, "ifil", {2, 0, 1, 0});
    Bytes smpl;
    // 301 bytes, an odd count, so the smpl chunk is followed by a pad byte.
    for (int i = 0; i < 301; ++i)
        smpl.push_back(std::uint8_t(i * 7));
    appendChunk(sdta, "smpl", smpl);
    // The nine tables in this order inside the pdta list; Reader finds them by tag.
    const std::pair<const char*, const Bytes*> tables[] = {
        {"phdr", &phdr}, {"pbag", &pbag}, {"pmod", &pmod}, {"pgen", &pgen}, {"inst", &inst},
        {"ibag", &ibag}, {"imod", &imod}, {"igen", &igen}, {"shdr", &shdr}};
    for (auto [tag, body] : tables)
        appendChunk(pdta, tag, *body);
    Bytes body = {'s', 'f', 'b', 'k'};
    appendChunk(body, "LIST", info);
    appendChunk(body, "LIST", sdta);
    appendChunk(body, "LIST", pdta);
    // The RIFF size counts the sfbk form type and the three LIST chunks, not the 8 bytes of the
    // RIFF tag and size.
    Bytes file = {'R', 'I', 'F', 'F'};
    appendLittleEndian(file, std::uint32_t(body.size()), 4);
    append(file, body);
    return file;
}

// Key range 0x7F00 is written as 00 7F, keys 0 to 127, and comes first in the zone; each
// instrument zone has one modulator.
Zone instrumentZone(int instrument) {
    return {{{kKeyRange, 0x7F00}, {kInstrument, std::uint16_t(instrument)}}, 1};
}
// Key range 0x3C00 covers keys 0 to 60; each sample zone has two modulators.
Zone sampleZone(int sample) {
    return {{{kKeyRange, 0x3C00}, {kSampleId, std::uint16_t(sample)}}, 2};
}

// Five presets over four instruments: a piano, a vibraphone (also in bank 8), a pad sharing the
// vibraphone's instrument, and a drum kit. Instrument 0 has a global zone without a sample.
Bytes exampleFont() {
    // "vibes" opens with a zone holding only a key range and no instrument; "vibes 2" uses
    // instruments 1 and 2.
    const std::vector<Header> presets = {
        {"piano", 0, 0, {instrumentZone(0)}},
        {"drums", 0, 128, {instrumentZone(3)}},
        {"vibes", 11, 0, {{{{kKeyRange, 0x7F00}}, 1}, instrumentZone(2)}},
        {"vibes 2", 11, 8, {instrumentZone(1), instrumentZone(2)}},
        {"pad", 89, 0, {instrumentZone(1)}},
    };
    // Sample 2 is played by instrument 1 and by instrument 2.
    const std::vector<Header> instruments = {
        {"piano", 0, 0, {{{{kKeyRange, 0x7F00}}, 3}, sampleZone(0), sampleZone(1)}},
        {"pad", 0, 0, {sampleZone(2)}},
        {"vibes", 0, 0, {sampleZone(3), sampleZone(4), sampleZone(2)}},
        {"kit", 0, 0, {sampleZone(5)}},
    };
    return soundFont(presets, instruments, 6);
}

// Captures file by reference, so the bytes must outlive the reader; offset is checked before size
// - offset is taken, so the subtraction cannot wrap, and a read reaching past the end returns
// false with nothing copied.
ReadAt readerOf(const Bytes& file) {
    return [&file](std::uint64_t offset, std::span<std::uint8_t> bytes) {
        if (offset > file.size() || bytes.size() > file.size() - offset) return false;
        std::memcpy(bytes.data(), file.data() + offset, bytes.size());
        return true;
    };
}

// The subset yields its bytes through a reader over the font it was made from; a failed read is
// recorded as a failure and leaves the buffer zeroed.
Bytes wholeFile(const FontSubset& subset, const Bytes& font) {
    Bytes file(subset.size());
    EXPECT_TRUE(subset.read(readerOf(font), 0, file));
    return file;
}

// What a font's presets play, followed the way a synthesiser does: preset (bank, program) to its
// zones, each zone's instrument to that instrument's zones, to their samples' headers and the
// key ranges and modulators of both levels on the way.
struct Reader {
    // Held by reference, so the bytes read must outlive the Reader.
    const Bytes& file;
    // Tag to (offset of the table's body, its size in bytes).
    std::map<std::string, std::pair<std::size_t, std::size_t>> tables;
    // Offset of the LIST chunk whose form type is pdta, 0 while none is found.
    std::size_t presetList = 0;

    explicit Reader(const Bytes& f) : file(f) {
        // Starts past the RIFF tag, size and sfbk form type; each top-level chunk is read as tag,
        // size and form type, and the tables inside pdta are stepped by 8 + size with no padding,
        // every record size here being even.
        std::size_t at = 12;
        while (at + 12 <= file.size()) {
            const std::size_t size = u32(at + 4);
            if (std::memcmp(&file[at + 8], "pdta", 4) == 0) presetList = at;
            if (std::memcmp(&file[at + 8], "pdta", 4) == 0)
                for (std::size_t t = at + 12; t < at + 8 + size; t += 8 + u32(t + 4))
                    tables[std::string(&file[t], &file[t] + 4)] = {t + 8, u32(t + 4)};
            // Steps over the chunk and, for an odd size, its pad byte.
            at += 8 + size + size % 2;
        }
    }
    // Little-endian; u32 joins two of them, low half first.
    std::size_t u16(std::size_t at) const { return file[at] | file[at + 1] << 8; }
    std::size_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
    // Offset of record i in a table of records of the given size; tables.at throws for a table the
    // file lacks.
    std::size_t record(const char* table, std::size_t size, std::size_t i) const {
        return tables.at(table).first + i * size;
    }
    // Records in the table, the terminal one included.
    std::size_t count(const char* table, std::size_t size) const {
        return tables.at(table).second / size;
    }
    std::string bytes(const char* table, std::size_t size, std::size_t i) const {
        const std::size_t at = record(table, size, i);
        return std::string(&file[at], &file[at] + size);
    }

    // Every zone's generators and modulators as bytes, instruments replaced by what they hold.
    std::string zones(const char* hdr, std::size_t hdrSize, std::size_t bagField, const char* bag,
                      const char* mod, const char* gen, std::size_t header) const {
        std::string out;
        // A header's zones run from its own bag index to the next header's, so the terminal record
        // is what closes the last header.
        const std::size_t first = u16(record(hdr, hdrSize, header) + bagField);
        const std::size_t end = u16(record(hdr, hdrSize, header + 1) + bagField);
        for (std::size_t b = first; b < end; ++b) {
            out += "[zone";
            // Generator indexes run from this zone's bag record to the next one's; the terminal
            // bag closes the last zone.
            for (std::size_t g = u16(record(bag, 4, b)); g < u16(record(bag, 4, b + 1)); ++g) {
                const std::size_t op = u16(record(gen, 4, g)), amount = u16(record(gen, 4, g) + 2);
                // Instrument and sample generators are replaced by what they point at, so a subset
                // that renumbers instruments and samples still compares equal; other generators
                // print as numbers, a key range 0x7F00 as 43=32512.
                if (op == kInstrument)
                    out += " instrument" + zones("inst", 22, 20, "ibag", "imod", "igen", amount);
                else if (op == kSampleId)
                    out += " sample:" + bytes("shdr", 46, amount);
                else
                    out += " " + std::to_string(op) + "=" + std::to_string(amount);
            }
            // Modulator indexes come from the second field of the same two bag records.
            for (std::size_t m = u16(record(bag, 4, b) + 2); m < u16(record(bag, 4, b + 1) + 2);
                 ++m)
                out += " mod:" + bytes(mod, 10, m);
            out += "]";
        }
        return out;
    }
    // Keyed by (bank, program), read from offsets 22 and 20, each mapped to the preset's name
    // field and its zones; the terminal EOP record is left out.
    std::map<std::pair<int, int>, std::string> presets() const {
        std::map<std::pair<int, int>, std::string> all;
        for (std::size_t p = 0; p + 1 < count("phdr", 38); ++p) {
            const std::size_t at = record("phdr", 38, p);
            all[{int(u16(at + 22)), int(u16(at + 20))}] =
                bytes("phdr", 38, p).substr(0, 20) +
                zones("phdr", 38, 24, "pbag", "pmod", "pgen", p);
        }
        return all;
    }
};

// Builds the instruments directly, with no tune read.
TuneInstruments instrumentsFor(std::set<int> programs, bool drums) {
    TuneInstruments instruments;
    for (int p : programs)
        instruments.programs.set(std::size_t(p));
    instruments.drums = drums;
    return instruments;
}

// kept lists every bank of each program asked for, so program 11 keeps bank 0 and bank 8, and the
// bank-128 kit only when drums can sound. With {0, 89} and drums, piano, pad and drums use
// instruments 0, 1 and 3, hence 3.
TEST(FontSubset, KeepsExactlyThePresetsATuneCanSelectEachPlayingWhatItPlayedInTheFont) {
    const Bytes font = exampleFont();
    const auto inFont = Reader(font).presets();
    ASSERT_EQ(inFont.size(), 5u);
    const struct {
        std::set<int> programs;
        bool drums;
        std::set<std::pair<int, int>> kept; // (bank, program)
        std::size_t instruments;
    } cases[] = {
        {{0}, false, {{0, 0}}, 1},
        {{0, 11}, false, {{0, 0}, {0, 11}, {8, 11}}, 3},
        {{0, 89}, true, {{0, 0}, {0, 89}, {128, 0}}, 3},
        {{11, 89}, false, {{0, 11}, {8, 11}, {0, 89}}, 2},
        {{0, 11, 89}, true, {{0, 0}, {128, 0}, {0, 11}, {8, 11}, {0, 89}}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "programs " << testing::PrintToString(c.programs)
                                        << (c.drums ? " and drums" : ""));
        const std::optional<FontSubset> subset =
            fontSubset(readerOf(font), font.size(), instrumentsFor(c.programs, c.drums));
        ASSERT_TRUE(subset);
        const Bytes file = wholeFile(*subset, font);
        const Reader reader(file);
        std::map<std::pair<int, int>, std::string> expected;
        for (const auto& key : c.kept)
            expected[key] = inFont.at(key);
        EXPECT_EQ(reader.presets(), expected);
        // The count includes the terminal EOI record, hence one more.
        EXPECT_EQ(reader.count("inst", 22), c.instruments + 1);
        // The RIFF size is the file's; everything before the preset data is the font's own.
        EXPECT_EQ(reader.u32(4) + 8, file.size());
        // The preset data starts at the same offset, so only the pdta list and the RIFF size in
        // bytes 4 to 7 may differ from the font.
        ASSERT_EQ(reader.presetList, Reader(font).presetList);
        EXPECT_TRUE(std::equal(file.begin() + 8, file.begin() + std::ptrdiff_t(reader.presetList),
                               font.begin() + 8));
        // The subset of a subset for the same tune is the same file.
        const std::optional<FontSubset> again =
            fontSubset(readerOf(file), file.size(), instrumentsFor(c.programs, c.drums));
        ASSERT_TRUE(again);
        EXPECT_EQ(wholeFile(*again, file), file);
    }
}

TEST(FontSubset, ReadsAlikeInPiecesOfAnySizeAndNotPastItsEnd) {
    const Bytes font = exampleFont();
    const std::optional<FontSubset> subset =
        fontSubset(readerOf(font), font.size(), instrumentsFor({0, 89}, false));
    ASSERT_TRUE(subset);
    const Bytes whole = wholeFile(*subset, font);
    // The last piece of each pass is shorter when the size does not divide the file.
    for (std::size_t piece : {1u, 3u, 7u, 64u}) {
        Bytes read;
        for (std::size_t at = 0; at < whole.size(); at += piece) {
            Bytes part(std::min(piece, whole.size() - at));
            ASSERT_TRUE(subset->read(readerOf(font), at, part)) << "at " << at;
            append(read, part);
        }
        EXPECT_EQ(read, whole) << "in pieces of " << piece;
    }
    // Two bytes from the last byte reach one past the end, which must be refused.
    Bytes beyond(2);
    EXPECT_FALSE(subset->read(readerOf(font), whole.size() - 1, beyond));
}

TEST(FontSubset, AFontThatDoesNotHoldTogetherOrKeepsNothingGivesNoSubset) {
    const Bytes font = exampleFont();
    const std::size_t pdta = Reader(font).presetList;
    // A copy of the font with one byte replaced.
    auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes copy = font;
        copy[at] = value;
        return copy;
    };
    const Reader reader(font);
    const std::size_t pgen = reader.tables.at("pgen").first;
    const std::size_t pbag = reader.tables.at("pbag").first;
    const std::size_t phdr = reader.tables.at("phdr").first;
    // 'X' at 0 spoils the RIFF tag and at 8 the sfbk form; the pbag tag becomes xbag. pgen + 6 is
    // the amount of piano's instrument generator, set to 9 where the font has 4 instruments; pbag
    // + 4 is the second zone's first generator index, which also ends piano's zone, set to 200
    // past the 14 generator records; phdr + 24 is piano's bag index, set to 4 past the next
    // preset's 1. Those cases ask only for program 0, so the spoiled piano preset is among those
    // kept.
    const struct {
        const char* what;
        Bytes file;
        TuneInstruments instruments;
    } cases[] = {
        {"not a RIFF file", changed(0, 'X'), instrumentsFor({0}, true)},
        {"a RIFF file of another kind", changed(8, 'X'), instrumentsFor({0}, true)},
        {"no preset data", Bytes(font.begin(), font.begin() + std::ptrdiff_t(pdta)),
         instrumentsFor({0}, true)},
        {"preset data cut short", Bytes(font.begin(), font.end() - 50), instrumentsFor({0}, true)},
        {"a table out of order", changed(reader.tables.at("pbag").first - 8, 'x'),
         instrumentsFor({0}, true)},
        {"a preset naming an instrument the font lacks", changed(pgen + 2 + 4, 9),
         instrumentsFor({0}, false)},
        {"a zone whose generators run past the table", changed(pbag + 4, 200),
         instrumentsFor({0}, false)},
        {"a preset whose zones run backwards", changed(phdr + 24, 4), instrumentsFor({0}, false)},
        {"no preset of the tune's programs", font, instrumentsFor({5}, false)},
    };
    // Each case must give no subset.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(fontSubset(readerOf(c.file), c.file.size(), c.instruments));
    }
}

TEST(FontSubset, ANameCarriesTheFontAndTheInstrumentsAndOnlySuchNamesAreRead) {
    using platform::soundfont::readSubsetFileName;
    using platform::soundfont::subsetFileName;
    for (const TuneInstruments& instruments :
         {instrumentsFor({0}, false), instrumentsFor({0, 1, 11, 89, 127}, true)}) {
        // The path holds a '#', which the name must carry and give back unchanged.
        const std::string name = subsetFileName("/fonts/a#b.sf2", instruments);
        std::string path;
        TuneInstruments read;
        ASSERT_TRUE(readSubsetFileName(name, path, read)) << name;
        EXPECT_EQ(path, "/fonts/a#b.sf2");
        EXPECT_EQ(read.programs, instruments.programs);
        EXPECT_EQ(read.drums, instruments.drums);
    }
    const std::string good = subsetFileName("/f.sf2", instrumentsFor({0}, false));
    // A plain font path, and the good name cut by one character, lengthened by one, or with its
    // last one or two characters replaced; each must be refused.
    for (const std::string& other :
         {std::string("/usr/share/sounds/sf2/default-GM.sf2"), good.substr(0, good.size() - 1),
          good + "0", good.substr(0, good.size() - 1) + "2",
          good.substr(0, good.size() - 2) + "g0"}) {
        // A refused name must leave the path as it was.
        std::string path = "unchanged";
        TuneInstruments read;
        EXPECT_FALSE(readSubsetFileName(other, path, read)) << other;
        EXPECT_EQ(path, "unchanged");
    }
}

} // namespace
