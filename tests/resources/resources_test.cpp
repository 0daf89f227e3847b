// Tests of the game's own art and titles: the skin pieces, caption words and corner arcs load
// through the game's readers with the sizes and layout the drawing code assumes; the sounds and
// tunes are well-formed; the titles name files they hold; and the committed art is exactly what
// the generator writes.
#include "imaging/image.h"
#include "platform/core/icon.h"
#include "platform/gdi.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using OwnedImage = std::unique_ptr<Image, decltype(&freeImage)>;

const fs::path kSourceRoot = PUZZLE_SOURCE_DIR;

Bytes readFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

struct Area {
    int x, y, width, height;
};

// ---- IMG resources --------------------------------------------------------------------------

class ArtTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { installImageAllocator(std::malloc, std::free, std::realloc); }
    static OwnedImage load(int id) { return {loadImgResource(id, "RT_RCDATA"), &freeImage}; }
};

struct Bgra {
    int blue, green, red, alpha;
    bool operator==(const Bgra&) const = default;
};

Bgra pixel(const Image& image, int x, int y) {
    const std::uint8_t* p = pixelAt(image, x, y);
    return {p[0], p[1], p[2], hasAlpha(image.format) ? *alphaAt(image, x, y) : 255};
}

int brightness(const Bgra& c) {
    return c.red + c.green + c.blue;
}

TEST_F(ArtTest, EveryImgResourceHasItsSizeAndFormat) {
    struct Expected {
        int id, width, height, format;
    };
    for (const auto [id, width, height, format] :
         {Expected{106, 100, 104, 0x13}, Expected{107, 110, 144, 0x01}, Expected{108, 50, 36, 0x13},
          Expected{110, 25, 25, 0x13}, Expected{111, 25, 25, 0x13}}) {
        const OwnedImage image = load(id);
        EXPECT_EQ((std::vector{image->width, image->height, image->format}),
                  (std::vector{width, height, format}))
            << "resource " << id;
    }
}

TEST_F(ArtTest, PicturesWithAlphaArePremultiplied) {
    for (const int id : {106, 108, 110, 111}) {
        const OwnedImage image = load(id);
        int violations = 0;
        for (int y = 0; y < image->height; ++y)
            for (int x = 0; x < image->width; ++x) {
                const Bgra c = pixel(*image, x, y);
                violations += std::max({c.blue, c.green, c.red}) > c.alpha;
            }
        EXPECT_EQ(violations, 0) << "resource " << id;
    }
}

// The sheet's sprite rows that the panels are composed from (x, y, width, height).
const Area kSprites[] = {{0, 0, 15, 18},   {15, 0, 8, 18},  {23, 0, 15, 18}, {0, 18, 100, 24},
                         {0, 42, 100, 27}, {0, 69, 15, 6},  {15, 69, 8, 6},  {23, 69, 15, 6},
                         {0, 75, 15, 6},   {23, 75, 15, 6}, {0, 81, 15, 6},  {15, 81, 8, 6},
                         {23, 81, 15, 6},  {38, 0, 15, 18}, {53, 0, 8, 18},  {61, 0, 15, 18},
                         {38, 69, 0, 0},   {39, 69, 0, 0},  {40, 69, 0, 0},  {38, 70, 0, 0},
                         {39, 70, 0, 0},   {40, 70, 0, 0},  {38, 71, 0, 0},  {39, 71, 0, 0},
                         {40, 71, 0, 0},   {41, 69, 50, 35}};

std::vector<Bgra> column(const Image& sheet, const Area& sprite, int x) {
    std::vector<Bgra> pixels;
    for (int y = 0; y < sprite.height; ++y)
        pixels.push_back(pixel(sheet, sprite.x + x, sprite.y + y));
    return pixels;
}

std::vector<Bgra> row(const Image& sheet, const Area& sprite, int y) {
    std::vector<Bgra> pixels;
    for (int x = 0; x < sprite.width; ++x)
        pixels.push_back(pixel(sheet, sprite.x + x, sprite.y + y));
    return pixels;
}

// Middles are tiled between their caps and edges tiled downwards: any column (or row) that
// differs from its neighbours shows as a seam every 8 (or 6) pixels.
TEST_F(ArtTest, TiledSkinPiecesRepeatWithoutSeams) {
    const OwnedImage sheet = load(106);
    for (const auto [left, middle, right] : {std::array{0, 1, 2}, std::array{13, 14, 15},
                                             std::array{5, 6, 7}, std::array{10, 11, 12}}) {
        const Area& m = kSprites[middle];
        const std::vector<Bgra> edge = column(*sheet, kSprites[left], kSprites[left].width - 1);
        for (int x = 0; x < m.width; ++x)
            EXPECT_EQ(column(*sheet, m, x), edge) << "sprite " << middle << " column " << x;
        EXPECT_EQ(column(*sheet, kSprites[right], 0), edge) << "sprite " << right;
        for (const Bgra& c : column(*sheet, m, 0))
            EXPECT_EQ(c.alpha, 255) << "sprite " << middle;
    }
    for (const int edge : {8, 9})
        for (int y = 1; y < kSprites[edge].height; ++y)
            EXPECT_EQ(row(*sheet, kSprites[edge], y), row(*sheet, kSprites[edge], 0))
                << "sprite " << edge << " row " << y;
}

// The frame box's centre is filled with sample 20 next to the edge pieces, and the outline
// round the thumbnail is drawn in samples 16-24: they must be opaque colours (only colour
// bytes are read), the fill must continue the edges, and the outline must set the picture in.
TEST_F(ArtTest, OutlineSamplesAreOpaqueAndTheFillContinuesTheFrame) {
    const OwnedImage sheet = load(106);
    std::vector<Bgra> samples;
    for (int row = 16; row <= 24; ++row) {
        samples.push_back(pixel(*sheet, kSprites[row].x, kSprites[row].y));
        EXPECT_EQ(samples.back().alpha, 255) << "sample row " << row;
    }
    const Bgra fill = samples[20 - 16];
    const Area& leftEdge = kSprites[8];
    const Area& rightEdge = kSprites[9];
    for (int y = 0; y < leftEdge.height; ++y) {
        EXPECT_EQ(pixel(*sheet, leftEdge.x + leftEdge.width - 1, leftEdge.y + y), fill);
        EXPECT_EQ(pixel(*sheet, rightEdge.x, rightEdge.y + y), fill);
    }
    const int top = brightness(samples[17 - 16]), left = brightness(samples[19 - 16]);
    const int bottom = brightness(samples[23 - 16]), right = brightness(samples[21 - 16]);
    EXPECT_LT(std::max(top, left), std::min(bottom, right));
}

// A caption button shows the centre columns of its band, and draws the word's shadow one pixel
// right and down of the word.
TEST_F(ArtTest, EachCaptionSitsInItsBandCentredOnItsButton) {
    struct Band {
        int row, buttonWidth;
    };
    const OwnedImage atlas = load(107);
    for (const auto [row, buttonWidth] :
         {Band{0, 71}, Band{24, 36}, Band{48, 76}, Band{72, 36}, Band{96, 40}, Band{120, 110}}) {
        int left = atlas->width, right = -1, top = atlas->height, bottom = -1;
        bool softEdges = false;
        for (int y = row; y < row + 24; ++y)
            for (int x = 0; x < atlas->width; ++x) {
                const int v = *pixelAt(*atlas, x, y);
                if (v == 0) continue;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
                softEdges |= v < 255;
            }
        const int windowLeft = (atlas->width - buttonWidth) / 2;
        const int windowRight = windowLeft + buttonWidth - 1;
        SCOPED_TRACE("band " + std::to_string(row));
        ASSERT_GE(right, 0) << "no ink";
        EXPECT_GE(left, windowLeft);
        EXPECT_LT(right, windowRight) << "no room for the shadow";
        EXPECT_LE(std::abs((left - windowLeft) - (windowRight - right)), 1) << "not centred";
        EXPECT_LT(bottom, row + 23) << "no room for the shadow";
        EXPECT_TRUE(softEdges) << "not anti-aliased";
    }
}

// ---- the frame skin ------------------------------------------------------------------------

constexpr int kMagenta = 0xFF00FF;

struct Skin {
    int width = 0, height = 0;
    std::vector<int> rgb; // top row first

    bool magenta(int x, int y) const { return rgb[std::size_t(y) * width + x] == kMagenta; }
};

Skin loadSkin() {
    platform::Bitmap* bitmap = platform::loadBitmapResource(101);
    const platform::BitmapInfo info = platform::getBitmapInfo(bitmap);
    Skin skin{info.width, info.height, {}};
    for (int y = 0; y < info.height; ++y) {
        const std::uint8_t* line = info.bits + std::size_t(info.height - 1 - y) * info.rowBytes;
        for (int x = 0; x < info.width; ++x)
            skin.rgb.push_back(line[x * 3 + 2] << 16 | line[x * 3 + 1] << 8 | line[x * 3]);
    }
    platform::deleteBitmap(bitmap);
    return skin;
}

// A corner piece and which of its corners is the window's outer corner.
struct CornerPiece {
    Area area;
    bool right, bottom;
};
const CornerPiece kCornerPieces[] = {{{0, 16, 20, 29}, false, false},
                                     {{28, 16, 44, 29}, true, false},
                                     {{0, 45, 25, 25}, false, true},
                                     {{47, 45, 25, 25}, true, true}};

// The magenta pixels of a piece, as offsets from its outer corner (0, 0) inwards.
std::vector<std::pair<int, int>> cutOut(const Skin& skin, const CornerPiece& piece) {
    std::vector<std::pair<int, int>> cut;
    for (int dy = 0; dy < piece.area.height; ++dy)
        for (int dx = 0; dx < piece.area.width; ++dx) {
            const int x =
                piece.right ? piece.area.x + piece.area.width - 1 - dx : piece.area.x + dx;
            const int y =
                piece.bottom ? piece.area.y + piece.area.height - 1 - dy : piece.area.y + dy;
            if (skin.magenta(x, y)) cut.emplace_back(dx, dy);
        }
    return cut;
}

// The window shape cuts out the magenta pixels of the four corner pieces: they must form one
// rounded corner each (a staircase hugging the outer corner, the same at all four corners), and
// no drawn piece may show magenta anywhere else.
TEST(FrameSkin, MagentaLiesExactlyOutsideTheRoundedCorners) {
    const Skin skin = loadSkin();
    ASSERT_EQ((std::vector{skin.width, skin.height}), (std::vector{72, 70}));
    const auto reference = cutOut(skin, kCornerPieces[0]);
    ASSERT_FALSE(reference.empty());
    for (const CornerPiece& piece : kCornerPieces) {
        const auto cut = cutOut(skin, piece);
        SCOPED_TRACE("piece at " + std::to_string(piece.area.x) + "," +
                     std::to_string(piece.area.y));
        EXPECT_EQ(cut, reference) << "the corners differ";
        for (const auto& [dx, dy] : cut) {
            EXPECT_LT(std::max(dx, dy), 12) << "magenta away from the corner";
            const auto inCut = [&](int x, int y) {
                return x < 0 || y < 0 || std::ranges::count(cut, std::pair{x, y}) == 1;
            };
            EXPECT_TRUE(inCut(dx - 1, dy) && inCut(dx, dy - 1)) << "a hole in the window";
        }
    }
    // The caption band between the corners and the pointer-over images are drawn whole.
    for (const Area& drawn :
         {Area{20, 16, 8, 29}, Area{12, 28, 60, 17}, Area{29, 0, 16, 16}, Area{47, 0, 16, 16}})
        for (int y = drawn.y; y < drawn.y + drawn.height; ++y)
            for (int x = drawn.x; x < drawn.x + drawn.width; ++x)
                EXPECT_FALSE(skin.magenta(x, y)) << x << "," << y;
}

TEST(FrameSkin, PointerOverButtonsLookDifferentFromTheBandAtRest) {
    const Skin skin = loadSkin();
    for (const int x : {29, 47}) {
        int differing = 0;
        for (int y = 0; y < 16; ++y)
            for (int dx = 0; dx < 16; ++dx)
                differing += skin.rgb[y * 72 + x + dx] != skin.rgb[(23 + y) * 72 + x + dx];
        EXPECT_GT(differing, 16 * 16 / 4) << "button at " << x;
    }
}

// The game screen draws its corner arcs over the bottom corners of the shaped window: the arc
// must cover the stepped edge the shape leaves, and leave the inside of the corner clear.
TEST_F(ArtTest, CornerArcsLieOnTheShapedBottomCorners) {
    const Skin skin = loadSkin();
    for (const auto& [id, piece] :
         {std::pair{110, kCornerPieces[3]}, std::pair{111, kCornerPieces[2]}}) {
        const OwnedImage arc = load(id);
        SCOPED_TRACE("resource " + std::to_string(id));
        // Outside the window: the magenta cut, and past the piece's left or right and bottom
        // sides, which are the window's own edges; its other two sides continue the window.
        const auto outside = [&](int x, int y) {
            if (y >= 25 || (piece.right ? x >= 25 : x < 0)) return true;
            if (y < 0 || x < 0 || x >= 25) return false;
            return skin.magenta(piece.area.x + x, piece.area.y + y);
        };
        const auto outsideWithin = [&](int x, int y, int reach) {
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx)
                    if ((reach > 1 || dx == 0 || dy == 0) && outside(x + dx, y + dy)) return true;
            return false;
        };
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x) {
                if (outside(x, y)) continue;
                const int alpha = pixel(*arc, x, y).alpha;
                if (outsideWithin(x, y, 1)) {
                    EXPECT_GT(alpha, 0) << "edge pixel " << x << "," << y;
                } else if (!outsideWithin(x, y, 2)) {
                    EXPECT_EQ(alpha, 0) << "inner pixel " << x << "," << y;
                }
            }
    }
}

// ---- the sample title's icon, click and tunes ---------------------------------------------

const fs::path kSample = kSourceRoot / "titles" / "sample";

TEST(SampleTitle, TheIconLoadsAtCaptionAndDialogSizes) {
    for (const int size : {16, 32}) {
        const std::unique_ptr<platform::Icon, decltype(&platform::destroyIcon)> icon(
            platform::loadIconFile((kSample / "app.ico").c_str(), size, size),
            &platform::destroyIcon);
        ASSERT_TRUE(icon) << size;
        EXPECT_EQ(platform::getIconSize(icon.get()), (platform::Size{size, size}));
        const auto alphaAt = [&](int x, int y) { return icon->pixels[(y * size + x) * 4 + 3]; };
        EXPECT_EQ(alphaAt(0, 0), 0) << "the rounded corner is not clear";
        EXPECT_EQ(alphaAt(size / 2, size / 2), 255) << "the middle is not opaque";
    }
}

std::uint32_t le(const Bytes& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | b.at(at + i);
    return value;
}

TEST(SampleTitle, TheClickIsAShortSoftPcmSound) {
    const Bytes wav = readFile(kSample / "BLEEP3.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4) +
                  std::string(wav.begin() + 8, wav.begin() + 16),
              "RIFFWAVEfmt ");
    EXPECT_EQ(le(wav, 4, 4), wav.size() - 8);
    EXPECT_EQ(le(wav, 20, 2), 1u) << "not PCM";
    const std::uint32_t channels = le(wav, 22, 2), rate = le(wav, 24, 4), bits = le(wav, 34, 2);
    ASSERT_EQ(bits, 16u);
    ASSERT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    const std::uint32_t dataBytes = le(wav, 40, 4);
    ASSERT_EQ(dataBytes, wav.size() - 44);
    const std::size_t count = dataBytes / 2 / channels;
    EXPECT_LT(double(count) / rate, 0.2) << "not short";
    int peak = 0;
    for (std::size_t i = 0; i < dataBytes / 2; ++i)
        peak = std::max(peak, std::abs(std::int16_t(le(wav, 44 + 2 * i, 2))));
    EXPECT_GT(peak, 32767 / 20) << "inaudible";
    EXPECT_LT(peak, 32767 / 2) << "not soft";
    // Starting or stopping away from silence pops.
    EXPECT_LT(std::abs(std::int16_t(le(wav, 44, 2))), 600);
    EXPECT_LT(std::abs(std::int16_t(le(wav, wav.size() - 2, 2))), 600);
}

std::uint32_t be(const Bytes& b, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | b.at(at + i);
    return value;
}

// Walks every track of a Standard MIDI file; a synthesiser accepts a broken file silently, so
// the structure is checked here: chunk lengths, events, an end-of-track closing each track, and
// every note that starts also ending.
void expectWellFormedMidi(const fs::path& path) {
    SCOPED_TRACE(path.filename().string());
    const Bytes midi = readFile(path);
    ASSERT_GE(midi.size(), 14u);
    ASSERT_EQ(std::string(midi.begin(), midi.begin() + 4), "MThd");
    ASSERT_EQ(be(midi, 4, 4), 6u);
    const std::uint32_t tracks = be(midi, 10, 2);
    std::size_t at = 14;
    int notes = 0;
    for (std::uint32_t track = 0; track < tracks; ++track) {
        ASSERT_EQ(std::string(midi.begin() + at, midi.begin() + at + 4), "MTrk");
        const std::size_t end = at + 8 + be(midi, at + 4, 4);
        ASSERT_LE(end, midi.size());
        at += 8;
        std::vector<int> sounding(16 * 128, 0);
        bool ended = false;
        while (at < end && !ended) {
            while (midi.at(at++) & 0x80) {
            } // delta time
            const int status = midi.at(at++);
            ASSERT_TRUE(status & 0x80) << "running status or garbage at " << at;
            if (status == 0xFF) {
                const int type = midi.at(at++);
                const std::uint32_t length = midi.at(at++);
                ended = type == 0x2F;
                at += length;
            } else {
                const int kind = status & 0xF0, key = midi.at(at), velocity = midi.at(at + 1);
                const int slot = (status & 0x0F) * 128 + key;
                if (kind == 0x90 && velocity > 0) ++sounding[slot], ++notes;
                if (kind == 0x80 || (kind == 0x90 && velocity == 0)) --sounding[slot];
                at += kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            }
        }
        EXPECT_TRUE(ended) << "track " << track << " has no end";
        EXPECT_EQ(at, end) << "track " << track << " length";
        EXPECT_TRUE(std::ranges::all_of(sounding, [](int n) { return n == 0; })) << "hanging notes";
    }
    EXPECT_EQ(at, midi.size());
    EXPECT_GT(notes, 8);
}

TEST(SampleTitle, TheTunesAreWellFormedMidiFiles) {
    expectWellFormedMidi(kSample / "music.mid");
    expectWellFormedMidi(kSample / "final.mid");
}

// ---- titles --------------------------------------------------------------------------------

std::string setting(const fs::path& ini, const char* key) {
    char value[260];
    platform::readProfileString("MAIN", key, "<absent>", value, sizeof value, ini.c_str());
    return value;
}

// Every key is read by the game; integer keys are mandatory, string keys optional, and a file a
// title names must be in its folder.
TEST(Titles, EveryTitleHoldsTheFilesItNames) {
    const char* const integers[] = {
        "image_w",     "image_h",           "scr_cx", "scr_cy", "scr_blank_x",
        "scr_blank_y", "showtimecompletion"};
    const char* const files[] = {"image", "finaltext", "bckgmusic", "finalmusic"};
    const fs::path titles = kSourceRoot / "tests" / "titles";
    for (const fs::path& folder : {kSample, titles / "three_by_three", titles / "one_by_four",
                                   titles / "odd_size", titles / "minimal"}) {
        const fs::path ini = folder / "gsetup.ini";
        SCOPED_TRACE(folder.string());
        ASSERT_TRUE(fs::exists(ini));
        for (const char* key : integers)
            EXPECT_NE(setting(ini, key), "<absent>") << key;
        for (const char* key : files) {
            const std::string name = setting(ini, key);
            if (name != "<absent>" && !name.empty()) {
                EXPECT_TRUE(fs::is_regular_file(folder / name)) << key << "=" << name;
            }
        }
        EXPECT_FALSE(setting(ini, "image").empty());
    }
    for (const char* key : {"name", "finaltext", "bckgmusic", "finalmusic"})
        EXPECT_NE(setting(kSample / "gsetup.ini", key), "<absent>") << "the sample sets every key";
    for (const char* key : {"name", "finaltext", "bckgmusic", "finalmusic"})
        EXPECT_EQ(setting(titles / "minimal" / "gsetup.ini", key), "<absent>") << key;
}

// ---- regeneration --------------------------------------------------------------------------

TEST(Generator, RegeneratingGivesTheCommittedBytes) {
    std::string pattern = (fs::temp_directory_path() / "puzzle-art-XXXXXX").string();
    const fs::path out = ::mkdtemp(pattern.data());
    const std::string command = std::string(ASSET_GENERATOR) + " '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), out);
        EXPECT_TRUE(readFile(entry.path()) == readFile(kSourceRoot / relative))
            << relative << " differs from the committed file: run asset_generator on the tree";
        ++files;
    }
    fs::remove_all(out);
    EXPECT_EQ(files, 11);
}

} // namespace
