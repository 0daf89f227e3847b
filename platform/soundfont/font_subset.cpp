// The SoundFont 2 layout: a RIFF "sfbk" file of three lists, "INFO", "sdta" (the samples) and
// "pdta" (the presets). "pdta" holds nine tables of fixed-size records, each ending in a
// terminal record: presets, their zones ("bags"), the zones' modulators and generators, then the
// same four for instruments, then the sample headers. A zone's generators and modulators run
// from its own start index to the next zone's; a preset's or an instrument's zones likewise.
#include "platform/soundfont/font_subset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace platform::soundfont {
namespace {

// A General MIDI font's preset data is a few hundred kilobytes; the largest fonts' a few
// megabytes. More is taken for a damaged file, which is then handed over whole.
constexpr std::uint64_t kMaxPresetData = 32u << 20;
// A preset whose bank is this or higher is kept only when the tune wants drums, whatever its
// program number.
constexpr int kDrumBank = 128;
// The generator whose two-byte amount is read as an instrument index; its links are the only ones
// between the two levels that get renumbered.
constexpr std::uint16_t kInstrumentGenerator = 41;

// Little-endian, as every number in the file is.
std::uint16_t u16(const std::uint8_t* at) {
    return std::uint16_t(at[0] | at[1] << 8);
}
std::uint32_t u32(const std::uint8_t* at) {
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 |
           std::uint32_t(at[3]) << 24;
}
// Only the low 16 bits of value are written; the zone count is checked against 0xFFFF before the
// result is used.
void putU16(std::uint8_t* at, std::uint32_t value) {
    at[0] = std::uint8_t(value);
    at[1] = std::uint8_t(value >> 8);
}
void appendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(std::uint8_t(value >> shift));
}
void appendTag(std::vector<std::uint8_t>& out, std::string_view tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}

// One table of "pdta": records of a fixed size, the last of them the terminal one.
struct Table {
    const std::uint8_t* data = nullptr;
    std::size_t recordSize = 0;
    std::size_t count = 0;
    const std::uint8_t* record(std::size_t i) const { return data + i * recordSize; }
    // Never empty: readTables refuses a table of size zero, so count is at least one.
    const std::uint8_t* terminal() const { return record(count - 1); }
};

constexpr std::array<std::string_view, 9> kTableTags = {"phdr", "pbag", "pmod", "pgen", "inst",
                                                        "ibag", "imod", "igen", "shdr"};
constexpr std::array<std::size_t, 9> kRecordSizes = {38, 4, 10, 4, 22, 4, 10, 4, 46};
enum TableIndex { kPhdr, kPbag, kPmod, kPgen, kInst, kIbag, kImod, kIgen, kShdr };

// Walks the nine tables in their fixed order, each an 8-byte tag and size followed by its records,
// and fails on a tag out of order, a size past the end, a size that is not whole records, or an
// empty table. For example a "pbag" of size 40 holds ten 4-byte records. Every record size is
// even, so no table has a pad byte. Bytes after the ninth table are ignored.
bool readTables(std::span<const std::uint8_t> pdta, std::array<Table, 9>& tables) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (pdta.size() - at < 8) return false;
        const std::uint32_t size = u32(pdta.data() + at + 4);
        if (std::memcmp(pdta.data() + at, kTableTags[i].data(), 4) != 0 ||
            size > pdta.size() - at - 8 || size % kRecordSizes[i] != 0 || size == 0)
            return false;
        tables[i] = {pdta.data() + at + 8, kRecordSizes[i], size / kRecordSizes[i]};
        at += 8 + size;
    }
    return true;
}

// The kept headers (presets or instruments) of one level with their zones, generators and
// modulators, renumbered; renumber() rewrites a generator where it points into the next level.
struct Level {
    std::vector<std::uint8_t> headers, bags, modulators, generators;
};

// Rebuilds one level from the kept headers, in the order kept gives them. Each copied header and
// zone gets its start index rewritten to the count already copied, so the output's ranges are
// contiguous whatever was dropped between them. For example, kept presets with two zones and one
// zone get zone indices 0 and 2, and the terminal header gets 3. Every kept index must have a
// following header, because a header's zones end where the next header's begin.
template <class Renumber>
bool copyLevel(const Table& headers, std::size_t bagField, const Table& bags,
               const Table& modulators, const Table& generators,
               const std::vector<std::size_t>& kept, Renumber renumber, Level& out) {
    auto appendRecord = [](std::vector<std::uint8_t>& to, const Table& table, std::size_t i) {
        to.insert(to.end(), table.record(i), table.record(i) + table.recordSize);
    };
    auto appendHeader = [&](const std::uint8_t* header) {
        out.headers.insert(out.headers.end(), header, header + headers.recordSize);
        putU16(out.headers.data() + out.headers.size() - headers.recordSize + bagField,
               std::uint32_t(out.bags.size() / 4));
    };
    auto appendBag = [&] {
        out.bags.resize(out.bags.size() + 4);
        putU16(out.bags.data() + out.bags.size() - 4, std::uint32_t(out.generators.size() / 4));
        putU16(out.bags.data() + out.bags.size() - 2,
               std::uint32_t(out.modulators.size() / modulators.recordSize));
    };
    for (std::size_t header : kept) {
        const std::size_t firstBag = u16(headers.record(header) + bagField);
        const std::size_t endBag = u16(headers.record(header + 1) + bagField);
        // Because endBag must be below the count, bag + 1 is a valid record in the loop below.
        if (firstBag > endBag || endBag >= bags.count) return false;
        appendHeader(headers.record(header));
        for (std::size_t bag = firstBag; bag < endBag; ++bag) {
            const std::size_t firstGen = u16(bags.record(bag)), endGen = u16(bags.record(bag + 1));
            const std::size_t firstMod = u16(bags.record(bag) + 2);
            const std::size_t endMod = u16(bags.record(bag + 1) + 2);
            // The same bound keeps g and m, and the following zone's record, inside their tables.
            if (firstGen > endGen || endGen >= generators.count || firstMod > endMod ||
                endMod >= modulators.count)
                return false;
            appendBag();
            for (std::size_t g = firstGen; g < endGen; ++g) {
                appendRecord(out.generators, generators, g);
                // A false from renumber abandons the whole subset.
                if (!renumber(out.generators.data() + out.generators.size() - 4)) return false;
            }
            for (std::size_t m = firstMod; m < endMod; ++m)
                appendRecord(out.modulators, modulators, m);
        }
    }
    // The terminal records close the last kept entry's ranges. The terminal generator and
    // modulator are copied as they are and are never passed to renumber.
    appendHeader(headers.terminal());
    appendBag();
    appendRecord(out.generators, generators, generators.count - 1);
    appendRecord(out.modulators, modulators, modulators.count - 1);
    return true;
}

// Reads the program and bank numbers at offsets 20 and 22 of a 38-byte preset header. For example,
// program 0 in bank 0 is kept when bit 0 of programs is set.
bool keepsPreset(const std::uint8_t* header, const TuneInstruments& instruments) {
    const int program = u16(header + 20), bank = u16(header + 22);
    if (bank >= kDrumBank) return instruments.drums;
    return program < 128 && instruments.programs.test(std::size_t(program));
}

void appendTable(std::vector<std::uint8_t>& out, std::string_view tag,
                 const std::vector<std::uint8_t>& records) {
    appendTag(out, tag);
    appendU32(out, std::uint32_t(records.size()));
    out.insert(out.end(), records.begin(), records.end());
}

// The "pdta" list of the subset, or nothing when the font's tables do not hold together.
std::optional<std::vector<std::uint8_t>> presetDataSubset(std::span<const std::uint8_t> pdta,
                                                          const TuneInstruments& instruments) {
    std::array<Table, 9> t;
    // There must be at least one real preset besides the terminal one.
    if (!readTables(pdta, t) || t[kPhdr].count < 2 || t[kInst].count < 1) return std::nullopt;
    std::vector<std::size_t> presets;
    for (std::size_t i = 0; i + 1 < t[kPhdr].count; ++i)
        if (keepsPreset(t[kPhdr].record(i), instruments)) presets.push_back(i);
    // When the tune asks for nothing the font has, there is no subset, and the caller serves the
    // whole font.
    if (presets.empty()) return std::nullopt;

    // The instruments the kept presets' zones name, numbered anew in the font's order.
    std::vector<int> newNumber(t[kInst].count - 1, -1);
    const auto noteInstrument = [&](const std::uint8_t* generator) {
        if (u16(generator) != kInstrumentGenerator) return true;
        // A link to the terminal instrument or past it fails the subset, which also makes every
        // later lookup in newNumber valid.
        if (u16(generator + 2) >= newNumber.size()) return false;
        newNumber[u16(generator + 2)] = 0;
        return true;
    };
    Level presetLevel;
    if (!copyLevel(t[kPhdr], 24, t[kPbag], t[kPmod], t[kPgen], presets, noteInstrument,
                   presetLevel))
        return std::nullopt;
    // Marked instruments are numbered in the font's order. For example, if presets name
    // instruments 5 and 2, then 2 becomes 0 and 5 becomes 1, and kept is {2, 5}.
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < newNumber.size(); ++i)
        if (newNumber[i] == 0) {
            newNumber[i] = int(kept.size());
            kept.push_back(i);
        }
    for (std::size_t g = 0; g + 4 <= presetLevel.generators.size(); g += 4) {
        std::uint8_t* generator = presetLevel.generators.data() + g;
        // The terminal generator is copied as the font has it and is never read as a link.
        if (g + 4 < presetLevel.generators.size() && u16(generator) == kInstrumentGenerator)
            putU16(generator + 2, std::uint32_t(newNumber[u16(generator + 2)]));
    }
    Level instrumentLevel;
    // Instrument generators are copied unchanged. Their sample links stay valid because the sample
    // headers are copied whole.
    if (!copyLevel(
            t[kInst], 20, t[kIbag], t[kImod], t[kIgen], kept,
            [](const std::uint8_t*) { return true; }, instrumentLevel))
        return std::nullopt;
    // Zone indices are 16 bits wide; a subset never has more than its font, but say so.
    if (presetLevel.bags.size() / 4 > 0xFFFF || instrumentLevel.bags.size() / 4 > 0xFFFF)
        return std::nullopt;

    // The size written after "LIST" covers the "pdta" tag as well. The body's length is always
    // even, so no pad byte follows.
    std::vector<std::uint8_t> body;
    appendTag(body, "pdta");
    const std::array<const std::vector<std::uint8_t>*, 8> levels = {
        &presetLevel.headers,        &presetLevel.bags,          &presetLevel.modulators,
        &presetLevel.generators,     &instrumentLevel.headers,   &instrumentLevel.bags,
        &instrumentLevel.modulators, &instrumentLevel.generators};
    for (std::size_t i = 0; i < levels.size(); ++i)
        appendTable(body, kTableTags[i], *levels[i]);
    // Copied whole, terminal included, so the sample data the file piece serves still matches its
    // headers.
    appendTable(body, kTableTags[kShdr],
                {t[kShdr].data, t[kShdr].data + t[kShdr].count * t[kShdr].recordSize});
    std::vector<std::uint8_t> list;
    appendTag(list, "LIST");
    appendU32(list, std::uint32_t(body.size()));
    list.insert(list.end(), body.begin(), body.end());
    return list;
}

constexpr std::string_view kSubsetMark = "#instruments=";
constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

// Writes 32 hex digits, each holding four programs with the lowest in bit 0, then a drums digit.
// For example, programs {0, 5} without drums give "12", then thirty '0's, then '0'.
std::string subsetFileName(const std::string& fontPath, const TuneInstruments& instruments) {
    std::string name = fontPath + std::string(kSubsetMark);
    for (std::size_t first = 0; first < 128; first += 4) {
        int digit = 0;
        for (std::size_t bit = 0; bit < 4; ++bit)
            digit |= instruments.programs.test(first + bit) << bit;
        name += kHexDigits[digit];
    }
    name += instruments.drums ? '1' : '0';
    return name;
}

bool readSubsetFileName(const std::string& name, std::string& fontPath,
                        TuneInstruments& instruments) {
    // The last mark is taken, so a font path that itself holds the mark still parses. Exactly 33
    // characters must follow it.
    const std::size_t mark = name.rfind(kSubsetMark);
    if (mark == std::string::npos || name.size() - mark - kSubsetMark.size() != 33) return false;
    TuneInstruments read;
    const char* digits = name.c_str() + mark + kSubsetMark.size();
    for (std::size_t first = 0; first < 128; first += 4) {
        const char* digit = std::strchr(kHexDigits, digits[first / 4]);
        // strchr also finds the string's terminator; that match is refused here, along with
        // uppercase digits.
        if (!digit || !*digit) return false;
        for (std::size_t bit = 0; bit < 4; ++bit)
            read.programs.set(first + bit, (digit - kHexDigits) >> bit & 1);
    }
    if (digits[32] != '0' && digits[32] != '1') return false;
    read.drums = digits[32] == '1';
    // The outputs are written only after every character has been checked.
    fontPath = name.substr(0, mark);
    instruments = read;
    return true;
}

std::uint64_t FontSubset::size() const {
    std::uint64_t total = 0;
    for (const FontPiece& piece : pieces)
        total += piece.size();
    return total;
}

// The pieces lie end to end. A piece with bytes of its own is served from memory; otherwise it is
// served from the file at its fileOffset. A read may span pieces: with pieces of 12, 100 and 50
// bytes, 10 bytes at offset 110 take 2 from the second piece and 8 from the third. A read past the
// end leaves bytes unfilled and returns false.
bool FontSubset::read(const ReadAt& font, std::uint64_t offset,
                      std::span<std::uint8_t> bytes) const {
    std::uint64_t pieceStart = 0;
    for (const FontPiece& piece : pieces) {
        const std::uint64_t pieceEnd = pieceStart + piece.size();
        if (!bytes.empty() && offset < pieceEnd) {
            const std::uint64_t within = offset - pieceStart;
            const std::size_t count =
                std::size_t(std::min<std::uint64_t>(bytes.size(), pieceEnd - offset));
            if (piece.bytes.empty()) {
                if (!font(piece.fileOffset + within, bytes.first(count))) return false;
            } else {
                std::memcpy(bytes.data(), piece.bytes.data() + within, count);
            }
            bytes = bytes.subspan(count);
            offset += count;
        }
        pieceStart = pieceEnd;
    }
    return bytes.empty();
}

// Keeps each top-level chunk as a file-backed piece at its original offset, except the "pdta"
// list, which is read into memory and rebuilt. Only the new RIFF header is written beforehand.
std::optional<FontSubset> fontSubset(const ReadAt& font, std::uint64_t fontSize,
                                     const TuneInstruments& instruments) {
    std::uint8_t header[12];
    if (fontSize < sizeof header || !font(0, header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "sfbk", 4) != 0)
        return std::nullopt;
    // The walk ends at the smaller of the file's size and the size the RIFF header claims.
    const std::uint64_t end = std::min<std::uint64_t>(fontSize, 8 + std::uint64_t(u32(header + 4)));

    FontSubset subset;
    // A placeholder for the RIFF header, which is filled in last because its size depends on every
    // list after it.
    subset.pieces.push_back({});
    bool presetDataSeen = false;
    for (std::uint64_t at = sizeof header; at < end;) {
        std::uint8_t chunk[12];
        if (end - at < sizeof chunk || !font(at, chunk)) return std::nullopt;
        const std::uint64_t size = u32(chunk + 4);
        const std::uint64_t padded = 8 + size + (size & 1);
        // Every chunk must hold at least its 4-byte list type. A chunk with an odd size is
        // followed by a pad byte, which is counted in padded.
        if (size < 4 || padded > end - at) return std::nullopt;
        const bool presetData =
            std::memcmp(chunk, "LIST", 4) == 0 && std::memcmp(chunk + 8, "pdta", 4) == 0;
        if (!presetData) {
            subset.pieces.push_back({{}, at, padded});
        } else {
            // A second "pdta", or one too large to rebuild in memory, makes the font be served
            // whole.
            if (presetDataSeen || size > kMaxPresetData) return std::nullopt;
            std::vector<std::uint8_t> pdta(std::size_t(size - 4));
            if (!font(at + 12, pdta)) return std::nullopt;
            std::optional<std::vector<std::uint8_t>> list = presetDataSubset(pdta, instruments);
            if (!list) return std::nullopt;
            // The rebuilt list may be shorter than the one it replaces. The pieces after it are
            // still read at their own file offsets, so nothing else moves.
            subset.pieces.push_back({std::move(*list), 0, 0});
            presetDataSeen = true;
        }
        at += padded;
    }
    if (!presetDataSeen) return std::nullopt;
    // Taken while the first piece is still the empty placeholder, so it counts only the lists.
    // Lists of 1000 bytes give a RIFF size of 1004 and a served file of 1012 bytes.
    const std::uint64_t listsSize = subset.size();
    std::vector<std::uint8_t>& riff = subset.pieces.front().bytes;
    appendTag(riff, "RIFF");
    appendU32(riff, std::uint32_t(listsSize + 4));
    appendTag(riff, "sfbk");
    return subset;
}

} // namespace platform::soundfont
