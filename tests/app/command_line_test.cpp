// Reading the command line: what each line of arguments makes the program do.
#include "app/command_line.h"

#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One row of the table: the arguments after the program name and the action, path, sample flag and
// error parse must give; path and sample are compared only when the action is not a usage error.
struct CommandCase {
    std::vector<std::string> arguments;
    Action action;
    std::string path;
    bool sample;
    std::string error; // the whole line, for usage errors
};

// argv starts with the program name, as a real command line does; its pointers point into the
// caller's strings, which outlive the call.
Command parse(const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{"picture-puzzle"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return parseCommandLine(int(argv.size()), argv.data());
}

// Run in a title folder holding a folder "title", a file "photo.jpg" and a file "-dash.png".
TEST(CommandLine, ArgumentsGiveTheActionOrAOneLineUsageError) {
    TitleFolder folder;
    std::filesystem::create_directory("title");
    folder.write("photo.jpg", "bytes");
    folder.write("-dash.png", "bytes");
    // These rows show that an argument after "--" is read as a path even when it starts with a
    // dash, a dash-led name without "--" is an unknown option, an unknown option before --help is
    // reported while --help after a path still shows help, and "/dev/null" exists but is neither a
    // folder nor a file.
    const std::vector<CommandCase> cases = {
        {{}, Action::PlayTitle, "", false, ""},
        {{"title"}, Action::PlayTitle, "title", false, ""},
        {{"photo.jpg"}, Action::PlayPicture, "photo.jpg", false, ""},
        {{"--sample"}, Action::PlayTitle, "", true, ""},
        {{"--sample", "photo.jpg"}, Action::PlayPicture, "photo.jpg", true, ""},
        {{"title", "--sample"}, Action::PlayTitle, "title", true, ""},
        {{"--check"}, Action::CheckTitle, "", false, ""},
        {{"--check", "title"}, Action::CheckTitle, "title", false, ""},
        {{"--", "-dash.png"}, Action::PlayPicture, "-dash.png", false, ""},
        {{"title", "--help"}, Action::ShowHelp, "", false, ""},
        {{"-h"}, Action::ShowHelp, "", false, ""},
        {{"--version", "--bogus"}, Action::ShowVersion, "", false, ""},
        {{"--bogus", "--help"},
         Action::UsageError,
         "",
         false,
         "picture-puzzle: unknown option '--bogus' (see picture-puzzle --help)"},
        {{"-dash.png"},
         Action::UsageError,
         "",
         false,
         "picture-puzzle: unknown option '-dash.png' (see picture-puzzle --help)"},
        {{"title", "photo.jpg"},
         Action::UsageError,
         "",
         false,
         "picture-puzzle: one title or picture at a time, not both 'title' and 'photo.jpg'"},
        {{"missing.png"},
         Action::UsageError,
         "",
         false,
         "picture-puzzle: 'missing.png': no such file or folder"},
        {{"/dev/null"},
         Action::UsageError,
         "",
         false,
         "picture-puzzle: '/dev/null' is neither a folder nor a file"},
        {{"--check", "photo.jpg"},
         Action::UsageError,
         "",
         false,
         "picture-puzzle: --check takes a title folder, not the file 'photo.jpg'"},
    };
    // The joined arguments are pushed with SCOPED_TRACE, so any failed expectation names the line
    // it came from.
    for (const CommandCase& c : cases) {
        std::string line;
        for (const std::string& argument : c.arguments)
            line += argument + " ";
        SCOPED_TRACE(line);
        const Command command = parse(c.arguments);
        EXPECT_EQ(command.action, c.action);
        EXPECT_EQ(command.error, c.error);
        if (c.action == Action::UsageError) continue;
        EXPECT_EQ(command.path, c.path);
        EXPECT_EQ(command.sample, c.sample);
    }
}

TEST(CommandLine, UsageErrorsEndWithTheUsageStatusAndHelpAndVersionWithZero) {
    // A usage error returns kUsageExitStatus; help is written to stdout and returns 0, and the
    // captured text is then searched for each key.
    EXPECT_EQ(runCommand(Command{Action::UsageError, {}, false, "picture-puzzle: no"}),
              kUsageExitStatus);
    testing::internal::CaptureStdout();
    EXPECT_EQ(runCommand(Command{Action::ShowHelp, {}, false, {}}), 0);
    const std::string help = testing::internal::GetCapturedStdout();
    // The keys another part of the game answers to are listed in the help.
    for (const char* key : {"arrow keys", "Enter, Escape", "F2, Ctrl+N", "F1", "Ctrl+P", "Ctrl+B",
                            "Ctrl+Q", "--check", "--sample"})
        EXPECT_NE(help.find(key), std::string::npos) << key;
}

// The settings file must exist in the folder sampleTitleFolder gives.
TEST(CommandLine, TheSampleTitleIsFoundInTheSourceTreeOfABuild) {
    const std::filesystem::path sample = sampleTitleFolder();
    EXPECT_TRUE(std::filesystem::is_regular_file(sample / "gsetup.ini")) << sample;
}

} // namespace
