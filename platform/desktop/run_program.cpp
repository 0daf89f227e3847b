// Outside programs are started with posix_spawnp (no shell, no fork of the game's memory) and
// watched through a pidfd, so one poll waits for both their output and their end without a
// signal handler. The game is single-threaded: the wait happens inside a command handler, and
// the time limit, or the game being asked to end, bounds it.
#include "platform/desktop/run_program.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform::desktop {
namespace {

constexpr std::size_t kOutputKept = 4096;
// A signal may reach another thread and leave poll running: the request is also asked this often.
constexpr std::chrono::milliseconds kStopRequestPeriod{100};

std::chrono::milliseconds timeLimit{5000};
bool (*stopRequested)() = nullptr;

class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

  private:
    int fd_;
};

// Starts the program with its output going to outputFd. Returns 0 or an errno value.
int spawn(const std::vector<std::string>& argv, int outputFd, pid_t& pid) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    // Whatever the game or its libraries opened without close-on-exec stays with the game.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    // A program starts with every signal at its default and none blocked, whatever the game
    // set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    const int result = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result;
}

// Reads what is waiting; keeps the first kOutputKept bytes and drops the rest, so a talkative
// program never blocks on a full pipe. False once the pipe has no writer left.
bool readOutput(int fd, std::string& output) {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            const std::size_t room = kOutputKept - std::min(kOutputKept, output.size());
            output.append(buffer, std::min(room, std::size_t(got)));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        return got < 0 && errno == EAGAIN;
    }
}

void reap(pid_t pid, int& status) {
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Waits until the program ends, the limit passes or the game is asked to end, collecting its
// output.
ProgramRun::Outcome waitForEnd(int pidFd, int outputFd, std::chrono::milliseconds limit,
                               std::string& output) {
    using Outcome = ProgramRun::Outcome;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool outputOpen = true;
    for (;;) {
        if (stopRequested && stopRequested()) return Outcome::Stopped;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Outcome::TimedOut;
        const auto slice = stopRequested ? std::min(left, kStopRequestPeriod) : left;
        pollfd watched[2] = {{pidFd, POLLIN, 0}, {outputFd, POLLIN, 0}};
        const int ready = ::poll(watched, outputOpen ? 2 : 1, int(slice.count()));
        if (ready < 0 && errno != EINTR) return Outcome::TimedOut;
        if (outputOpen && watched[1].revents) outputOpen = readOutput(outputFd, output);
        if (watched[0].revents) {
            // Descendants may hold the pipe open: take what is there, wait for nothing more.
            readOutput(outputFd, output);
            return Outcome::Exited;
        }
    }
}

ProgramRun finished(int status, std::string output) {
    ProgramRun run;
    run.output = std::move(output);
    if (WIFEXITED(status)) {
        run.outcome = ProgramRun::Outcome::Exited;
        run.exitStatus = WEXITSTATUS(status);
    } else {
        run.outcome = ProgramRun::Outcome::Signalled;
        run.signal = WTERMSIG(status);
    }
    return run;
}

ProgramRun notStarted(int error) {
    ProgramRun run;
    run.outcome = error == ENOENT ? ProgramRun::Outcome::Missing : ProgramRun::Outcome::NotStarted;
    run.reason = std::strerror(error);
    return run;
}

std::string firstLine(const std::string& text) {
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

std::string describeFailure(const std::string& program, const ProgramRun& run,
                            std::chrono::milliseconds limit) {
    using Outcome = ProgramRun::Outcome;
    switch (run.outcome) {
    case Outcome::Missing:
        return program + " is not installed";
    case Outcome::NotStarted:
        return program + " could not be started (" + run.reason + ")";
    case Outcome::TimedOut: {
        const long long seconds = (limit.count() + 999) / 1000;
        return program + " did not finish within " + std::to_string(seconds) +
               (seconds == 1 ? " second" : " seconds") + " and was stopped";
    }
    case Outcome::Signalled:
        return program + " ended abnormally (signal " + std::to_string(run.signal) + ")";
    case Outcome::Stopped:
        return program + " was stopped as the game ends";
    case Outcome::Exited:
        break;
    }
    std::string text = program + " failed (exit status " + std::to_string(run.exitStatus) + ")";
    if (const std::string said = firstLine(run.output); !said.empty()) text += ": " + said;
    return text;
}

} // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
    if (argv.empty() || argv[0].empty()) return notStarted(ENOENT);
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return notStarted(errno);
    Descriptor outputRead(ends[0]), outputWrite(ends[1]);
    // Only our end is non-blocking: the program writes as it always does.
    ::fcntl(outputRead.get(), F_SETFL, ::fcntl(outputRead.get(), F_GETFL) | O_NONBLOCK);

    pid_t pid = 0;
    if (const int error = spawn(argv, outputWrite.get(), pid)) return notStarted(error);
    outputWrite.reset();

    // The child is not reaped before the pidfd exists, so its pid cannot be taken by another.
    Descriptor pidFd(int(::syscall(SYS_pidfd_open, pid, 0)));
    const int watchError = pidFd.get() < 0 ? errno : 0;
    std::string output;
    const ProgramRun::Outcome waited =
        watchError ? ProgramRun::Outcome::NotStarted
                   : waitForEnd(pidFd.get(), outputRead.get(), limit, output);
    // A program that cannot be waited for with a limit is not left running unwatched.
    if (waited != ProgramRun::Outcome::Exited) ::kill(pid, SIGKILL);
    int status = 0;
    reap(pid, status);
    if (watchError) return notStarted(watchError);
    if (waited != ProgramRun::Outcome::Exited) {
        ProgramRun run;
        run.outcome = waited;
        run.output = std::move(output);
        return run;
    }
    return finished(status, std::move(output));
}

void setStopRequest(bool (*requested)()) {
    stopRequested = requested;
}

std::chrono::milliseconds toolTimeLimit() {
    return timeLimit;
}

void setToolTimeLimit(std::chrono::milliseconds limit) {
    timeLimit = limit;
}

ProgramRun runTool(const std::vector<std::string>& argv, std::string& failure) {
    ProgramRun run = runProgram(argv, timeLimit);
    if (!run.succeeded()) failure = describeFailure(argv.at(0), run, timeLimit);
    return run;
}

} // namespace platform::desktop
