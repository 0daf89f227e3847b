// The settings file reader and path joining.
#include "app/settings.h"

#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string readString(const char* key, int size) {
    std::string buffer(std::size_t(size), '\xff');
    readSettingString(key, buffer.data(), size);
    return buffer.c_str();
}

TEST(Settings, StringsAreReadFromTheWorkingDirectoryAndCutToTheirBuffer) {
    TitleFolder title;
    const std::string seventy(70, 'p');
    title.writeSettings("name = Harbour at dawn\nimage=" + seventy + "\n");
    EXPECT_EQ(readString("name", 1024), "Harbour at dawn");
    EXPECT_EQ(readString("image", 64), seventy.substr(0, 63));
    EXPECT_EQ(readString("finaltext", 260), "");
}

TEST(Settings, EverythingIsReadAfreshAtEachUse) {
    TitleFolder title;
    title.writeSettings("scr_cx=3\n");
    EXPECT_EQ(readSettingInt("scr_cx"), 3);
    title.writeSettings("scr_cx=5\n");
    EXPECT_EQ(readSettingInt("scr_cx"), 5);
}

TEST(Settings, IntegersParseLeadingDigitsAndNonNumbersReadAsZero) {
    TitleFolder title;
    title.writeSettings("a=abc\nb=12abc\nc=-7\nd= 42 \n");
    EXPECT_EQ(readSettingInt("a"), 0);
    EXPECT_EQ(readSettingInt("b"), 12);
    EXPECT_EQ(readSettingInt("c"), -7);
    EXPECT_EQ(readSettingInt("d"), 42);
}

TEST(SettingsDeathTest, AMissingIntegerEndsTheProgramNamingTheKey) {
    TitleFolder title;
    title.writeSettings("scr_cy=3\n");
    EXPECT_EXIT(readSettingInt("scr_cx"), testing::ExitedWithCode(1),
                "gsetup_read_int: key scr_cx not found");
}

TEST(SettingsDeathTest, TheSentinelValueCountsAsMissing) {
    TitleFolder title;
    title.writeSettings("image_w=-1234567890\n");
    EXPECT_EXIT(readSettingInt("image_w"), testing::ExitedWithCode(1),
                "gsetup_read_int: key image_w not found");
}

TEST(SettingsDeathTest, WithoutASettingsFileStringsAreEmptyAndIntegersEndTheProgram) {
    TitleFolder title;
    EXPECT_EQ(readString("name", 1024), "");
    EXPECT_EXIT(readSettingInt("image_w"), testing::ExitedWithCode(1),
                "gsetup_read_int: key image_w not found");
}

TEST(SettingsDeathTest, AValueOutOfItsRangeEndsTheProgramNamingKeyAndRange) {
    TitleFolder title;
    title.writeSettings("scr_cx=0\n");
    EXPECT_EXIT(readSettingIntInRange("scr_cx", 1, 100), testing::ExitedWithCode(1),
                "key scr_cx is 0, but it must be between 1 and 100");
}

struct JoinCase {
    const char* path;
    const char* name;
    const char* joined;
};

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
    EXPECT_FALSE(joinPath(buffer, sizeof buffer, "abc")); // "/home/player/abc" needs 17 bytes
    EXPECT_STREQ(buffer, "/home/player");
    EXPECT_TRUE(joinPath(buffer, sizeof buffer, "ab")); // exactly 16 bytes
    EXPECT_STREQ(buffer, "/home/player/ab");
}

} // namespace
