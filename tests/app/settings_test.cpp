// The settings file reader and path joining.
#include "app/settings.h"

#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The buffer is prefilled with 0xff bytes so that a missing terminator would show up. c_str() then
// stops at the first NUL, which returns exactly what readSettingString wrote.
std::string readString(const char* key, int size) {
    std::string buffer(std::size_t(size), '\xff');
    readSettingString(key, buffer.data(), size);
    return buffer.c_str();
}

// The spaces around "=" are dropped. A 64-byte buffer holds 63 characters plus the terminator, so
// the 70-character value is cut to 63. A missing key gives an empty string.
TEST(Settings, StringsAreReadFromTheWorkingDirectoryAndCutToTheirBuffer) {
    TitleFolder title;
    const std::string seventy(70, 'p');
    title.writeSettings("name = Harbour at dawn\nimage=" + seventy + "\n");
    EXPECT_EQ(readString("name", 1024), "Harbour at dawn");
    EXPECT_EQ(readString("image", 64), seventy.substr(0, 63));
    EXPECT_EQ(readString("finaltext", 260), "");
}

// The second read sees the rewritten file, so no value is cached between calls.
TEST(Settings, EverythingIsReadAfreshAtEachUse) {
    TitleFolder title;
    title.writeSettings("scr_cx=3\n");
    EXPECT_EQ(readSettingInt("scr_cx"), 3);
    title.writeSettings("scr_cx=5\n");
    EXPECT_EQ(readSettingInt("scr_cx"), 5);
}

// Leading digits and a sign are parsed and surrounding spaces are skipped. "12abc" gives 12, and a
// value with no leading number gives 0.
TEST(Settings, IntegersParseLeadingDigitsAndNonNumbersReadAsZero) {
    TitleFolder title;
    title.writeSettings("a=abc\nb=12abc\nc=-7\nd= 42 \n");
    EXPECT_EQ(readSettingInt("a"), 0);
    EXPECT_EQ(readSettingInt("b"), 12);
    EXPECT_EQ(readSettingInt("c"), -7);
    EXPECT_EQ(readSettingInt("d"), 42);
}

// A missing integer key ends the process with status 1. EXPECT_EXIT matches the key's name in its
// stderr.
TEST(SettingsDeathTest, AMissingIntegerEndsTheProgramNamingTheKey) {
    TitleFolder title;
    title.writeSettings("scr_cy=3\n");
    EXPECT_EXIT(readSettingInt("scr_cx"), testing::ExitedWithCode(1),
                "gsetup_read_int: key scr_cx not found");
}

// -1234567890 is reported exactly as if the key were missing.
TEST(SettingsDeathTest, TheSentinelValueCountsAsMissing) {
    TitleFolder title;
    title.writeSettings("image_w=-1234567890\n");
    EXPECT_EXIT(readSettingInt("image_w"), testing::ExitedWithCode(1),
                "gsetup_read_int: key image_w not found");
}

// Without gsetup.ini, a string reads as empty, but an integer still ends the program.
TEST(SettingsDeathTest, WithoutASettingsFileStringsAreEmptyAndIntegersEndTheProgram) {
    TitleFolder title;
    EXPECT_EQ(readString("name", 1024), "");
    EXPECT_EXIT(readSettingInt("image_w"), testing::ExitedWithCode(1),
                "gsetup_read_int: key image_w not found");
}

// A working folder removed under the game (a title deleted while it starts) is not a long path.
TEST(SettingsDeathTest, AWorkingFolderRemovedEndsTheProgramSayingSo) {
    TitleFolder title;
    title.writeSettings("image_w=120\n");
    // The working folder is removed while it is still the working directory, so the next read
    // cannot resolve it.
    std::filesystem::remove_all(title.path());
    EXPECT_EXIT(readSettingInt("image_w"), testing::ExitedWithCode(1),
                "The working directory cannot be read: No such file or directory\.");
}

TEST(SettingsDeathTest, AValueOutOfItsRangeEndsTheProgramNamingKeyAndRange) {
    TitleFolder title;
    title.writeSettings("scr_cx=0\n");
    EXPECT_EXIT(readSettingIntInRange("scr_cx", 1, 100), testing::ExitedWithCode(1),
                "key scr_cx is 0, but it must be between 1 and 100");
}

// The player looks in the file for what the message quotes, not for the clamped number.
TEST(Settings, AValueOutOfRangeIsQuotedAsTheFileWritesIt) {
    TitleFolder title;
    const std::string longValue(50, '9');
    title.writeSettings("image_w=99999999999999999999\nimage_h= -0042 \nscr_cx=" + longValue +
                        "\n");
    // value is filled by integerSettingProblem, and only the returned message is checked here.
    int value = 0;
    EXPECT_EQ(integerSettingProblem("image_w", 1, 1000000, value),
              "gsetup.ini: key image_w is 99999999999999999999, but it must be between 1 and "
              "1000000.");
    EXPECT_EQ(integerSettingProblem("image_h", 1, 1000000, value),
              "gsetup.ini: key image_h is -0042, but it must be between 1 and 1000000.");
    EXPECT_EQ(integerSettingProblem("scr_cx", 1, 8, value),
              "gsetup.ini: key scr_cx is " + longValue.substr(0, 40) +
                  "..., but it must be between 1 and 8.");
}

// A settings file that is there but cannot be read is named with the reason, never taken for
// a file without the key; a FIFO would block the read for ever without the alarm.
TEST(Settings, ASettingsFileThatCannotBeReadIsNamedWithTheReason) {
    TitleFolder title;
    int value = 0;
    // One byte over the 1 MiB limit is enough for the file to be refused.
    title.writeSettings("image_w=5\n;" + std::string(1 << 20, 'x'));
    EXPECT_EQ(integerSettingProblem("image_w", 1, 10, value),
              "gsetup.ini cannot be read: it is larger than 1048576 bytes.");
    std::filesystem::remove(title.path() / "gsetup.ini");
    std::filesystem::create_directory(title.path() / "gsetup.ini");
    EXPECT_EQ(integerSettingProblem("image_w", 1, 10, value),
              "gsetup.ini cannot be read: it is a folder.");
    std::filesystem::remove(title.path() / "gsetup.ini");
    // The FIFO has no writer. The alarm ends the process if the read blocks, and alarm(0) cancels
    // it afterwards.
    ASSERT_EQ(::mkfifo("gsetup.ini", 0600), 0);
    ::alarm(30);
    EXPECT_EQ(integerSettingProblem("image_w", 1, 10, value),
              "gsetup.ini cannot be read: it is not a regular file.");
    // A settings file that cannot be read makes a string setting empty rather than an error.
    EXPECT_EQ(readString("name", 1024), "");
    ::alarm(0);
}

// The same unreadable file ends the program when an integer is read, with the reason as the
// message.
TEST(SettingsDeathTest, AnUnreadableSettingsFileEndsTheProgramSayingWhy) {
    TitleFolder title;
    title.writeSettings("image_w=5\n;" + std::string(1 << 20, 'x'));
    EXPECT_EXIT(readSettingInt("image_w"), testing::ExitedWithCode(1),
                "gsetup.ini cannot be read: it is larger than 1048576 bytes.");
}

struct JoinCase {
    const char* path;
    const char* name;
    const char* joined;
};

// A path already ending in '/' or '\' gets no second separator. An empty path gives the bare name.
TEST(JoinPath, AddsOneSeparatorOnlyWhereNeeded) {
    const JoinCase cases[] = {
        {"/home/player/title", "gsetup.ini", "/home/player/title/gsetup.ini"},
        {"/", "gsetup.ini", "/gsetup.ini"},
        {"music/", "theme.ogg", "music/theme.ogg"},
        {"C:\\", "gsetup.ini", "C:\\gsetup.ini"},
        {"", "music.mid", "music.mid"},
    };
    for (const JoinCase& c : cases) {
        char buffer[kMaxPath];
        std::strcpy(buffer, c.path);
        EXPECT_TRUE(joinPath(buffer, sizeof buffer, c.name));
        EXPECT_STREQ(buffer, c.joined) << c.path << " + " << c.name;
    }
}

TEST(JoinPath, RefusesAResultThatWouldNotFitAndLeavesThePathAlone) {
    char buffer[16] = "/home/player";
    // "/home/player" is 12 characters, plus "/" and "abc" makes 16, plus the terminator makes 17
    // bytes. That does not fit in a 16-byte buffer, and the buffer is left unchanged.
    EXPECT_FALSE(joinPath(buffer, sizeof buffer, "abc")); // "/home/player/abc" needs 17 bytes
    EXPECT_STREQ(buffer, "/home/player");
    // "ab" makes 15 characters plus the terminator, which is exactly 16 bytes and fits.
    EXPECT_TRUE(joinPath(buffer, sizeof buffer, "ab")); // exactly 16 bytes
    EXPECT_STREQ(buffer, "/home/player/ab");
}

} // namespace
