// A standard MIDI file is a header chunk and track chunks of timed events. Only program changes,
// notes on the drum channel and system exclusive messages matter here; every other event is
// stepped over by its length, with running status as the file format allows it.
#include "platform/soundfont/tune_instruments.h"

#include <cstring>

namespace platform::soundfont {
namespace {

constexpr int kDrumChannel = 9;

class Bytes {
  public:
    explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool atEnd() const { return position_ == bytes_.size(); }
    bool byte(std::uint8_t& value) {
        if (atEnd()) return false;
        value = bytes_[position_++];
        return true;
    }
    bool skip(std::size_t count) {
        if (count > bytes_.size() - position_) return false;
        position_ += count;
        return true;
    }
    bool bigEndian32(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!byte(b)) return false;
            value = value << 8 | b;
        }
        return true;
    }
    bool tag(char (&tag)[4]) {
        if (bytes_.size() - position_ < 4) return false;
        std::memcpy(tag, bytes_.data() + position_, 4);
        position_ += 4;
        return true;
    }
    // A variable-length quantity: at most four bytes of seven bits each.
    bool variableLength(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            std::uint8_t b;
            if (!byte(b)) return false;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    Bytes take(std::size_t count) {
        Bytes part(bytes_.subspan(position_, count));
        position_ += count;
        return part;
    }
    std::size_t left() const { return bytes_.size() - position_; }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

int dataBytesOf(std::uint8_t status) {
    const int kind = status >> 4;
    return kind == 0xC || kind == 0xD ? 1 : 2;
}

bool readChannelMessage(Bytes& track, std::uint8_t status, std::uint8_t first,
                        TuneInstruments& instruments) {
    std::uint8_t second = 0;
    if (dataBytesOf(status) == 2 && !track.byte(second)) return false;
    if (first > 0x7F || second > 0x7F) return false;
    const int kind = status >> 4;
    const int channel = status & 0x0F;
    if (kind == 0xC && channel != kDrumChannel) instruments.programs.set(first);
    if (kind == 0x9 && second > 0 && channel == kDrumChannel) instruments.drums = true;
    return true;
}

bool readTrack(Bytes track, TuneInstruments& instruments) {
    std::uint8_t runningStatus = 0;
    while (!track.atEnd()) {
        std::uint32_t delta;
        std::uint8_t lead;
        if (!track.variableLength(delta) || !track.byte(lead)) return false;
        if (lead == 0xFF) { // meta event: type, length, data
            std::uint8_t type;
            std::uint32_t length;
            if (!track.byte(type) || !track.variableLength(length) || !track.skip(length))
                return false;
            runningStatus = 0;
        } else if (lead == 0xF0 || lead == 0xF7) { // system exclusive: length, data
            std::uint32_t length;
            if (!track.variableLength(length) || !track.skip(length)) return false;
            instruments.drums = true;
            runningStatus = 0;
        } else if (lead >= 0xF1) {
            return false; // real-time and system common messages have no place in a file
        } else if (lead & 0x80) {
            runningStatus = lead;
            std::uint8_t first;
            if (!track.byte(first) || !readChannelMessage(track, lead, first, instruments))
                return false;
        } else {
            if (!runningStatus || !readChannelMessage(track, runningStatus, lead, instruments))
                return false;
        }
    }
    return true;
}

} // namespace

std::optional<TuneInstruments> tuneInstruments(std::span<const std::uint8_t> midi) {
    Bytes file(midi);
    char tag[4];
    std::uint32_t length;
    if (!file.tag(tag) || std::memcmp(tag, "MThd", 4) != 0 || !file.bigEndian32(length) ||
        length < 6 || !file.skip(length))
        return std::nullopt;
    TuneInstruments instruments;
    instruments.programs.set(0);
    bool anyTrack = false;
    // Chunks of other kinds are allowed and skipped; a truncated last chunk is not.
    while (!file.atEnd()) {
        if (!file.tag(tag) || !file.bigEndian32(length) || length > file.left())
            return std::nullopt;
        Bytes body = file.take(length);
        if (std::memcmp(tag, "MTrk", 4) != 0) continue;
        if (!readTrack(body, instruments)) return std::nullopt;
        anyTrack = true;
    }
    if (!anyTrack) return std::nullopt;
    return instruments;
}

} // namespace platform::soundfont
