// Music and the click on the headless backend: looping and closing music, which notifications
// count, media errors, and the click cutting off the one before.
#include "sound/click.h"
#include "sound/music.h"

#include "platform/audio.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace headless = platform::headless;
using Kind = headless::AudioCall::Kind;
using platform::LParam;
using platform::WParam;

namespace {

const std::string kSample = std::string(PUZZLE_SOURCE_DIR) + "/titles/sample/";
const std::string kBackground = kSample + "music.mid";
const std::string kClosing = kSample + "final.mid";

// One multimedia notification as the window received it. The defaulted == lets a test compare
// whole vectors of them.
struct Notification {
    WParam flags;
    LParam device;
    friend bool operator==(const Notification&, const Notification&) = default;
};
// Global because clientProc is a free function. SetUp clears it before each test.
std::vector<Notification> notifications;

// Answers the end of play as the game's client window does.
platform::LResult clientProc(platform::Window* window, std::uint32_t message, WParam wParam,
                             LParam lParam) {
    // Any message other than the multimedia notification gets the platform's default handling.
    if (message != platform::kMsgMultimediaNotify)
        return platform::defWindowProc(window, message, wParam, lParam);
    notifications.push_back({wParam, lParam});
    // The notification is recorded first and only then handed to the music code, so a test sees
    // every notification even when onMusicNotify ignores it.
    onMusicNotify(wParam, lParam);
    return 0;
}

// Returns the kinds of the headless audio calls from index start onward. Tests take start before
// acting, so calls made by earlier tests in the shared log are skipped.
std::vector<Kind> kindsSince(std::size_t start) {
    std::vector<Kind> kinds;
    const auto& calls = headless::audioCalls();
    for (std::size_t i = start; i < calls.size(); ++i)
        kinds.push_back(calls[i].kind);
    return kinds;
}

class Music : public testing::Test {
  protected:
    void SetUp() override {
        platform::registerClass({"SoundClient", clientProc, nullptr, std::nullopt});
        window = platform::createWindow("SoundClient", "", platform::kStylePopup, {0, 0, 64, 64},
                                        nullptr, 0, nullptr);
        ASSERT_NE(window, nullptr);
        notifications.clear();
        // Both logs keep growing across tests. Their current sizes become the baselines that
        // kindsSince and newBoxTexts count from.
        start = headless::audioCalls().size();
        boxes = headless::messageBoxes().size();
    }
    void TearDown() override {
        // Music is stopped while the window still exists, so no open music carries over to the
        // next test.
        stopMusic();
        platform::destroyWindow(window);
    }
    void deliverMessages() {
        platform::Message message;
        // Passing true removes each message as it is peeked, so the loop ends once the queue is
        // empty.
        while (platform::peekMessage(message, true))
            platform::dispatchMessage(message);
    }
    // Lets the music playing reach its end and the window hear of it.
    void endOfFile() {
        // finishMusic returns false when no music is open, so this assertion fails if a test
        // expects an end that cannot come.
        ASSERT_TRUE(headless::finishMusic());
        deliverMessages();
    }
    // The texts whole: a box breaks a long line after a space or a '/'.
    std::vector<std::string> newBoxTexts() {
        std::vector<std::string> texts;
        for (std::size_t i = boxes; i < headless::messageBoxes().size(); ++i)
            texts.push_back(headless::messageBoxes()[i].text);
        for (std::string& text : texts)
            std::erase(text, '\n');
        return texts;
    }

    platform::Window* window = nullptr;
    std::size_t start = 0, boxes = 0;
};

// A looping tune is loaded once and then started again at every end. Three ends give one LoadMusic
// and four StartMusic calls, with one successful notification per end.
TEST_F(Music, LoopingMusicStartsAgainAfterEveryEnd) {
    playMusic(window, kBackground.c_str(), true);
    EXPECT_EQ(kindsSince(start), (std::vector{Kind::LoadMusic, Kind::StartMusic}));
    EXPECT_EQ(headless::audioCalls()[start].path, kBackground);
    for (int round = 0; round < 3; ++round)
        endOfFile();
    EXPECT_EQ(kindsSince(start), (std::vector{Kind::LoadMusic, Kind::StartMusic, Kind::StartMusic,
                                              Kind::StartMusic, Kind::StartMusic}));
    ASSERT_EQ(notifications.size(), 3u);
    for (const Notification& n : notifications)
        EXPECT_EQ(n.flags, platform::kMusicNotifySuccessful);
    EXPECT_TRUE(headless::finishMusic()) << "the music must still be playing";
}

// A tune played once is unloaded at its end. After that nothing is left for finishMusic to end.
TEST_F(Music, MusicPlayedOnceClosesAtItsEnd) {
    playMusic(window, kClosing.c_str(), false);
    endOfFile();
    EXPECT_EQ(kindsSince(start),
              (std::vector{Kind::LoadMusic, Kind::StartMusic, Kind::UnloadMusic}));
    EXPECT_FALSE(headless::finishMusic());
}

TEST_F(Music, NotificationsThatAreNotSuccessesOrComeWithoutADeviceAreIgnored) {
    // A notification that arrives when nothing is open makes no audio call at all.
    onMusicNotify(platform::kMusicNotifySuccessful, 1); // nothing open yet
    EXPECT_TRUE(kindsSince(start).empty());

    playMusic(window, kBackground.c_str(), false);
    const std::size_t afterStart = headless::audioCalls().size();
    // Only kMusicNotifySuccessful acts. Zero, superseded, aborted and the other value given here
    // must each leave the music alone.
    for (WParam flags :
         std::vector<WParam>{0, platform::kMusicNotifySuperseded, platform::kMusicNotifyAborted, 8})
        onMusicNotify(flags, 1);
    EXPECT_TRUE(kindsSince(afterStart).empty());
    EXPECT_TRUE(headless::finishMusic()) << "an ignored notification must not stop the music";
}

// Starting new music halts and unloads the old device before loading the new one. The old device's
// aborted notification, delivered afterwards, must make no call.
TEST_F(Music, NewMusicClosesTheOldDeviceWhoseAbortedEndChangesNothing) {
    playMusic(window, kBackground.c_str(), true);
    playMusic(window, kClosing.c_str(), false);
    EXPECT_EQ(kindsSince(start),
              (std::vector{Kind::LoadMusic, Kind::StartMusic, Kind::HaltMusic, Kind::UnloadMusic,
                           Kind::LoadMusic, Kind::StartMusic}));
    EXPECT_EQ(headless::audioCalls().back().kind, Kind::StartMusic);

    const std::size_t beforeStale = headless::audioCalls().size();
    deliverMessages();
    ASSERT_EQ(notifications.size(), 1u);
    EXPECT_EQ(notifications[0].flags, platform::kMusicNotifyAborted);
    EXPECT_TRUE(kindsSince(beforeStale).empty());

    // The closing music, played once, still closes at its own end and does not loop.
    endOfFile();
    EXPECT_EQ(kindsSince(beforeStale), (std::vector{Kind::UnloadMusic}));
    // The aborted notification came from the old device and the final one from the new, so their
    // device values differ.
    EXPECT_NE(notifications.back().device, notifications.front().device);
}

TEST_F(Music, AFileThatCannotBeOpenedShowsOneErrorAndLeavesSilence) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "sound_bad";
    std::filesystem::create_directories(folder);
    const std::string garbage = (folder / "garbage.mid").string();
    std::ofstream(garbage) << "this is no music";
    const std::string missing = (folder / "missing.mid").string();
    // A FIFO would block the open for ever (the alarm ends the test then); a folder is no music.
    const std::string fifo = (folder / "fifo.mid").string();
    const std::string subfolder = (folder / "folder.mid").string();
    // mkfifo fails on an existing path, and TempDir is reused across runs, so any leftover FIFO is
    // removed first.
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(subfolder);

    const struct {
        std::string path, box;
    } cases[] = {
        {missing,
         "mci_error: MCI_OPEN open - cannot open " + missing + ": No such file or directory"},
        {garbage, "mci_error: MCI_OPEN open - " + garbage + " is not a MIDI file"},
        {fifo, "mci_error: MCI_OPEN open - cannot open " + fifo + ": it is not a regular file"},
        {subfolder, "mci_error: MCI_OPEN open - cannot open " + subfolder + ": it is a folder"},
    };
    ::alarm(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The baselines are reset for each case, so every case counts only its own calls and
        // boxes.
        start = headless::audioCalls().size();
        boxes = headless::messageBoxes().size();
        playMusic(window, c.path.c_str(), true);
        // Exactly one box per failure, carrying that case's open error.
        EXPECT_EQ(newBoxTexts(), std::vector{c.box});
        // Each of these failures happens before anything is loaded, so the backend sees no audio
        // call at all.
        EXPECT_TRUE(kindsSince(start).empty());
        EXPECT_FALSE(headless::finishMusic());
        // With nothing open, the end of the game closes nothing.
        stopMusic();
        EXPECT_TRUE(kindsSince(start).empty());
    }
    ::alarm(0);
}

TEST_F(Music, MusicThatCannotStartShowsThePlayErrorAndClosesItsDevice) {
    // Makes the next StartMusic fail with this text. The device that was already loaded must then
    // be unloaded.
    headless::failNextMusicStart("the output is busy");
    playMusic(window, kBackground.c_str(), true);
    EXPECT_EQ(newBoxTexts(), std::vector<std::string>{"mci_error: MCI_PLAY - the output is busy"});
    EXPECT_EQ(kindsSince(start),
              (std::vector{Kind::LoadMusic, Kind::StartMusic, Kind::UnloadMusic}));
    // A later music plays normally.
    playMusic(window, kClosing.c_str(), false);
    // The earlier failure leaves nothing behind, so the next tune opens and plays.
    EXPECT_TRUE(headless::finishMusic());
}

// Runs a test in a folder of its own, as the game runs in its title's folder.
class Click : public testing::Test {
  protected:
    // Each test gets a folder of its own named after it. remove_all clears what an earlier run
    // left, and the folder becomes the working directory because the click is read as BLEEP3.wav
    // from there.
    void SetUp() override {
        previous = std::filesystem::current_path();
        folder = std::filesystem::path(testing::TempDir()) /
                 testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
        start = headless::audioCalls().size();
    }
    // Restores the previous working directory so later tests are not run inside this test's
    // folder.
    void TearDown() override { std::filesystem::current_path(previous); }

    std::filesystem::path previous, folder;
    std::size_t start = 0;
};

TEST_F(Click, ASecondClickCutsOffTheFirstAndPlaysTheFileAsStored) {
    std::filesystem::copy_file(kSample + "BLEEP3.wav", folder / "BLEEP3.wav");
    std::ifstream file(kSample + "BLEEP3.wav", std::ios::binary);
    // The file's exact bytes, which every PlaySound call must carry unchanged.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};

    loadClickSound();
    ASSERT_TRUE(clickSoundLoaded());
    std::filesystem::remove(folder / "BLEEP3.wav"); // the sound is kept in memory
    playClickSound();
    playClickSound();
    // Each play first stops whatever click is still sounding, which is how a second click cuts off
    // the first.
    EXPECT_EQ(kindsSince(start),
              (std::vector{Kind::StopSound, Kind::PlaySound, Kind::StopSound, Kind::PlaySound}));
    // The entry at start + 1 is the first PlaySound, because a StopSound comes before it.
    EXPECT_EQ(headless::audioCalls()[start + 1].sound, bytes);
    EXPECT_EQ(headless::audioCalls()[start + 3].sound, bytes);
}

TEST_F(Click, WithoutTheFileTheClickIsSilent) {
    loadClickSound();
    EXPECT_FALSE(clickSoundLoaded());
    playClickSound();
    // With no sound loaded, playing makes no call at all, not even StopSound.
    EXPECT_TRUE(kindsSince(start).empty());
}

// Only a regular file is read: a FIFO would block the read for ever (the alarm ends the test).
TEST_F(Click, AClickThatIsNoRegularFileIsSilent) {
    ASSERT_EQ(::mkfifo("BLEEP3.wav", 0600), 0);
    ::alarm(30);
    loadClickSound();
    ::alarm(0);
    EXPECT_FALSE(clickSoundLoaded());
}

TEST_F(Click, LoadingAgainForgetsAClickThatIsGone) {
    // Four bytes are enough for loadClickSound to count the click as loaded, so this test relies
    // only on the file existing.
    std::ofstream("BLEEP3.wav") << "RIFF";
    loadClickSound();
    ASSERT_TRUE(clickSoundLoaded());
    std::filesystem::remove("BLEEP3.wav");
    // A second load that finds no file drops the click kept from the first load.
    loadClickSound();
    EXPECT_FALSE(clickSoundLoaded());
}

} // namespace
