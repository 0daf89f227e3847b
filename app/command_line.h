// The command line: read before the display is opened, it says what the program does.
#pragma once

#include <string>

enum class Action {
    PlayTitle,   // the title in path, or in the working folder when path is empty
    PlayPicture, // the picture file in path, as a title made on the fly
    CheckTitle,  // lists the problems of the title in path (or the working folder)
    ShowHelp,
    ShowVersion,
    UsageError, // error holds the one-line reason
};

struct Command {
    Action action = Action::PlayTitle;
    std::string path;
    bool sample = false; // --sample: with no path, the bundled sample title
    std::string error;
};

// Reads the arguments (argv[0] is the program). Paths are looked at on disk to tell a folder
// from a file; nothing else is touched.
Command parseCommandLine(int argc, const char* const* argv);

// Carries the command out and returns the process's exit status.
int runCommand(const Command& command);

// The usage, options and keys, as --help prints them.
std::string helpText();

// The bundled sample title: the installed layout beside the executable first, then the source
// tree the program was built from. Empty when neither holds it.
std::string sampleTitleFolder();

// Exit statuses besides 0 (done) and 1 (failed): a command line the program cannot take.
constexpr int kUsageExitStatus = 2;
