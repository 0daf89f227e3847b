// An hour of virtual play on the 3 x 3 title, as an impatient player would play it: presses
// anywhere (quick pairs among them), presses during glides and the scramble, drags of every
// panel and message, new games at every phase, disabled commands, arrows, solving to the end,
// printing to PDF, the wallpaper, help, messages opened and closed, the game losing and taking
// back the focus. Nothing may crash (the sanitizer build runs it too), and neither the heap nor
// the open files may grow between the first ten virtual minutes and the last.
#include "game/board.h"
#include "game/puzzle.h"
#include "platform/print.h"
#include "ui/label_button.h"

#include "tests/game/whole_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_ASAN 1
#endif
#ifdef SOAK_UNDER_ASAN
// The sanitizer's allocator keeps the count; gcc ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

namespace fs = std::filesystem;
namespace headless = platform::headless;

constexpr std::uint32_t kHour = 60 * 60 * 1000;
constexpr std::uint32_t kTenMinutes = 10 * 60 * 1000;

// Bytes the program holds on the heap now.
std::size_t heapInUse() {
#ifdef SOAK_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// glibc keeps freed blocks in a per-thread cache that its count takes as held; the test's
// ctest entry turns the cache off (the sanitizer's allocator counts exactly).
bool heapCountIsExact() {
#ifdef SOAK_UNDER_ASAN
    return true;
#else
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    return tunables && std::strstr(tunables, "glibc.malloc.tcache_count=0");
#endif
}

int openFiles() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

long peakRssKiB() {
    long kib = 0;
    if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
        std::fclose(status);
    }
    return kib;
}

// What the player did, and what came of it (counted where it shows: the board's phase, the
// desktop's record, the PDF written).
struct Figures {
    int presses = 0, quickPairs = 0, drags = 0, keys = 0, commands = 0, messagesAnswered = 0;
    int focusChanges = 0;
    int scrambles = 0, completions = 0, prints = 0, messages = 0, wallpapers = 0, helps = 0;
    int messageBoxes = 0;
    std::size_t heapFirst = 0, heapLast = 0; // the most held in each ten minutes
    int filesFirst = 0, filesLast = 0;
};

// Plays at random, one action every few hundred virtual milliseconds, from a fixed seed so that
// a failure replays.
class Player {
  public:
    explicit Player(Figures& figures) : figures_(figures), random_(20261213) {}

    void act() {
        if (awayUntil_) return comeBackWhenDue();
        if (platform::Window* dialog = pageSetup()) return answerPageSetup(dialog);
        if (openMessage()) return answerMessage();
        if (solving_) return;
        const int roll = pick(100);
        if (roll < 30)
            pressAnywhere();
        else if (roll < 40)
            quickPair();
        else if (roll < 50)
            dragSomething();
        else if (roll < 60)
            arrowKey();
        else if (roll < 68)
            pressMenu(kButtonScramble);
        else if (roll < 76)
            pressMenu(kButtonPrint);
        else if (roll < 82)
            pressMenu(kButtonWallpaper);
        else if (roll < 85)
            pressMenu(kButtonHelp);
        else if (roll < 95)
            loseTheFocusAWhile();
        else
            solve();
    }

    // Run at every step: counts what came of the play, and plays the board home while a solve
    // is under way.
    void step() {
        countOutcomes();
        if (!solving_) return;
        if (solver_->step()) return stopSolving();
        // A message in the way, or a press of the solver's that a glide swallowed, ends the
        // attempt; the next one plans afresh.
        if (openMessage() || headless::now() - solveStarted_ > 20000) stopSolving();
    }

    std::uint32_t nextDelay() { return 50 + std::uint32_t(pick(1500)); }

    // The backend's records would grow with the run and hide what the game holds: they are
    // counted and emptied once a virtual second.
    void countAndForgetRecords() {
        for (const headless::DesktopCall& call : headless::desktopCalls())
            ++(call.kind == headless::DesktopCall::Kind::Wallpaper ? figures_.wallpapers
                                                                   : figures_.helps);
        figures_.messageBoxes += int(headless::messageBoxes().size());
        headless::forgetRecords();
    }

    void countOutcomes() {
        const BoardPhase phase = puzzleBoard() ? puzzleBoard()->phase() : BoardPhase::Waiting;
        figures_.scrambles += phase == BoardPhase::Scrambling && phase_ != BoardPhase::Scrambling;
        figures_.completions += phase == BoardPhase::Solved && phase_ != BoardPhase::Solved;
        phase_ = phase;
        const MessageDialog* message = openMessage();
        figures_.messages += message && message != message_;
        message_ = message;
        const fs::path pdf = fs::path(std::getenv("HOME")) / "RovAzav.pdf";
        std::error_code error;
        const auto written = fs::last_write_time(pdf, error);
        figures_.prints += !error && written != pdfWritten_;
        if (!error) pdfWritten_ = written;
    }

  private:
    int pick(int below) { return std::uniform_int_distribution<int>(0, below - 1)(random_); }

    platform::Point randomClientPoint() {
        return {pick(screenLayout.clientWidth), pick(screenLayout.clientHeight)};
    }

    platform::Point randomBoardPoint() {
        return {screenLayout.boardX + pick(screenLayout.boardWidth),
                screenLayout.boardY + pick(screenLayout.boardHeight)};
    }

    void pressAnywhere() {
        pressAt(pick(2) ? randomBoardPoint() : randomClientPoint());
        ++figures_.presses;
    }

    void quickPair() {
        headless::clickPair(frame(), onFrameAt(randomBoardPoint()), onFrameAt(randomBoardPoint()),
                            std::uint32_t(pick(120)));
        ++figures_.quickPairs;
    }

    static platform::Point onFrameAt(platform::Point client) { return onFrame(client.x, client.y); }

    // A press on a panel's title bar (or anywhere), moved in a few steps to a point of the
    // client, released there.
    void dragSomething() {
        const Widget& panel = pick(2) ? static_cast<const Widget&>(screen().menuPanel())
                                      : static_cast<const Widget&>(screen().goalPanel());
        const WidgetPoint at = panel.absolutePosition();
        const platform::Point from =
            pick(4) ? platform::Point{at.x + 20, at.y + 6} : randomClientPoint();
        dragFromTo(from, randomClientPoint());
    }

    void dragFromTo(platform::Point from, platform::Point to) {
        headless::movePointer(frame(), onFrameAt(from));
        headless::pressButton(frame(), onFrameAt(from));
        const std::uint32_t start = headless::now();
        for (int move = 1; move <= 4; ++move) {
            const platform::Point on{from.x + (to.x - from.x) * move / 4,
                                     from.y + (to.y - from.y) * move / 4};
            headless::at(start + std::uint32_t(move * 30),
                         [on] { headless::movePointer(frame(), onFrameAt(on)); });
        }
        headless::at(start + 150, [to] { headless::releaseButton(frame(), onFrameAt(to)); });
        ++figures_.drags;
    }

    static bool inClient(platform::Point point) {
        return point.x >= 0 && point.y >= 0 && point.x < screenLayout.clientWidth &&
               point.y < screenLayout.clientHeight;
    }

    // A player whose menu went off the window drags it back by its title bar.
    void bringTheMenuBack() {
        const WidgetPoint at = screen().menuPanel().absolutePosition();
        const platform::Point bar{std::clamp(at.x + 50, 0, screenLayout.clientWidth - 1),
                                  std::clamp(at.y + 6, 0, screenLayout.clientHeight - 1)};
        dragFromTo(bar, {bar.x - at.x, bar.y - at.y + 30});
    }

    void arrowKey() {
        static constexpr platform::WParam kArrows[] = {platform::kKeyLeft, platform::kKeyRight,
                                                       platform::kKeyUp, platform::kKeyDown};
        headless::pressKey(frame(), kArrows[pick(4)]);
        ++figures_.keys;
    }

    // By the mouse, or by the keyboard's shortcut.
    void pressMenu(int id) {
        static constexpr struct {
            int id;
            platform::WParam key;
        } kShortcuts[] = {{kButtonScramble, platform::kKeyF2}, {kButtonHelp, platform::kKeyF1}};
        const auto* shortcut = std::find_if(std::begin(kShortcuts), std::end(kShortcuts),
                                            [id](const auto& s) { return s.id == id; });
        if (shortcut != std::end(kShortcuts) && pick(3) == 0)
            headless::pressKey(frame(), shortcut->key);
        else if (inClient(onButton(id)))
            pressAt(onButton(id));
        else
            return bringTheMenuBack();
        ++figures_.commands;
    }

    // Another program takes the focus; the player comes back a little later, to the game's
    // window, as a click on it would.
    void loseTheFocusAWhile() {
        headless::setFocus(nullptr);
        awayUntil_ = headless::now() + 200 + std::uint32_t(pick(1500));
        ++figures_.focusChanges;
    }

    void comeBackWhenDue() {
        if (std::int32_t(headless::now() - awayUntil_) < 0) return;
        headless::setFocus(frame());
        awayUntil_ = 0;
    }

    void solve() {
        solving_ = true;
        solveStarted_ = headless::now();
        solver_ = std::make_unique<BoardSolver>();
    }

    void stopSolving() {
        solving_ = false;
        solver_.reset();
    }

    // Mostly OK, by the mouse or by the keyboard; sometimes a press beside it, which nobody
    // takes, or a drag of the message.
    void answerMessage() {
        const int roll = pick(10);
        if (roll < 5) {
            pressOk();
            ++figures_.messagesAnswered;
        } else if (roll < 7) {
            headless::pressKey(frame(), pick(2) ? platform::kKeyReturn : platform::kKeyEscape);
            ++figures_.messagesAnswered;
        } else if (roll < 9) {
            pressAnywhere();
        } else {
            const WidgetPoint at = openMessage()->absolutePosition();
            dragFromTo({at.x + 30, at.y + 30}, randomClientPoint());
        }
    }

    // Prints to the PDF file, or cancels.
    void answerPageSetup(platform::Window* dialog) {
        headless::pressKey(dialog, pick(4) ? platform::kKeyReturn : platform::kKeyEscape);
    }

    Figures& figures_;
    std::mt19937 random_;
    std::uint32_t awayUntil_ = 0;
    bool solving_ = false;
    std::uint32_t solveStarted_ = 0;
    BoardPhase phase_ = BoardPhase::Waiting;
    const MessageDialog* message_ = nullptr;
    fs::file_time_type pdfWritten_{};
    std::unique_ptr<BoardSolver> solver_;
};

// The game's PDFs go to a home folder of the test's own.
class Soak : public WholeGame {
  protected:
    void SetUp() override {
        WholeGame::SetUp();
        useOwnHome();
    }
};

TEST_F(Soak, AnHourOfRandomPlayLeavesNoGrowthOfTheHeapOrTheOpenFiles) {
    if (!heapCountIsExact())
        GTEST_SKIP() << "run it through ctest, or with GLIBC_TUNABLES=glibc.malloc.tcache_count=0";
    // The actions scheduled hold references to these; none runs once the game has closed.
    Figures figures;
    Player player(figures);
    std::function<void()> act = [&player, &act] {
        if (!clientWindow()) return;
        player.act();
        headless::at(headless::now() + player.nextDelay(), act);
    };
    headless::at(3500, act);
    std::uint32_t sampledSecond = 0;
    headless::onEveryStep([&player, &figures, &sampledSecond] {
        if (!clientWindow() || !rootWidget) return;
        player.step();
        // Once a virtual second, while nothing stands over the game (a message or the page
        // set-up holds memory of its own while it stands).
        const std::uint32_t now = headless::now();
        if (now / 1000 == sampledSecond || openMessage() ||
            !platform::isWindowEnabled(clientWindow()))
            return;
        sampledSecond = now / 1000;
        player.countAndForgetRecords();
        if (now < kTenMinutes) {
            figures.heapFirst = std::max(figures.heapFirst, heapInUse());
            figures.filesFirst = std::max(figures.filesFirst, openFiles());
        } else if (now > kHour - kTenMinutes) {
            figures.heapLast = std::max(figures.heapLast, heapInUse());
            figures.filesLast = std::max(figures.filesLast, openFiles());
        }
    });
    headless::at(kHour, [] { headless::requestClose(frame()); });
    EXPECT_EQ(WinMain(nullptr, nullptr, "", platform::kShowNormal), 0);

    player.countAndForgetRecords();
    std::printf("soak: %.2f virtual hours; %d presses, %d quick pairs, %d drags, %d arrow keys, "
                "%d menu commands, %d focus changes; %d scrambles, %d completions, %d PDFs "
                "printed, %d wallpapers, %d help pages, %d messages (%d answered); heap %zu "
                "then %zu bytes, open files %d then %d; peak RSS %ld KiB\n",
                headless::now() / double(kHour), figures.presses, figures.quickPairs, figures.drags,
                figures.keys, figures.commands, figures.focusChanges, figures.scrambles,
                figures.completions, figures.prints, figures.wallpapers, figures.helps,
                figures.messages, figures.messagesAnswered, figures.heapFirst, figures.heapLast,
                figures.filesFirst, figures.filesLast, peakRssKiB());
    EXPECT_GE(headless::now(), kHour);
    // Everything the game does happened, several times over.
    EXPECT_GE(figures.scrambles, 10);
    EXPECT_GE(figures.completions, 3);
    EXPECT_GE(figures.prints, 2);
    EXPECT_GE(figures.wallpapers, 2);
    EXPECT_GE(figures.helps, 2);
    // Caches (glyphs drawn, the page set-up's remembered state) fill in the first ten minutes;
    // the last ten may hold no more than a few kilobytes beyond what the first held.
    EXPECT_LE(figures.heapLast, figures.heapFirst + 16 * 1024);
    EXPECT_LE(figures.filesLast, figures.filesFirst);
    EXPECT_EQ(figures.messageBoxes, 0); // no error reached the player
}

} // namespace
