// The user's units and paper, from the locale the environment names.
#include "platform/print.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A US locale compiled into a folder of the test's own, as this machine may have none installed.
fs::path compileUsLocale() {
    // The folder is named after the process id, so test processes running at the same time each
    // compile into, and delete, only their own folder.
    const fs::path folder = fs::temp_directory_path() / ("locales_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string command =
        "localedef -i en_US -f UTF-8 '" + (folder / "en_US.UTF-8").string() + "' >/dev/null 2>&1";
    // localedef's output is thrown away. The locale counts as built only if the command exits with
    // 0 and the locale folder exists; otherwise the folder is removed and an empty path is
    // returned, which makes the caller skip.
    if (std::system(command.c_str()) != 0 || !fs::exists(folder / "en_US.UTF-8")) {
        fs::remove_all(folder);
        return {};
    }
    return folder;
}

TEST(Locale, UnitsAndPaperComeFromTheCategoriesTheEnvironmentNames) {
    const fs::path locales = compileUsLocale();
    if (locales.empty()) GTEST_SKIP() << "localedef cannot build en_US here";
    ::setenv("LOCPATH", locales.c_str(), 1);
    // The name is copied into a string at once, because a later setlocale call may overwrite the
    // text the returned pointer names. The check after the cases compares against this copy.
    const std::string before = std::setlocale(LC_ALL, nullptr);

    // A null member means that variable is unset for the case. metric and paperName are what the
    // two functions must answer.
    struct Case {
        const char* all;
        const char* measurement;
        const char* paper;
        const char* lang;
        bool metric;
        const char* paperName;
    };
    // Measurement and paper are decided separately. In the third case LC_MEASUREMENT=en_US with
    // LANG=C gives inches but A4. In the fourth, LC_PAPER=en_US gives Letter but stays metric. In
    // the fifth, LC_ALL=C overrides all three en_US settings.
    const Case cases[] = {
        {"C", nullptr, nullptr, nullptr, true, "A4"},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", false, "Letter"},
        {nullptr, "en_US.UTF-8", nullptr, "C", false, "A4"},
        {nullptr, nullptr, "en_US.UTF-8", "C", true, "Letter"},
        {"C", "en_US.UTF-8", "en_US.UTF-8", "en_US.UTF-8", true, "A4"}, // LC_ALL wins
        {nullptr, nullptr, nullptr, "xx_NOWHERE.UTF-8", true, "A4"},    // not installed: C
    };
    for (const Case& c : cases) {
        const std::pair<const char*, const char*> variables[] = {{"LC_ALL", c.all},
                                                                 {"LC_MEASUREMENT", c.measurement},
                                                                 {"LC_PAPER", c.paper},
                                                                 {"LANG", c.lang}};
        // Every variable is set or unset on each pass, so no value from the previous case leaks
        // into this one.
        for (const auto& [name, value] : variables)
            value ? ::setenv(name, value, 1) : ::unsetenv(name);
        const std::string label = std::string("LC_ALL=") + (c.all ? c.all : "") +
                                  " LC_MEASUREMENT=" + (c.measurement ? c.measurement : "") +
                                  " LC_PAPER=" + (c.paper ? c.paper : "") +
                                  " LANG=" + (c.lang ? c.lang : "");
        EXPECT_EQ(platform::localeIsMetric(), c.metric) << label;
        EXPECT_EQ(platform::localePaper().name, c.paperName) << label;
    }
    // Here the whole PaperSize is compared, not only its name. Its sizes are in hundredths of a
    // millimetre: 21590 by 27940 is 215.9 by 279.4 mm.
    const platform::PaperSize letter{"na_letter_8.5x11in", "Letter", 21590, 27940};
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    EXPECT_EQ(platform::localePaper(), letter);
    // Reading units and paper from the environment must leave the process's own locale, as
    // setlocale reports it, unchanged.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before) << "the process's locale is untouched";
    ::unsetenv("LOCPATH");
    // LOCPATH is cleared before the folder it names is removed.
    fs::remove_all(locales);
}

} // namespace
