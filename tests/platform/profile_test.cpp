// Tests of the INI reader through its public calls, on real files.
#include "platform/core/profile.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Default handed to readProfileInt. No case below parses to it except the first, so getting it
// back anywhere else shows the key was treated as missing.
constexpr int kSentinel = -1234567890;

// Each test writes its settings files into a folder of its own.
class ProfileFile : public ::testing::Test {
  protected:
    // The folder is named after the running test under gtest's temporary folder, so tests of this
    // fixture never read each other's files. path_ is the settings file each test writes and
    // reads, though some tests point it elsewhere.
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ =
            std::filesystem::path(::testing::TempDir()) / (std::string("profile_") + test->name());
        std::filesystem::create_directories(folder_);
        path_ = (folder_ / "gsetup.ini").string();
    }
    // Removes the folder and everything made in it, including the FIFO and the symlink of the
    // file-kind test.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Binary mode keeps "\r\n" and lone "\r" as written. The temporary stream closes at the end of
    // the statement, so the file is complete before the next read, and each call replaces the
    // whole content.
    void write(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }

    // Reads key of [MAIN] and checks that the count returned is the length copied.
    std::string readString(const char* key, const char* defaultValue = "default", int size = 256) {
        // Filled with 'Z' so bytes the reader does not write stay visible. The string's own
        // terminator past size keeps strlen in bounds even when no NUL is written.
        std::string buffer(std::size_t(size), 'Z');
        const int copied = platform::readProfileString("MAIN", key, defaultValue, buffer.data(),
                                                       size, path_.c_str());
        // For a 70-byte value read with size 64, both the count and the copied length must be 63.
        EXPECT_EQ(std::strlen(buffer.c_str()), std::size_t(copied));
        // Cuts at the first NUL, dropping the unwritten 'Z' fill.
        return buffer.c_str();
    }

    std::filesystem::path folder_;
    std::string path_;
};

// Each case has a trace label, the whole file text, the key looked up in [MAIN] and the expected
// result; "default" there means the key was not found.
struct StringCase {
    const char* what;
    std::string text;
    const char* key;
    const char* expected;
};

TEST_F(ProfileFile, ReadsStringValuesAsSettingsFilesWriteThem) {
    const StringCase cases[] = {
        {"plain", "[MAIN]\nname=Puzzle\n", "name", "Puzzle"},
        {"section and key in other case", "[main]\nNAME=Puzzle\n", "Name", "Puzzle"},
        {"blanks around everything", "[ MAIN ]\n \t name \t= \tBig Puzzle \t\n", "name",
         "Big Puzzle"},
        {"double quotes keep inner blanks", "[MAIN]\nname=\"  spaced  \"\n", "name", "  spaced  "},
        {"single quotes", "[MAIN]\nname='x'\n", "name", "x"},
        {"unmatched quotes stay", "[MAIN]\nname=\"x'\n", "name", "\"x'"},
        {"only one pair of quotes goes", "[MAIN]\nname=\"\"x\"\"\n", "name", "\"x\""},
        {"a lone quote stays", "[MAIN]\nname=\"\n", "name", "\""},
        {"comments skipped", "[MAIN]\n;name=semicolon\n#name=hash\nname=right\n", "name", "right"},
        {"a semicolon after a value is part of it", "[MAIN]\nname=x ; note\n", "name", "x ; note"},
        {"CR LF line ends", "[MAIN]\r\nname=Puzzle\r\nimage=a.jpg\r\n", "name", "Puzzle"},
        {"lone CR line ends, last line unended", "[MAIN]\rname=Puzzle\rimage=a.jpg", "image",
         "a.jpg"},
        {"byte order mark", "\xEF\xBB\xBF[MAIN]\nname=Puzzle\n", "name", "Puzzle"},
        {"blank lines", "\n\n[MAIN]\n\n\nname=x\n\n", "name", "x"},
        {"missing section", "[OTHER]\nname=x\n", "name", "default"},
        {"key only in a later section", "[MAIN]\nimage=a\n[OTHER]\nname=x\n", "name", "default"},
        {"key before any section", "name=x\n[MAIN]\n", "name", "default"},
        {"first of two keys wins", "[MAIN]\nname=first\nname=second\n", "name", "first"},
        {"a repeated section is not searched", "[MAIN]\nimage=a\n[MAIN]\nname=x\n", "name",
         "default"},
        {"line without '=' ignored", "[MAIN]\nname\nname=real\n", "name", "real"},
        {"a longer key does not match", "[MAIN]\nnamex=1\nname=2\n", "name", "2"},
        {"text after the section's bracket", "[MAIN] ; the main one\nname=x\n", "name", "x"},
        {"an unclosed bracket line is skipped", "[MAIN]\n[broken\nname=x\n", "name", "x"},
        {"'=' inside the value", "[MAIN]\nname=a=b\n", "name", "a=b"},
        {"an empty value is present, not missing", "[MAIN]\nname=\n", "name", ""},
        {"empty file", "", "name", "default"},
    };
    // Every case rewrites the same file, so no case's text is left over for the next.
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.what);
        write(c.text);
        EXPECT_EQ(readString(c.key), c.expected);
    }
}

TEST_F(ProfileFile, CutsValuesAndDefaultsToTheBuffer) {
    const std::string longName(70, 'n');
    write("[MAIN]\nimage=" + longName + "\n");
    // 64 bytes hold 63 characters and the terminator.
    EXPECT_EQ(readString("image", "", 64), longName.substr(0, 63));
    // A 1-byte buffer has room only for the terminator, so the count is 0.
    EXPECT_EQ(readString("image", "", 1), "");
    // The default is cut the same way: "abcdef" into 4 bytes gives "abc".
    EXPECT_EQ(readString("missing", "abcdef", 4), "abc");

    char untouched[4] = {'Z', 'Z', 'Z', 'Z'};
    // A size of 0 returns 0 and writes no byte at all, not even a terminator, as the next line
    // checks.
    EXPECT_EQ(platform::readProfileString("MAIN", "image", "", untouched, 0, path_.c_str()), 0);
    EXPECT_EQ(std::string(untouched, 4), "ZZZZ");
}

TEST_F(ProfileFile, ReadsIntegersByTheirLeadingNumber) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"-1234567890", kSentinel}, // a value equal to the "missing" default comes back as is
        {"42", 42},
        {"-5", -5},
        {"+7", 7},
        {"\" 8\"", 8},
        {"12abc", 12},
        {"abc", 0},
        {"0x10", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"18446744073709551621", INT_MAX}, // 2^64 + 5: must not wrap around to 5
        {"-99999999999999999999999", INT_MIN},
    };
    // Each value is first read as an INI string, so quotes are stripped and blanks around '='
    // trimmed. Then leading blanks, an optional sign and the digits right after it are read up to
    // the first non-digit, so "- 5" gives 0 and "0x10" only its leading 0. Numbers out of range
    // clamp to INT_MAX or INT_MIN.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        write(std::string("[MAIN]\nscr_cx = ") + c.value + "\n");
        EXPECT_EQ(platform::readProfileInt("MAIN", "scr_cx", kSentinel, path_.c_str()), c.expected);
    }
    // With the file holding only scr_cx, a missing key and a missing section both give the default
    // back unchanged.
    write("[MAIN]\nscr_cx=3\n");
    EXPECT_EQ(platform::readProfileInt("MAIN", "scr_cy", kSentinel, path_.c_str()), kSentinel);
    EXPECT_EQ(platform::readProfileInt("OTHER", "scr_cx", kSentinel, path_.c_str()), kSentinel);
}

// A missing file gives the default for both strings and integers.
TEST_F(ProfileFile, FilesThatCannotBeReadGiveTheDefault) {
    path_ = (folder_ / "absent.ini").string();
    EXPECT_EQ(readString("name"), "default");
    EXPECT_EQ(platform::readProfileInt("MAIN", "scr_cx", kSentinel, path_.c_str()), kSentinel);

    path_ = folder_.string(); // a folder opens but cannot be read
    EXPECT_EQ(readString("name"), "default");
}

TEST_F(ProfileFile, RefusesFilesOverTheSizeLimitAndSaysWhy) {
    // The trailing ';' turns all the padding into one comment line, so only name can be found.
    const std::string head = "[MAIN]\nname=big\n;";
    const std::size_t limit = platform::core::kMaxProfileFileBytes;
    // Head plus padding is exactly the limit in bytes, which is still read.
    write(head + std::string(limit - head.size(), 'x'));
    EXPECT_EQ(readString("name"), "big");
    EXPECT_EQ(platform::profileFileProblem(path_.c_str()), "");
    // One byte over the limit, the whole file is refused, even its first lines.
    write(head + std::string(limit - head.size() + 1, 'x'));
    EXPECT_EQ(readString("name"), "default");
    // The expected text spells out 1048576, so it must change with kMaxProfileFileBytes.
    EXPECT_EQ(platform::profileFileProblem(path_.c_str()), "it is larger than 1048576 bytes");
}

// Title files are read only when they are regular files: a FIFO would block its reader's open
// until a writer came, so without the check the alarm ends the test.
TEST_F(ProfileFile, OnlyRegularFilesAreReadAndEveryOtherKindIsNamed) {
    const std::filesystem::path fifo = folder_ / "fifo", link = folder_ / "link";
    // If this fails, the test ends before the alarm is set.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    write("[MAIN]\nname=linked\n");
    // The link points at the settings file just written, so reading through it must give "linked".
    std::filesystem::create_symlink(path_, link);
    // Expectations for one path; an empty problem or reason means none is given.
    struct Case {
        std::filesystem::path path;
        const char* name;    // as the INI reader reads it
        const char* problem; // as profileFileProblem says it
        const char* reason;  // as readWholeFile says it
    };
    // profileFileProblem says nothing about a missing file, while readWholeFile reports the
    // system's error text for it.
    const Case cases[] = {
        {link, "linked", "", ""},
        {fifo, "default", "it is not a regular file", "it is not a regular file"},
        {folder_, "default", "it is a folder", "it is a folder"},
        {folder_ / "absent.ini", "default", "", "No such file or directory"},
    };
    ::alarm(30);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        path_ = c.path.string();
        EXPECT_EQ(readString("name"), c.name);
        EXPECT_EQ(platform::profileFileProblem(path_.c_str()), c.problem);
        std::string reason;
        // The 100-byte limit is above the 19 bytes of the linked file, so only the kind of file
        // can make this fail.
        const auto bytes = platform::readWholeFile(path_.c_str(), 100, reason);
        // Bytes come back exactly when no reason is given.
        EXPECT_EQ(bytes.has_value(), *c.reason == '\0');
        EXPECT_EQ(reason, c.reason);
    }
    ::alarm(0);
}

// The second read sees the new value, so nothing is cached between calls.
TEST_F(ProfileFile, ReadsTheFileAfreshEveryTime) {
    write("[MAIN]\nname=before\n");
    EXPECT_EQ(readString("name"), "before");
    write("[MAIN]\nname=after\n");
    EXPECT_EQ(readString("name"), "after");
}

// profileStringFromText works on text already in memory, with no file involved.
TEST(ProfileText, HandlesMissingArgumentsWithoutReading) {
    char buffer[8] = "old";
    const std::string_view text = "[MAIN]\nname=x\n";
    // A null section copies the default, and the count is its length, 1.
    EXPECT_EQ(platform::core::profileStringFromText(text, nullptr, "name", "d", buffer, 8), 1);
    EXPECT_STREQ(buffer, "d");
    // A null key with a null default leaves an empty string and a count of 0.
    EXPECT_EQ(platform::core::profileStringFromText(text, "MAIN", nullptr, nullptr, buffer, 8), 0);
    EXPECT_STREQ(buffer, "");
    // A null buffer gets nothing written and the count is 0.
    EXPECT_EQ(platform::core::profileStringFromText(text, "MAIN", "name", "d", nullptr, 8), 0);
    // A null file path gives the integer default back.
    EXPECT_EQ(platform::readProfileInt("MAIN", "name", 5, nullptr), 5);
}

} // namespace
