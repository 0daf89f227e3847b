// The largest picture the image library takes, played under address-space limits: too small for
// the picture, the game ends with an out-of-memory message and status 1, never a signal (an
// uncaught std::bad_alloc aborts); with room for the picture but little more, it plays or ends
// the same way, whichever allocation the limit happens to meet; and a picture of the usual size
// plays under the smallest of those limits.
#include "tests/game/whole_game.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace headless = platform::headless;

constexpr int kLargestSide = 10000; // 100,000,000 pixels: the image library's limit
constexpr std::size_t kMiB = 1024 * 1024;
// What the largest picture takes once decoded: three bytes a pixel.
constexpr std::size_t kLargestPictureBytes = std::size_t(kLargestSide) * kLargestSide * 3;

void put16(std::string& out, std::uint16_t value) {
    out += char(value & 0xFF);
    out += char(value >> 8);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, std::uint16_t(value & 0xFFFF));
    put16(out, std::uint16_t(value >> 16));
}

// A 10000 x 10000 chequerboard of 250-pixel squares as a run-length coded 8-bit BMP: under a
// megabyte on disk, the whole picture once decoded.
std::string largestPictureBmp() {
    std::string rows;
    for (int y = 0; y < kLargestSide; ++y) {
        for (int x = 0; x < kLargestSide; x += 250) {
            rows += char(250);
            rows += char((x / 250 + y / 250) % 2);
        }
        rows += std::string("\0\0", 2); // end of the row
    }
    rows += std::string("\0\1", 2); // end of the picture
    const std::uint32_t offset = 14 + 40 + 2 * 4;
    std::string bmp = "BM";
    put32(bmp, offset + std::uint32_t(rows.size()));
    put32(bmp, 0);
    put32(bmp, offset);
    put32(bmp, 40);
    put32(bmp, kLargestSide);
    put32(bmp, kLargestSide);
    put16(bmp, 1);
    put16(bmp, 8);
    put32(bmp, 1); // run-length coded, 8 bits
    put32(bmp, std::uint32_t(rows.size()));
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, 2);
    put32(bmp, 0);
    put32(bmp, 0x00204080); // brown
    put32(bmp, 0x00F0E0D0); // cream
    return bmp + rows;
}

// The address space the process has mapped now, from /proc.
std::size_t mappedBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

// In the death test's own process: limits the address space to what is mapped now plus room and
// plays the title for six seconds. A game played to its close says so on standard error and
// ends with status 0; the fatal path ends the process itself, its message on standard error.
[[noreturn]] void playWithRoom(std::size_t room, std::function<void()> duringPlay = nullptr) {
    const rlim_t limit = mappedBytes() + room;
    const rlimit bounded{limit, limit};
    if (::setrlimit(RLIMIT_AS, &bounded) != 0) std::_Exit(2);
    if (duringPlay) headless::at(3000, duringPlay);
    headless::at(6000, [] { headless::requestClose(frame()); });
    const int code = WinMain(nullptr, nullptr, "", platform::kShowNormal);
    std::fprintf(stderr, "played to the close\n");
    std::exit(code);
}

bool endedWithoutASignal(int status) {
    return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
}

class MemoryLimit : public WholeGame {
  protected:
    void SetUp() override {
        if (PUZZLE_SANITIZE)
            GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow "
                            "memory, which no address-space limit leaves room for";
        WholeGame::SetUp();
        title_.write("largest.bmp", largestPictureBmp());
    }
};

TEST_F(MemoryLimit, TheLargestPictureUnderTooSmallALimitEndsWithTheOutOfMemoryMessage) {
    setSetting("image", "largest.bmp");
    EXPECT_EXIT(playWithRoom(kLargestPictureBytes / 2), testing::ExitedWithCode(1),
                "out of memory");
}

TEST_F(MemoryLimit, AUsualPictureUnderTheSameLimitPlays) {
    EXPECT_EXIT(playWithRoom(kLargestPictureBytes / 2), testing::ExitedWithCode(0),
                "played to the close");
}

// Memory the game asks for with new (its widgets, the board's tiles, text) can run out too.
TEST_F(MemoryLimit, AnAllocationByNewThatFindsNoMemoryEndsWithTheMessageNotASignal) {
    EXPECT_EXIT(playWithRoom(kLargestPictureBytes / 2,
                             [] {
                                 std::vector<char> block(kLargestPictureBytes);
                                 block.back() = 1;
                             }),
                testing::ExitedWithCode(1), "Out of memory: the game could not have the memory");
}

// From nothing to 24 MiB beside the picture's size, the limit falls on the picture itself, then on
// the images the board is built from (5.1 and 7.7 MB on this screen), then leaves room to play:
// at each step the game ends with the message or plays.
TEST_F(MemoryLimit, TheLargestPictureWithLittleRoomBesideItPlaysOrEndsWithTheMessage) {
    setSetting("image", "largest.bmp");
    for (std::size_t extra = 0; extra <= 24 * kMiB; extra += 3 * kMiB) {
        SCOPED_TRACE(std::to_string(extra / kMiB) + " MiB beside the picture");
        EXPECT_EXIT(playWithRoom(kLargestPictureBytes + extra), endedWithoutASignal,
                    "played to the close|[Oo]ut of memory");
    }
}

} // namespace
