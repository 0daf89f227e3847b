// Titles made wrong in every way a title maker (or a broken copy) can make them: each either
// ends the game with a message that names the key or the file, and exit status 1, or plays on.
// Never a crash, a hang or a false message; and the game reads only regular files.
#include "game/board.h"
#include "game/puzzle.h"

#include "tests/game/whole_game.h"
#include "tests/support/ended_run.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;

// Ends expects exit code 1 with no play by the six-second close; WarnsAndPlays expects code 0, a
// board past its pause and a last message box holding the case's fragment; Plays expects code 0,
// play, and no message box at all.
enum class Outcome { Ends, WarnsAndPlays, Plays };

struct BadTitle {
    const char* what;
    // The lambda gets the fixture itself, so a case can use its helpers and the pristine settings
    // or picture it is changing.
    std::function<void(class BadTitles&)> make;
    Outcome outcome;
    const char* message = ""; // a part of the message, for the first two outcomes
};

// Each helper acts on one name inside the current title folder, and each file-making helper first
// removes whatever already stands at that name.
class BadTitles : public WholeGame {
  public:
    // A name with ".." reaches outside the title folder; the shared-picture case uses this to
    // place a file in the folder above.
    fs::path path(const std::string& name) const { return title_.path() / name; }
    void set(const std::string& key, const std::string& value) { setSetting(key, value); }
    // remove_all comes first so a folder, FIFO or link left at the name gives way to a regular
    // file; on a link it removes the link, not its target.
    void write(const std::string& name, const std::string& bytes) {
        fs::remove_all(path(name));
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    void folder(const std::string& name) {
        fs::remove_all(path(name));
        fs::create_directory(path(name));
    }
    void fifo(const std::string& name) {
        fs::remove_all(path(name));
        // Mode 0600 gives a FIFO that only the test's user can open; a failed mkfifo fails the
        // test here and leaves the case unmade.
        ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
    }
    // The target is stored as given, so a relative one such as "real.jpg" resolves inside the
    // title folder and "gone.jpg" dangles.
    void link(const std::string& name, const fs::path& target) {
        fs::remove_all(path(name));
        fs::create_symlink(target, path(name));
    }
    // Reads the current settings whole, so the size, UTF-16, byte-order-mark and CR LF cases can
    // rewrite the title's own good settings; a missing file reads as empty.
    std::string settings() const {
        std::ifstream in(path("gsetup.ini"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Read whole for the truncated-picture case, which keeps only its first 300 bytes.
    std::string picture() const {
        std::ifstream in(path("chelsea.jpg"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // One run: the code it ended with (0 for a close after six seconds of play), whether the
    // board was scrambling by then, and the last message box.
    struct Run {
        int code = 0;
        bool playing = false;
        std::string message;
    };
    // throwOnProcessEnd turns the game's fatal end into a ProcessEnded exception, so a bad title
    // comes back here as a code instead of ending the test process.
    Run run() {
        startAfresh();
        throwOnProcessEnd();
        Run outcome;
        // At 6000 ms on the virtual clock, records whether the board had reached Scrambling and
        // asks the frame to close; a run that ended earlier leaves playing false.
        headless::at(6000, [&] {
            outcome.playing = puzzleBoard() && puzzleBoard()->phase() >= BoardPhase::Scrambling;
            headless::requestClose(frame());
        });
        try {
            // A close from the timer returns 0 through WinMain itself.
            outcome.code = WinMain(nullptr, nullptr, "", platform::kShowNormal);
        } catch (const ProcessEnded& end) {
            // releaseEndedRun frees what the unwound run still held, so the next case starts as a
            // new process would.
            outcome.code = end.code;
            releaseEndedRun();
        }
        // The box wraps its lines where a space was; the message is read as one line.
        if (!headless::messageBoxes().empty())
            for (char c : headless::messageBoxes().back().text)
                if (c != '\n') outcome.message += c;
        return outcome;
    }
};

// 2 << 20 is 2,097,152 bytes, appended to the good settings or used alone as the closing text.
const std::string kTwoMiB(2 << 20, 'x');

// Each case is made on a fresh copy of the pristine title, so only the one change it makes differs
// from a title that plays.
const BadTitle kBadTitles[] = {
    // The settings file.
    {"no settings file", [](BadTitles& t) { fs::remove(t.path("gsetup.ini")); }, Outcome::Ends,
     "image_w"},
    {"an empty settings file", [](BadTitles& t) { t.write("gsetup.ini", ""); }, Outcome::Ends,
     "image_w"},
    {"a settings file of one section line", [](BadTitles& t) { t.write("gsetup.ini", "[MAIN]\n"); },
     Outcome::Ends, "image_w"},
    {"a folder for the settings", [](BadTitles& t) { t.folder("gsetup.ini"); }, Outcome::Ends,
     "gsetup.ini"},
    {"a FIFO for the settings", [](BadTitles& t) { t.fifo("gsetup.ini"); }, Outcome::Ends,
     "gsetup.ini"},
    {"a settings file of 2 MiB",
     [](BadTitles& t) { t.write("gsetup.ini", t.settings() + kTwoMiB); }, Outcome::Ends,
     "gsetup.ini"},
    {"binary bytes for settings",
     [](BadTitles& t) { t.write("gsetup.ini", std::string("\x89PNG\r\n\x1a\n\0\0\xff\xfe", 12)); },
     Outcome::Ends, "image_w"},
    {"settings in UTF-16",
     [](BadTitles& t) {
         // FF FE followed by each byte and a zero is UTF-16 little-endian text: "a" becomes 'a',
         // '\0'. The game finds no image_w key in it and ends.
         std::string wide = "\xff\xfe";
         for (char c : t.settings())
             wide += std::string{c, '\0'};
         t.write("gsetup.ini", wide);
     },
     Outcome::Ends, "image_w"},
    {"settings with a UTF-8 byte-order mark",
     [](BadTitles& t) { t.write("gsetup.ini", "\xef\xbb\xbf" + t.settings()); }, Outcome::Plays},
    {"settings with CR LF line ends",
     [](BadTitles& t) {
         // Every "\n" becomes "\r\n"; the expected outcome is that the keys still read as they
         // did.
         std::string crlf;
         for (char c : t.settings())
             crlf += c == '\n' ? std::string("\r\n") : std::string{c};
         t.write("gsetup.ini", crlf);
     },
     Outcome::Plays},
    {"image_w 0", [](BadTitles& t) { t.set("image_w", "0"); }, Outcome::Ends, "key image_w is 0"},
    {"image_w negative", [](BadTitles& t) { t.set("image_w", "-5"); }, Outcome::Ends,
     "key image_w is -5"},
    {"image_w beyond any integer", [](BadTitles& t) { t.set("image_w", "99999999999999999999"); },
     Outcome::Ends, "key image_w is 99999999999999999999"},
    {"image_h not a number", [](BadTitles& t) { t.set("image_h", "tall"); }, Outcome::Ends,
     "image_h"},
    {"image_h past the limit", [](BadTitles& t) { t.set("image_h", "1000001"); }, Outcome::Ends,
     "image_h"},
    {"scr_cx 0", [](BadTitles& t) { t.set("scr_cx", "0"); }, Outcome::Ends, "key scr_cx is 0"},
    {"scr_cy of a thousand", [](BadTitles& t) { t.set("scr_cy", "1000"); }, Outcome::Ends,
     "scr_cy"},
    {"the blank outside the grid", [](BadTitles& t) { t.set("scr_blank_x", "5"); }, Outcome::Ends,
     "scr_blank_x"},
    {"the blank above the grid", [](BadTitles& t) { t.set("scr_blank_y", "-1"); }, Outcome::Ends,
     "scr_blank_y"},
    {"a name of 2000 characters", [](BadTitles& t) { t.set("name", std::string(2000, 'n')); },
     Outcome::Plays},
    {"an empty name", [](BadTitles& t) { t.set("name", ""); }, Outcome::Plays},
    // The picture.
    {"no picture file", [](BadTitles& t) { fs::remove(t.path("chelsea.jpg")); }, Outcome::Ends,
     "chelsea.jpg"},
    {"an empty picture", [](BadTitles& t) { t.write("chelsea.jpg", ""); }, Outcome::Ends,
     "chelsea.jpg"},
    {"a truncated picture",
     [](BadTitles& t) { t.write("chelsea.jpg", t.picture().substr(0, 300)); }, Outcome::Ends,
     "chelsea.jpg"},
    {"text for a picture", [](BadTitles& t) { t.write("chelsea.jpg", "not a picture\n"); },
     Outcome::Ends, "chelsea.jpg"},
    {"a folder for the picture", [](BadTitles& t) { t.folder("chelsea.jpg"); }, Outcome::Ends,
     "chelsea.jpg"},
    {"a FIFO for the picture", [](BadTitles& t) { t.fifo("chelsea.jpg"); }, Outcome::Ends,
     "chelsea.jpg"},
    {"the picture through a link",
     [](BadTitles& t) {
         // The picture is read through a link to a regular file in the same folder, which the game
         // accepts.
         fs::rename(t.path("chelsea.jpg"), t.path("real.jpg"));
         t.link("chelsea.jpg", "real.jpg");
     },
     Outcome::Plays},
    {"the picture a link to a device", [](BadTitles& t) { t.link("chelsea.jpg", "/dev/zero"); },
     Outcome::Ends, "chelsea.jpg"},
    {"the picture a dangling link", [](BadTitles& t) { t.link("chelsea.jpg", "gone.jpg"); },
     Outcome::Ends, "chelsea.jpg"},
    {"the picture in the folder above",
     [](BadTitles& t) {
         // A relative name leading into the folder above is accepted as long as it names a regular
         // file, unlike /etc/passwd, which the next case expects to be refused.
         fs::copy_file(t.path("chelsea.jpg"), t.path("../bad_title_shared.jpg"),
                       fs::copy_options::overwrite_existing);
         t.set("image", "../bad_title_shared.jpg");
     },
     Outcome::Plays},
    {"a system file for the picture", [](BadTitles& t) { t.set("image", "/etc/passwd"); },
     Outcome::Ends, "passwd"},
    {"an empty picture name", [](BadTitles& t) { t.set("image", ""); }, Outcome::Ends,
     "could not be loaded"},
    {"a picture name of 63 characters, missing",
     [](BadTitles& t) { t.set("image", std::string(59, 'p') + ".jpg"); }, Outcome::Ends,
     "pppp.jpg"},
    // The music.
    {"missing music", [](BadTitles& t) { t.set("bckgmusic", "none.mid"); }, Outcome::WarnsAndPlays,
     "none.mid"},
    {"a folder for the music",
     [](BadTitles& t) {
         // The settings name a folder as the tune; the game warns that it is a folder and plays on
         // without music.
         t.folder("tune.mid");
         t.set("bckgmusic", "tune.mid");
     },
     Outcome::WarnsAndPlays, "it is a folder"},
    {"a FIFO for the music",
     [](BadTitles& t) {
         t.fifo("tune.mid");
         t.set("bckgmusic", "tune.mid");
     },
     Outcome::WarnsAndPlays, "tune.mid"},
    {"text for a MIDI tune",
     [](BadTitles& t) {
         // Both this and the empty tune fail the "MThd" check, so the warning says the file is not
         // MIDI.
         t.write("tune.mid", "la la la\n");
         t.set("bckgmusic", "tune.mid");
     },
     Outcome::WarnsAndPlays, "is not a MIDI file"},
    {"an empty MIDI tune",
     [](BadTitles& t) {
         t.write("tune.mid", "");
         t.set("bckgmusic", "tune.mid");
     },
     Outcome::WarnsAndPlays, "is not a MIDI file"},
    // The closing text.
    {"no closing text", [](BadTitles& t) { fs::remove(t.path("final.txt")); }, Outcome::Plays},
    {"a folder for the closing text", [](BadTitles& t) { t.folder("final.txt"); }, Outcome::Plays},
    {"a FIFO for the closing text", [](BadTitles& t) { t.fifo("final.txt"); }, Outcome::Plays},
    {"binary bytes for the closing text",
     [](BadTitles& t) { t.write("final.txt", std::string("\0\xff\xfe\x01\x80", 5)); },
     Outcome::Plays},
    {"a closing text of 2 MiB", [](BadTitles& t) { t.write("final.txt", kTwoMiB); },
     Outcome::Plays},
    // The icon and the click.
    {"text for the icon", [](BadTitles& t) { t.write("app.ico", "not an icon"); }, Outcome::Plays},
    {"a FIFO for the icon", [](BadTitles& t) { t.fifo("app.ico"); }, Outcome::Plays},
    {"text for the click", [](BadTitles& t) { t.write("BLEEP3.wav", "not a sound"); },
     Outcome::Plays},
    {"a FIFO for the click", [](BadTitles& t) { t.fifo("BLEEP3.wav"); }, Outcome::Plays},
};

TEST_F(BadTitles, EachEndsWithAMessageNamingWhatIsWrongOrPlaysOn) {
    // The pristine copy sits beside the title folder, named after it with "-pristine", and holds
    // the good title every case starts from.
    const fs::path pristine =
        title_.path().parent_path() / (title_.path().filename().string() + "-pristine");
    // Clears a pristine copy left behind by an earlier, interrupted run before copying.
    fs::remove_all(pristine);
    fs::copy(title_.path(), pristine, fs::copy_options::recursive);
    for (const BadTitle& c : kBadTitles) {
        SCOPED_TRACE(c.what);
        // Only the folder's entries are removed, so the folder's path, which the game reads the
        // title from, stays the same across cases.
        for (const auto& entry : fs::directory_iterator(title_.path()))
            fs::remove_all(entry.path());
        fs::copy(pristine, title_.path(), fs::copy_options::recursive);
        // The case's change is made after the copy and before the run, so run() sees exactly one
        // fault.
        c.make(*this);
        const Run outcome = run();
        EXPECT_EQ(outcome.code, c.outcome == Outcome::Ends ? 1 : 0);
        // Warned-about music still lets the board reach Scrambling, so only Ends expects no play.
        EXPECT_EQ(outcome.playing, c.outcome != Outcome::Ends);
        // For Plays, any message box at all fails; for the other two, the fragment must appear in
        // the box's text joined into one line, which is printed on failure.
        if (c.outcome == Outcome::Plays)
            EXPECT_EQ(outcome.message, "");
        else
            EXPECT_NE(outcome.message.find(c.message), std::string::npos) << outcome.message;
    }
    // Removed at the end so the next run's copy starts from an empty path.
    fs::remove_all(pristine);
}

} // namespace
