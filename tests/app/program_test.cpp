// The real game executable run without a display: what it prints and its exit status for
// --help, --version, bad command lines, pictures it cannot play and the title check.
#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// environ is passed to posix_spawn, so the child sees the changes made here: the unset display
// variables and the fixture's XDG_CACHE_HOME.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The trailing slash lets a title name be appended directly.
const std::string kTitles = PUZZLE_SOURCE_DIR "/tests/titles/";

// status stays -1 when the game could not be started. Death by a signal is reported as 128 plus
// the signal number, so it never matches an exit status a test expects.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string.
std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the game with the arguments, with no display to open, its output kept in files.
Outcome runGame(const std::vector<std::string>& arguments, const fs::path& scratch) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    // posix_spawn takes non-const char pointers, so the const_cast is needed. The argument strings
    // outlive the spawn because the vector only points into them.
    std::vector<char*> argv{const_cast<char*>(PUZZLE_GAME_BINARY)};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument list must end with a null pointer.
    argv.push_back(nullptr);
    const fs::path out = scratch / "stdout", err = scratch / "stderr";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Descriptors 1 and 2 of the child are opened on files that are truncated at each run. Each
    // Outcome therefore holds only that run's output.
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Outcome outcome;
    // The child's exit is waited for before the files are read, so its output is complete.
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&files);
    outcome.out = fileText(out);
    outcome.err = fileText(err);
    return outcome;
}

class Program : public testing::Test {
  protected:
    // The cache points into the scratch folder, so a run that makes a photo title never writes
    // into the user's cache.
    void SetUp() override { ::setenv("XDG_CACHE_HOME", (scratch_.path() / "cache").c_str(), 1); }
    Outcome run(const std::vector<std::string>& arguments) {
        return runGame(arguments, scratch_.path());
    }

    TitleFolder scratch_;
};

TEST_F(Program, AnswersAndRefusesWithoutADisplay) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out, err;
    };
    // The second case quotes the unknown option, '--windowed', inside the message.
    const std::string usage = "picture-puzzle: unknown option '--windowed' (see picture-puzzle "
                              "--help)\n";
    // Bad command lines end with status 2 and a single line on stderr, and nothing on stdout.
    // --version answers on stdout with status 0.
    const Case cases[] = {
        {{"--version"}, 0, "picture-puzzle " PUZZLE_VERSION "\n", ""},
        {{"--windowed"}, 2, "", usage},
        {{"a.png", "b.png"},
         2,
         "",
         "picture-puzzle: one title or picture at a time, not both 'a.png' and 'b.png'\n"},
        {{"missing"}, 2, "", "picture-puzzle: 'missing': no such file or folder\n"},
        {{"/dev/null"}, 2, "", "picture-puzzle: '/dev/null' is neither a folder nor a file\n"},
    };
    // The first argument labels any failure of this case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, c.err);
    }
    // Only the start of the help text is fixed, so it can grow without this test changing.
    const Outcome help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("Usage: picture-puzzle")) << help.out;
    EXPECT_EQ(help.err, "");
}

// Told before any window: with no display, an attempt to open one would say so on stderr.
TEST_F(Program, APictureTheCodecCannotLoadEndsWithItsReasonBeforeAnyWindow) {
    // TitleFolder's folder is the working directory, and the child inherits it, so the relative
    // name "notes.png" resolves to this file.
    scratch_.write("notes.png", "shopping: bread, milk\n");
    const Outcome outcome = run({"notes.png"});
    // A picture the game cannot play ends with status 1, while a bad command line ends with status
    // 2.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "picture-puzzle: notes.png: unknown picture format (not JPEG, PNG, "
                           "BMP, GIF or WebP)\n");
}

// Each fixture title holds several faults, and --check must report every one of them, one line
// each on stdout, in this order, with status 1 and nothing on stderr. A missing integer key is
// reported in the same wording the game uses when it stops.
TEST_F(Program, TheCheckListsEveryProblemOfABadTitle) {
    struct Case {
        std::string title;
        std::vector<std::string> lines;
    };
    // These are exactly 63 characters: the part of a longer image value the game keeps. The check
    // then reports the picture under that cut name.
    const std::string longName = "a_picture_whose_name_is_longer_than_the_sixty_three_characters_";
    const Case cases[] = {
        {"bad_settings",
         {"gsetup.ini: key image_h is -60, but it must be between 1 and 1000000.",
          "gsetup_read_int: key scr_cy not found",
          "gsetup.ini: key scr_blank_x is -1, but it must be between 0 and 2.",
          "gsetup.ini: key showtimecompletion is \"yes\", which is not a whole number."}},
        {"bad_grid",
         {"gsetup.ini: key scr_cx is 200, but it must be between 1 and 180.",
          "gsetup.ini: key scr_blank_y is 2, but it must be between 0 and 1."}},
        {"bad_shape",
         {"The picture \"../minimal/chelsea.png\" is not shaped like its nominal size (image_w x "
          "image_h): 1.500:1 against 1.000:1."}},
        {"bad_files",
         {"gsetup.ini: key image is longer than 63 characters: the game reads only \"" + longName +
              "\".",
          "The picture \"" + longName + "\" could not be loaded: cannot open file '" + longName +
              "': No such file or directory",
          "The closing text \"missing.txt\" cannot be read: no such file",
          "The music \"notes.mid\" cannot be played: " + kTitles +
              "bad_files/notes.mid is not a MIDI file",
          "The music \"noise.ogg\" cannot be played: Not an Ogg Vorbis audio stream"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The title folder is given as a path after --check.
        const Outcome outcome = run({"--check", kTitles + c.title});
        std::string expected;
        for (const std::string& line : c.lines)
            expected += line + "\n";
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, expected);
        EXPECT_EQ(outcome.err, "");
    }
}

// Files that are not regular files are named, never waited on: a FIFO would block the check's
// open until a writer came (the alarm ends the test then).
TEST_F(Program, TheCheckNamesTitleFilesThatAreNoRegularFiles) {
    const fs::path title = scratch_.path() / "title";
    // music.mid is made as a folder, so the music check meets something that is not a file.
    fs::create_directories(title / "music.mid");
    std::ofstream(title / "gsetup.ini")
        << "[MAIN]\nimage=pic.jpg\nimage_w=150\nimage_h=150\nscr_cx=3\nscr_cy=3\n"
           "scr_blank_x=2\nscr_blank_y=2\nshowtimecompletion=0\nbckgmusic=music.mid\n"
           "finalmusic=final.mid\n";
    // Both FIFOs have no writer. An open that waited on them would block the check indefinitely.
    ASSERT_EQ(::mkfifo((title / "pic.jpg").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((title / "final.mid").c_str(), 0600), 0);
    ::alarm(60);
    const Outcome outcome = run({"--check", title.string()});
    // pic.jpg and final.mid are refused as not regular files, and music.mid as a folder. All three
    // appear in one report.
    EXPECT_EQ(outcome.out, "The picture \"pic.jpg\" could not be loaded: cannot open file "
                           "'pic.jpg': it is not a regular file\n"
                           "The music \"music.mid\" cannot be played: cannot open " +
                               (title / "music.mid").string() +
                               ": it is a folder\n"
                               "The music \"final.mid\" cannot be played: cannot open " +
                               (title / "final.mid").string() + ": it is not a regular file\n");
    EXPECT_EQ(outcome.status, 1);

    // A settings file that cannot be read is said alone, as the game says it.
    fs::remove_all(title);
    // A folder named gsetup.ini stops the check after its single message.
    fs::create_directories(title / "gsetup.ini");
    const Outcome folder = run({"--check", title.string()});
    EXPECT_EQ(folder.out, "gsetup.ini cannot be read: it is a folder.\n");
    fs::remove_all(title);
    fs::create_directories(title);
    // The header, a ';' comment line and 1 << 20 filler bytes make the file exceed 1048576 bytes.
    std::ofstream(title / "gsetup.ini") << "[MAIN]\nimage_w=5\n;" << std::string(1 << 20, 'x');
    const Outcome large = run({"--check", title.string()});
    EXPECT_EQ(large.out, "gsetup.ini cannot be read: it is larger than 1048576 bytes.\n");
    EXPECT_EQ(large.status, 1);
    ::alarm(0);
}

TEST_F(Program, TheCheckPassesSoundTitlesAndNamesAFolderWithoutSettings) {
    // Each sound fixture title passes silently with status 0.
    for (const std::string title : {"minimal", "odd_size", "one_by_four", "three_by_three"}) {
        const Outcome outcome = run({"--check", kTitles + title});
        EXPECT_EQ(outcome.status, 0) << title;
        EXPECT_EQ(outcome.out + outcome.err, "") << title;
    }
    // --sample checks the built-in sample title instead of a folder.
    const Outcome sample = run({"--check", "--sample"});
    EXPECT_EQ(sample.status, 0);
    EXPECT_EQ(sample.out + sample.err, "");

    fs::create_directory(scratch_.path() / "empty");
    // A folder without gsetup.ini fails with status 1, and the message names the folder searched.
    const Outcome empty = run({"--check", (scratch_.path() / "empty").string()});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.out, "gsetup.ini: not found in " + (scratch_.path() / "empty").string() + "\n");
}

} // namespace
