// Real sound out of the SDL backend: the mixer writes what it plays to a file (SDL's disk audio
// driver), and the click and a MIDI music must really be heard there; an output that is lost, or
// none at all, leaves the game playing on in silence.
#include "sound/click.h"
#include "sound/music.h"

#include "platform/audio.h"
#include "platform/platform.h"
#include "tests/support/full_disk.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The sample title's click, which the game reads from the title's folder.
void loadSampleClick() {
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(kSample);
    loadClickSound();
    std::filesystem::current_path(previous);
}

// A window that hears the music's end, for the test's life.
struct MusicListener {
    platform::Window* window = nullptr;
    MusicListener() {
        platform::registerClass({"SoundOutputClient", clientProc, nullptr, std::nullopt});
        window = platform::createWindow("SoundOutputClient", "", platform::kStylePopup,
                                        {0, 0, 32, 32}, nullptr, 0, nullptr);
        notifications.clear();
    }
    ~MusicListener() { platform::destroyWindow(window); }
    MusicListener(const MusicListener&) = delete;
    MusicListener& operator=(const MusicListener&) = delete;

    // Delivers messages until a notification came or ms of real time have passed.
    void waitForNotification(std::uint32_t ms) {
        const std::uint32_t deadline = platform::clockMs() + ms;
        while (notifications.empty() && std::int32_t(platform::clockMs() - deadline) < 0) {
            platform::Message message;
            while (platform::peekMessage(message, true))
                platform::dispatchMessage(message);
            platform::sleepMs(5);
        }
    }
};

// A WAV file of a tone: 16-bit mono at 32 kHz.
void writeTone(const std::filesystem::path& path, double seconds) {
    const std::uint32_t rate = 32000, samples = std::uint32_t(seconds * rate);
    std::ofstream out(path, std::ios::binary);
    const auto put = [&out](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.put(char(value >> (8 * i) & 0xFF));
    };
    out << "RIFF";
    put(36 + samples * 2, 4);
    out << "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
    out << "data";
    put(samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i)
        put(std::uint16_t(std::int16_t(8000 * std::sin(i * 2 * M_PI * 440 / rate))), 2);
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
    loadSampleClick();
    ASSERT_TRUE(clickSoundLoaded());
    playClickSound();
    platform::sleepMs(300);
    EXPECT_GT(audibleSamples(), 500);
}

TEST_F(SoundOutput, MidiMusicIsHeardAndReportsItsEnd) {
    {
        MusicListener listener;
        ASSERT_NE(listener.window, nullptr);
        playMusic(listener.window, (kSample + "music.mid").c_str(), false);
        listener.waitForNotification(30000);
        EXPECT_EQ(notifications, std::vector<platform::WParam>{platform::kMusicNotifySuccessful});
    }
    EXPECT_GT(audibleSamples(), 10000);
}

// The disk driver takes its output for lost when a write to its file fails (SDL reports the
// device removed); the file size limit makes that happen part way through the tune. The mixer
// then plays on into nothing at the tune's own pace, so the end still comes, and a click after
// it neither blocks nor brings the output back.
TEST_F(SoundOutput, AnOutputLostMidPlayGoesOnSilentlyAndTheMusicStillEnds) {
    constexpr rlim_t kHeard = 64 * 1024; // a third of the tune
    const std::filesystem::path tune = output.parent_path() / "lost_output_tone.wav";
    writeTone(tune, 1.5);
    {
        const FullDisk full(kHeard);
        MusicListener listener;
        ASSERT_NE(listener.window, nullptr);
        playMusic(listener.window, tune.c_str(), false);
        listener.waitForNotification(20000);
        EXPECT_EQ(notifications, std::vector<platform::WParam>{platform::kMusicNotifySuccessful});
        loadSampleClick();
        playClickSound();
        platform::sleepMs(300);
    }
    EXPECT_EQ(std::filesystem::file_size(output), kHeard);
    std::filesystem::remove(tune);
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

// No output at all: every sound is silence, and a music opens and plays and never ends (a
// tune that would have ended long before), so a title whose music loops cannot spin on it.
TEST(NoAudioOutput, TheGamePlaysOnSilentlyAndTheMusicNeverEnds) {
    const std::filesystem::path tune = std::filesystem::path(testing::TempDir()) / "short_tone.wav";
    writeTone(tune, 0.2);
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_TRUE(platform::initialise());
    {
        MusicListener listener;
        ASSERT_NE(listener.window, nullptr);
        loadSampleClick();
        ASSERT_TRUE(clickSoundLoaded());
        playClickSound();
        playMusic(listener.window, tune.c_str(), true);
        listener.waitForNotification(1500);
        EXPECT_TRUE(notifications.empty());
        playClickSound();
        stopMusic();
    }
    platform::shutdown();
    std::filesystem::remove(tune);
}

} // namespace
