// The sound font a tune's synthesiser is given: the subset made for the tune's instruments must
// sound exactly as the whole font does for that tune, while holding far fewer presets.
#include "platform/sdl/sound_font_files.h"

#include <gtest/gtest.h>

#include <fluidsynth.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kSample = std::string(PUZZLE_SOURCE_DIR) + "/titles/sample/";
// The test that needs this font skips when it is absent. The test for unreadable tunes needs no
// file here, because it only compares the path it gets back.
const std::string kFont = "/usr/share/sounds/sf2/default-GM.sf2";

// Owns a fluidsynth settings and synth pair. font is the id that sfload returns, or FLUID_FAILED
// when the synth could not be made or the subset reader could not be installed, and the tests
// assert on it before using the synth.
struct Synth {
    fluid_settings_t* settings = new_fluid_settings();
    fluid_synth_t* synth = nullptr;
    int font = FLUID_FAILED;

    explicit Synth(const std::string& fontName) {
        // Both settings must be set before new_fluid_synth. A timing source of "sample" makes the
        // player advance with rendered samples rather than the wall clock, so two renders of one
        // tune line up sample for sample.
        fluid_settings_setint(settings, "synth.dynamic-sample-loading", 1);
        fluid_settings_setstr(settings, "player.timing-source", "sample");
        synth = new_fluid_synth(settings);
        // The font is loaded only once readSoundFontsAsSubsets has succeeded on this synth, so the
        // whole font and the subset go through the same loader.
        if (synth && platform::backend::readSoundFontsAsSubsets(synth, settings))
            font = fluid_synth_sfload(synth, fontName.c_str(), 1);
    }
    ~Synth() {
        delete_fluid_synth(synth);
        delete_fluid_settings(settings);
    }

    // (bank, program) of every preset of the loaded font.
    std::set<std::pair<int, int>> presets() const {
        std::set<std::pair<int, int>> all;
        fluid_sfont_t* sfont = fluid_synth_get_sfont_by_id(synth, font);
        fluid_sfont_iteration_start(sfont);
        while (fluid_preset_t* preset = fluid_sfont_iteration_next(sfont))
            all.insert({fluid_preset_get_banknum(preset), fluid_preset_get_num(preset)});
        return all;
    }

    // The first seconds of the tune, as 16-bit stereo.
    std::vector<std::int16_t> render(const std::string& tune, int seconds) {
        fluid_player_t* player = new_fluid_player(synth);
        fluid_player_add(player, tune.c_str());
        fluid_player_play(player);
        constexpr int kBlock = 1024;
        // Whole blocks of stereo frames at the synth's default 44100 Hz. For 6 seconds that is
        // 264600 / 1024 = 258 blocks, so 258 * 1024 * 2 = 528384 samples.
        std::vector<std::int16_t> out(std::size_t(seconds * 44100 / kBlock) * kBlock * 2);
        for (std::size_t at = 0; at < out.size(); at += 2 * kBlock)
            fluid_synth_write_s16(synth, kBlock, out.data() + at, 0, 2, out.data() + at, 1, 2);
        delete_fluid_player(player);
        return out;
    }
};

TEST(SoundFontForATune, SoundsAsTheWholeFontWithOnlyThePresetsOfTheTunesPrograms) {
    if (!std::filesystem::exists(kFont)) GTEST_SKIP() << "no General MIDI sound font at " << kFont;
    const std::string tune = kSample + "music.mid";
    // A path different from the whole font's shows that a subset was actually made for this tune.
    const std::string subsetName = platform::backend::soundFontForTune(kFont, tune);
    ASSERT_NE(subsetName, kFont);

    Synth whole(kFont), subset(subsetName);
    ASSERT_NE(whole.font, FLUID_FAILED);
    ASSERT_NE(subset.font, FLUID_FAILED);
    // The sample tune plays programs 11, 32 and 89, and every channel starts on program 0.
    const std::set<int> programs = {0, 11, 32, 89};
    std::set<std::pair<int, int>> expected;
    // Presets in banks of 128 and above are left out of the expectation, so the subset must hold
    // none of them.
    for (const auto& [bank, program] : whole.presets())
        if (bank < 128 && programs.count(program)) expected.insert({bank, program});
    EXPECT_EQ(subset.presets(), expected);
    // The subset must hold fewer than a tenth of the whole font's presets.
    EXPECT_LT(subset.presets().size() * 10, whole.presets().size());

    const std::vector<std::int16_t> heard = subset.render(tune, 6);
    // The two outputs must match sample for sample, not merely sound alike.
    EXPECT_EQ(heard, whole.render(tune, 6));
    // Two silent renders would also compare equal, so this requires more than 10000 samples louder
    // than 300.
    EXPECT_GT(std::count_if(heard.begin(), heard.end(), [](int s) { return std::abs(s) > 300; }),
              10000);
}

TEST(SoundFontForATune, ATuneThatCannotBeReadThroughGetsTheWholeFont) {
    // The folder is shared across runs, so create_directories must tolerate a folder that already
    // exists.
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "font_tunes";
    std::filesystem::create_directories(folder);
    // A track that claims 64 bytes and has none.
    std::ofstream(folder / "cut.mid")
        << std::string("MThd\0\0\0\6\0\1\0\1\0\x60MTrk\0\0\0\x40", 22);
    // A header that promises more than the file holds, and a file that does not exist, both fall
    // back to the whole font.
    for (const std::string tune : {"cut.mid", "missing.mid"})
        EXPECT_EQ(platform::backend::soundFontForTune(kFont, (folder / tune).string()), kFont)
            << tune;
}

} // namespace
