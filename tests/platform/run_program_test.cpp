// Running outside programs: what reaches them, what comes back, and that none outlives its limit
// or is left unreaped.
#include "platform/desktop/run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::desktop::ProgramRun;
using platform::desktop::runProgram;
using namespace std::chrono_literals;

bool noChildLeft() {
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST(RunProgram, OnlyStandardInputOutputAndErrorReachTheProgram) {
    int leaked[2];
    ASSERT_EQ(::pipe(leaked), 0); // without close-on-exec, as a careless library would open it
    const ProgramRun run = runProgram({"/bin/sh", "-c", "/bin/ls /proc/$$/fd; read line"}, 5s);
    ::close(leaked[0]);
    ::close(leaked[1]);
    EXPECT_EQ(run.outcome, ProgramRun::Outcome::Exited);
    // "read" met the end of /dev/null at once and failed.
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, "0\n1\n2\n");
}

TEST(RunProgram, OutputAndErrorAreCapturedAndTheStatusKept) {
    const ProgramRun run =
        runProgram({"/bin/sh", "-c", "echo said; echo complained >&2; exit 3"}, 5s);
    EXPECT_EQ(run.outcome, ProgramRun::Outcome::Exited);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_FALSE(run.succeeded());
    EXPECT_EQ(run.output, "said\ncomplained\n");
    EXPECT_TRUE(noChildLeft());
}

TEST(RunProgram, ArgumentsArriveAsTheyAreWithoutAShell) {
    const std::string tricky = "two words; $(echo shell) `echo shell` 'quoted' \"double\" *";
    const ProgramRun run =
        runProgram({"/bin/sh", "-c", "printf '%s|' \"$@\"", "sh", tricky, ""}, 5s);
    EXPECT_TRUE(run.succeeded());
    EXPECT_EQ(run.output, tricky + "||");
}

TEST(RunProgram, AProgramPastItsLimitIsKilledAndReaped) {
    const ProgramRun run = runProgram({"/bin/sh", "-c", "echo begun; exec /bin/sleep 30"}, 300ms);
    EXPECT_EQ(run.outcome, ProgramRun::Outcome::TimedOut);
    EXPECT_FALSE(run.succeeded());
    EXPECT_EQ(run.output, "begun\n");
    EXPECT_TRUE(noChildLeft());
}

// The game asked to end while a tool hangs: the wait ends then, not at the tool's limit, and the
// tool goes with it.
TEST(RunProgram, AProgramStillRunningWhenTheGameIsAskedToEndIsKilledAndReaped) {
    static int asked = 0; // the first question comes before the program has run at all
    platform::desktop::setStopRequest([] { return ++asked > 1; });
    std::string failure;
    const ProgramRun run =
        platform::desktop::runTool({"/bin/sh", "-c", "exec /bin/sleep 30"}, failure);
    platform::desktop::setStopRequest(nullptr);
    EXPECT_EQ(run.outcome, ProgramRun::Outcome::Stopped);
    EXPECT_EQ(failure, "/bin/sh was stopped as the game ends");
    EXPECT_TRUE(noChildLeft());
}

// An opener that starts a browser ends while the browser still holds its output open: the end of
// the program is what counts, not the end of its output.
TEST(RunProgram, AProgramEndsWhenItExitsEvenIfItsChildKeepsTheOutputOpen) {
    const ProgramRun run = runProgram({"/bin/sh", "-c", "/bin/sleep 30 & echo $!"}, 20s);
    EXPECT_TRUE(run.succeeded());
    const pid_t left = pid_t(std::stol(run.output));
    EXPECT_EQ(::kill(left, SIGKILL), 0);
    EXPECT_TRUE(noChildLeft());
}

TEST(RunProgram, MissingUnstartableAndSignalledProgramsAreToldApart) {
    const ProgramRun missing = runProgram({"no-such-program-anywhere"}, 5s);
    EXPECT_EQ(missing.outcome, ProgramRun::Outcome::Missing);
    const ProgramRun notProgram = runProgram({"/dev/null"}, 5s);
    EXPECT_EQ(notProgram.outcome, ProgramRun::Outcome::NotStarted);
    EXPECT_FALSE(notProgram.reason.empty());
    const ProgramRun killed = runProgram({"/bin/sh", "-c", "kill -TERM $$"}, 5s);
    EXPECT_EQ(killed.outcome, ProgramRun::Outcome::Signalled);
    EXPECT_EQ(killed.signal, SIGTERM);
    EXPECT_FALSE(killed.succeeded());
    EXPECT_TRUE(noChildLeft());
}

} // namespace
