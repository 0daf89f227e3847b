// Real sound out of the SDL backend: the mixer writes what it plays to a file (SDL's disk audio
// driver), and the click and a MIDI music must really be heard there.
#include "sound/click.h"
#include "sound/music.h"

#include "platform/audio.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kSample = std::string(PUZZLE_SOURCE_DIR) + "/titles/sample/";

std::vector<platform::WParam> notifications;

platform::LResult clientProc(platform::Window* window, std::uint32_t message,
                             platform::WParam wParam, platform::LParam lParam) {
    if (message != platform::kMsgMultimediaNotify)
        return platform::defWindowProc(window, message, wParam, lParam);
    notifications.push_back(wParam);
    onMusicNotify(wParam, lParam);
    return 0;
}

class SoundOutput : public testing::Test {
  protected:
    void SetUp() override {
        output =
            std::filesystem::path(testing::TempDir()) /
            (std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".raw");
        std::filesystem::remove(output);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(platform::initialise());
        open = true;
    }
    void TearDown() override {
        if (open) platform::shutdown();
    }

    // Closes the audio output and counts the 16-bit samples it wrote that are clearly audible.
    int audibleSamples() {
        platform::shutdown();
        open = false;
        std::ifstream file(output, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
        EXPECT_GT(bytes.size(), 0u) << "the disk audio driver wrote nothing";
        int audible = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample =
                std::int16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8);
            audible += sample > 300 || sample < -300;
        }
        return audible;
    }

    std::filesystem::path output;
    bool open = false;
};

// The device opens on the first sound asked for; music loaded and not started is silence.
TEST_F(SoundOutput, NothingAskedOpensNoDeviceAndLoadedMusicIsSilent) {
    platform::sleepMs(200);
    EXPECT_FALSE(std::filesystem::exists(output));

    platform::MusicDevice device = 0;
    std::string error;
    ASSERT_TRUE(platform::openMusic((kSample + "music.mid").c_str(), device, error)) << error;
    platform::sleepMs(200);
    EXPECT_EQ(audibleSamples(), 0);
}

TEST_F(SoundOutput, TheClickIsHeard) {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(kSample);
    loadClickSound();
    std::filesystem::current_path(previous);
    ASSERT_TRUE(clickSoundLoaded());
    playClickSound();
    platform::sleepMs(300);
    EXPECT_GT(audibleSamples(), 500);
}

TEST_F(SoundOutput, MidiMusicIsHeardAndReportsItsEnd) {
    platform::registerClass({"SoundOutputClient", clientProc, nullptr, std::nullopt});
    platform::Window* window = platform::createWindow(
        "SoundOutputClient", "", platform::kStylePopup, {0, 0, 32, 32}, nullptr, 0, nullptr);
    ASSERT_NE(window, nullptr);
    notifications.clear();
    playMusic(window, (kSample + "music.mid").c_str(), false);

    const std::uint32_t deadline = platform::clockMs() + 30000;
    while (notifications.empty() && std::int32_t(platform::clockMs() - deadline) < 0) {
        platform::Message message;
        while (platform::peekMessage(message, true))
            platform::dispatchMessage(message);
        platform::sleepMs(5);
    }
    EXPECT_EQ(notifications, std::vector<platform::WParam>{platform::kMusicNotifySuccessful});
    platform::destroyWindow(window);
    EXPECT_GT(audibleSamples(), 10000);
}

TEST_F(SoundOutput, MusicThatCannotBeOpenedSaysWhy) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "output_bad";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "noise.mid") << "not music";
    std::ofstream(folder / "noise.ogg") << "not music either";

    const struct {
        std::string path, error;
    } cases[] = {
        {(folder / "missing.mid").string(),
         "cannot open " + (folder / "missing.mid").string() + ": No such file or directory"},
        {(folder / "noise.mid").string(), (folder / "noise.mid").string() + " is not a MIDI file"},
        {(folder / "noise.ogg").string(), ""}, // the mixer's own words
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform::MusicDevice device = 0;
        std::string error;
        EXPECT_FALSE(platform::openMusic(c.path.c_str(), device, error));
        if (c.error.empty())
            EXPECT_FALSE(error.empty());
        else
            EXPECT_EQ(error, c.error);
    }
}

} // namespace
