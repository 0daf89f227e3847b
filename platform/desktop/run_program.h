// Running an outside program for the desktop services: without a shell, within a time limit,
// with nothing of ours but standard input, output and error handed to it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace platform::desktop {

struct ProgramRun {
    enum class Outcome {
        Exited,     // exitStatus holds its status
        Missing,    // no such program on PATH
        NotStarted, // found but could not be started; reason says why
        TimedOut,   // still running at the limit: killed
        Signalled,  // ended by a signal; signal says which
        Stopped,    // still running when the game was asked to end: killed
    };
    Outcome outcome = Outcome::NotStarted;
    int exitStatus = -1;
    int signal = 0;
    std::string reason;
    std::string output; // the start of what it wrote to standard output and error, together

    bool succeeded() const { return outcome == Outcome::Exited && exitStatus == 0; }
};

// Runs argv[0], looked up on PATH, with the arguments as they are. Standard input reads
// /dev/null; standard output and error are captured. The program is killed when it is still
// running after limit, and always reaped before this returns. Descendants it leaves behind are
// not waited for: an opener may start a browser that outlives it.
ProgramRun runProgram(const std::vector<std::string>& argv, std::chrono::milliseconds limit);

// The wait for a program also ends, the program killed, once this says the game has been asked
// to end (a termination signal): the game must not outlast the request by a tool's time limit.
// It is asked every 100 ms at most while a program runs.
void setStopRequest(bool (*requested)());

// How long the desktop services let a tool run: 5 seconds, unless a test shortened it.
std::chrono::milliseconds toolTimeLimit();
void setToolTimeLimit(std::chrono::milliseconds limit);

// Runs a tool within toolTimeLimit(). When it did not exit with status 0, failure says what went
// wrong in words a player can read: "xdg-open is not installed", "gsettings failed (exit status
// 1): No such schema ...".
ProgramRun runTool(const std::vector<std::string>& argv, std::string& failure);

} // namespace platform::desktop
