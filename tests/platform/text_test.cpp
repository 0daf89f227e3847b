// Tests of fonts and text drawing: Windows height rules on the faces fontconfig finds, line
// breaking, placement, clipping, prefixes, colours and the handling of hostile strings.
#include "platform/core/dc.h"
#include "platform/core/text.h"
#include "platform/system.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace platform;

constexpr ColourRef kWhite = rgb(255, 255, 255);
constexpr ColourRef kBlack = rgb(0, 0, 0);

// The fonts the program creates: the message text, the dialog text and the caption buttons.
constexpr FontRequest kMessageFont{17, 600, false, kFamilySwiss, "Arial"};
// A negative height asks for an em of 11 pixels in the face named.
constexpr FontRequest kDialogFont{-11, 400, false, kFamilySwiss, "MS Sans Serif"};
// No face is named, only the family.
constexpr FontRequest kButtonFont{-11, 400, false, kFamilySwiss, nullptr};

using FontPtr = std::unique_ptr<Font, decltype(&deleteFont)>;
// Owns the font and deletes it with deleteFont when the pointer goes.
FontPtr makeFont(const FontRequest& request) {
    return {createFont(request), &deleteFont};
}

// A memory context over a white 24-bit bitmap, with the pixel reading the tests need.
class Canvas {
  public:
    // createDibSection hands back the pixel bits through bits_, which are then all set to 0xFF so
    // every pixel starts white.
    Canvas(int width, int height) : width_(width), height_(height) {
        bitmap_ = createDibSection(width, height, &bits_);
        dc_ = createMemoryDc();
        selectBitmap(dc_, bitmap_);
        std::memset(bits_, 0xFF, std::size_t(rowBytes()) * height);
    }
    // Selects nullptr, which the tests use to go back to the default font, before the context and
    // bitmap are deleted.
    ~Canvas() {
        selectFont(dc_, nullptr);
        deleteDc(dc_);
        deleteBitmap(bitmap_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Dc* dc() const { return dc_; }
    // Each row of 3-byte pixels is rounded up to a multiple of 4 bytes: width 10 needs 30 bytes
    // and takes 32.
    int rowBytes() const { return (width_ * 3 + 3) / 4 * 4; }

    ColourRef pixel(int x, int y) const {
        // Row y is found at height - 1 - y, the rows lying bottom up, and a pixel's bytes are
        // blue, green, red.
        const std::uint8_t* p = bits_ + std::size_t(height_ - 1 - y) * rowBytes() + x * 3;
        return rgb(p[2], p[1], p[0]);
    }

    // The smallest rectangle holding every pixel that is not the given colour.
    Rect boundsOfAllBut(ColourRef colour) const {
        // Starts inverted, left and top at the far edges and right and bottom at 0, so the first
        // pixel found sets it; if no pixel differs it stays empty and an empty Rect is returned.
        Rect bounds{width_, height_, 0, 0};
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                if (pixel(x, y) != colour)
                    bounds = {std::min(bounds.left, x), std::min(bounds.top, y),
                              std::max(bounds.right, x + 1), std::max(bounds.bottom, y + 1)};
        return bounds.empty() ? Rect{} : bounds;
    }
    Rect ink() const { return boundsOfAllBut(kWhite); }

    int countOf(ColourRef colour) const {
        int count = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x)
                count += pixel(x, y) == colour;
        return count;
    }

    // Draws in black on a transparent background and returns what drawText returned.
    int draw(std::string_view text, Rect rect, std::uint32_t flags) {
        setBackgroundMode(dc_, BackgroundMode::Transparent);
        setTextColour(dc_, kBlack);
        return drawText(dc_, text.data(), int(text.size()), &rect, flags);
    }

  private:
    int width_, height_;
    std::uint8_t* bits_ = nullptr;
    Bitmap* bitmap_ = nullptr;
    Dc* dc_ = nullptr;
};

int extentOf(Dc* dc, std::string_view text) {
    return getTextExtent(dc, text).width;
}

bool contains(const Rect& outer, const Rect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// ---- font sizes ---------------------------------------------------------------------------

TEST(FontMetrics, WindowsHeightRulesOnTheFacesFound) {
    // A negative height is the em, a positive one the whole cell; the expected cells are
    // Arial's, which the face found for each request must share. Capital H spans the cap height
    // (0.69 em) rendered at the em asked for.
    struct Case {
        const char* name;
        FontRequest request;
        // Expected height, ascent and descent in pixels, and the fewest and most rows the capital
        // H may cover.
        int height, ascent, descent, capRowsMin, capRowsMax;
    } cases[] = {
        {"em 11", {-11, 400, false, 0, "Arial"}, 12, 10, 2, 7, 8},
        {"cell 17, bold", kMessageFont, 17, 14, 3, 10, 11},
        {"dialog face", kDialogFont, 12, 10, 2, 7, 8},
        {"sans family, no face", kButtonFont, 12, 10, 2, 7, 8},
    };
    // For an em of 11, 0.69 × 11 ≈ 7.6, so the H covers 7 or 8 rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(60, 40);
        const FontPtr font = makeFont(c.request);
        selectFont(canvas.dc(), font.get());
        const TextMetrics metrics = getTextMetrics(canvas.dc());
        EXPECT_EQ(metrics.height, c.height);
        EXPECT_EQ(metrics.ascent, c.ascent);
        EXPECT_EQ(metrics.descent, c.descent);
        // The average width must lie within 2 pixels of an x's.
        EXPECT_NEAR(metrics.averageCharWidth, extentOf(canvas.dc(), "x"), 2);
        // A text extent is one cell high, whatever the text.
        EXPECT_EQ(getTextExtent(canvas.dc(), "x").height, c.height);

        // Drawn at (10, 5) in a 60 by 40 canvas, so the whole H lands inside it.
        canvas.draw("H", {10, 5, 60, 40}, kTextSingleLine);
        EXPECT_GE(canvas.ink().height(), c.capRowsMin);
        EXPECT_LE(canvas.ink().height(), c.capRowsMax);
    }
}

// For every cell height from 6 to 72 the metrics must give back that height, with ascent and
// descent filling it.
TEST(FontMetrics, EveryPositiveHeightIsTheCellHeight) {
    Canvas canvas(4, 4);
    for (int height = 6; height <= 72; ++height) {
        const FontPtr font = makeFont({height, 400, false, kFamilySwiss, "Arial"});
        selectFont(canvas.dc(), font.get());
        const TextMetrics metrics = getTextMetrics(canvas.dc());
        EXPECT_EQ(metrics.height, height);
        EXPECT_EQ(metrics.ascent + metrics.descent, height);
        // Goes back to the default font before font is deleted at the end of the pass.
        selectFont(canvas.dc(), nullptr);
    }
}

TEST(DefaultFont, DrawsUntilAFontIsSelectedAndCannotBeDeleted) {
    Canvas canvas(200, 40);
    // The default font is 16 pixels high before any font is selected.
    EXPECT_EQ(getTextMetrics(canvas.dc()).height, 16);
    const int width = extentOf(canvas.dc(), "Caption");
    EXPECT_GT(width, 0);

    // Deleting whatever selectFont handed back is a common pattern; for the default font it must
    // not pull the font out from under every other context.
    const FontPtr font = makeFont(kDialogFont);
    // selectFont hands back the font it replaces, here the default one; deleting it must leave the
    // default usable.
    deleteFont(selectFont(canvas.dc(), font.get()));
    selectFont(canvas.dc(), nullptr);
    // Going back to the default gives the same width as before.
    EXPECT_EQ(extentOf(canvas.dc(), "Caption"), width);
    canvas.draw("Caption", {0, 0, 200, 40}, kTextSingleLine);
    EXPECT_FALSE(canvas.ink().empty());
}

// ---- lines --------------------------------------------------------------------------------

TEST(WordBreak, LinesFromSpacesAndExplicitBreaks) {
    Canvas canvas(400, 200);
    const FontPtr font = makeFont(kMessageFont);
    selectFont(canvas.dc(), font.get());
    Dc* dc = canvas.dc();
    // fits is the width of two words, so a rectangle that wide holds two words a line and one
    // pixel less holds one.
    const int fits = extentOf(dc, "alpha beta");
    struct Case {
        const char* name;
        const char* text;
        int width, lines;
        const char* widest = nullptr; // a word wider than the rectangle, which then widens
    } cases[] = {
        {"two words fit exactly", "alpha beta alpha beta alpha", fits, 3},
        {"one pixel short", "alpha beta alpha beta alpha", fits - 1, 5},
        {"runs of spaces vanish at a break", "alpha    beta", extentOf(dc, "alpha"), 2},
        {"CR LF, LF and CR each break once", "one\r\ntwo\nthree\rfour", 380, 4},
        {"an empty line between breaks", "one\n\ntwo", 380, 3},
        {"a break at the end adds no line", "one\r\n", 380, 1},
        {"nothing", "", 380, 0},
        {"a long word keeps a line of its own", "a incomprehensibilities b", extentOf(dc, "a b"), 3,
         "incomprehensibilities"},
    };
    const int lineHeight = getTextMetrics(dc).height;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rectangle starts 10 pixels high; measuring sets its bottom to the lines' height and
        // keeps its left at 10 despite kTextCenter.
        Rect rect{10, 20, 10 + c.width, 30};
        const int height = drawText(dc, c.text, -1, &rect,
                                    kTextCalcRect | kTextNoPrefix | kTextWordBreak | kTextCenter);
        EXPECT_EQ(height, c.lines * lineHeight);
        // A word wider than the rectangle widens it to that word's extent: "incomprehensibilities"
        // takes a line of its own, giving three lines.
        const int right = 10 + (c.widest ? extentOf(dc, c.widest) : c.width);
        EXPECT_EQ(rect, (Rect{10, 20, right, 20 + c.lines * lineHeight}));
    }
}

TEST(WordBreak, DrawsTheLinesItMeasured) {
    Canvas canvas(300, 120);
    const FontPtr font = makeFont(kMessageFont);
    selectFont(canvas.dc(), font.get());
    const int lineHeight = getTextMetrics(canvas.dc()).height;
    const Rect rect{10, 10, 10 + extentOf(canvas.dc(), "alpha beta"), 120};
    const int height = canvas.draw("alpha beta alpha beta alpha", rect, kTextWordBreak);
    EXPECT_EQ(height, 3 * lineHeight);
    const Rect ink = canvas.ink();
    // The last ink lies in the third line: below two line heights from the top and no lower than
    // three.
    EXPECT_GT(ink.bottom, rect.top + 2 * lineHeight);
    EXPECT_LE(ink.bottom, rect.top + 3 * lineHeight);
    EXPECT_TRUE(contains(rect, ink));
}

TEST(CalcRect, FitsLinesWithoutWordBreak) {
    // No font is selected, so the default font measures.
    Canvas canvas(10, 10);
    Dc* dc = canvas.dc();
    const int lineHeight = getTextMetrics(dc).height;
    // A 1 by 1 rectangle grows to the text's width and one line's height from its top left.
    Rect single{5, 7, 6, 8};
    EXPECT_EQ(drawText(dc, "one line", -1, &single, kTextCalcRect | kTextSingleLine), lineHeight);
    EXPECT_EQ(single, (Rect{5, 7, 5 + extentOf(dc, "one line"), 7 + lineHeight}));

    Rect lines{5, 7, 6, 8};
    // Without kTextSingleLine the breaks make lines, and the rectangle takes the widest, "much
    // longer".
    EXPECT_EQ(drawText(dc, "short\nmuch longer", -1, &lines, kTextCalcRect), 2 * lineHeight);
    EXPECT_EQ(lines, (Rect{5, 7, 5 + extentOf(dc, "much longer"), 7 + 2 * lineHeight}));

    // A single line ignores line breaks, and an opaque background is not drawn while measuring.
    Rect joined{5, 7, 6, 8};
    drawText(dc, "a\r\nb", -1, &joined, kTextCalcRect | kTextSingleLine);
    EXPECT_EQ(joined.right, 5 + extentOf(dc, "ab"));
    EXPECT_TRUE(canvas.ink().empty());
}

// ---- placement, background and colour -----------------------------------------------------

TEST(Placement, OpaqueCellFollowsAlignment) {
    // 200 by 50 pixels; with the 12-pixel dialog cell, centring puts the cell (50 - 12) / 2 = 19
    // pixels down and bottom alignment 38.
    const Rect rect{20, 10, 220, 60};
    struct Case {
        const char* name;
        std::uint32_t flags;
        int expectedTop; // from rect.top
        char horizontal; // 'l', 'c' or 'r'
        bool placed;     // placed vertically: the result counts from the rectangle's top
    } cases[] = {
        {"left, top", kTextLeft | kTextTop, 0, 'l', false},
        {"centred both ways", kTextCenter | kTextVCenter | kTextSingleLine, (50 - 12) / 2, 'c',
         true},
        {"right, bottom", kTextRight | kTextBottom | kTextSingleLine, 50 - 12, 'r', true},
        {"vertical centring needs a single line", kTextCenter | kTextVCenter, 0, 'c', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(240, 80);
        const FontPtr font = makeFont(kDialogFont);
        Dc* dc = canvas.dc();
        selectFont(dc, font.get());
        ASSERT_EQ(getTextMetrics(dc).height, 12);
        const int width = extentOf(dc, "Loading...");
        // Centred text starts at 20 + (200 - width) / 2, right-aligned text width pixels before
        // 220.
        const int left = c.horizontal == 'l'   ? rect.left
                         : c.horizontal == 'r' ? rect.right - width
                                               : rect.left + (rect.width() - width) / 2;
        const Rect cell{left, rect.top + c.expectedTop, left + width,
                        rect.top + c.expectedTop + 12};

        setBackgroundMode(dc, BackgroundMode::Opaque);
        setBackgroundColour(dc, rgb(255, 255, 0));
        setTextColour(dc, rgb(0, 0, 160));
        Rect r = rect;
        const int returned = drawText(dc, "Loading...", -1, &r, c.flags);
        // An opaque background paints the whole cell, so the ink is exactly the cell.
        EXPECT_EQ(canvas.ink(), cell);
        // The result counts from the rectangle's top when the text was placed vertically: 12 + 19
        // = 31 centred, 12 + 38 = 50 at the bottom; otherwise it is the 12-pixel line.
        EXPECT_EQ(returned, 12 + (c.placed ? c.expectedTop : 0));
        // The cell's top-left corner is background, not text.
        EXPECT_EQ(canvas.pixel(cell.left, cell.top), rgb(255, 255, 0));
    }
}

TEST(Placement, TransparentTextLeavesTheBackgroundAndIsCentred) {
    Canvas canvas(240, 80);
    Dc* dc = canvas.dc();
    const FontPtr font = makeFont(kMessageFont);
    selectFont(dc, font.get());
    setBackgroundColour(dc, rgb(255, 255, 0));
    const Rect rect{20, 10, 220, 70};
    canvas.draw("Loading...", rect, kTextCenter | kTextVCenter | kTextSingleLine);
    // The background colour is yellow, yet in transparent mode no pixel takes it.
    EXPECT_EQ(canvas.countOf(rgb(255, 255, 0)), 0);
    const Rect ink = canvas.ink();
    // The margins left and right must match within 2 pixels, those above and below within 3.
    EXPECT_NEAR(ink.left - rect.left, rect.right - ink.right, 2);
    EXPECT_NEAR(ink.top - rect.top, rect.bottom - ink.bottom, 3);
}

TEST(Colour, GlyphInsidesTakeTheTextColourAndEdgesBlend) {
    Canvas canvas(120, 120);
    Dc* dc = canvas.dc();
    const FontPtr font = makeFont({-90, 700, false, kFamilySwiss, "Arial"});
    selectFont(dc, font.get());
    const ColourRef colour = rgb(200, 30, 90);
    setTextColour(dc, colour);
    setBackgroundMode(dc, BackgroundMode::Transparent);
    Rect rect{10, 0, 120, 120};
    drawText(dc, "I", -1, &rect, kTextSingleLine);
    const Rect ink = canvas.ink();
    ASSERT_GT(ink.width(), 6);
    // The middle of the ink lies inside the stem and takes the exact text colour.
    EXPECT_EQ(canvas.pixel((ink.left + ink.right) / 2, (ink.top + ink.bottom) / 2), colour);
    // Pixels that are neither the text colour nor white are blends at the glyph's edges.
    const int blended = 120 * 120 - canvas.countOf(colour) - canvas.countOf(kWhite);
    EXPECT_GT(blended, 0);
}

// ---- clipping -----------------------------------------------------------------------------

TEST(Clipping, TextStaysInItsRectangleUnlessToldNotTo) {
    // 30 by 8 pixels, lower than the 16-pixel default cell and narrower than the text, so
    // unclipped text spills out.
    const Rect rect{10, 10, 40, 18};
    for (const bool noClip : {false, true}) {
        SCOPED_TRACE(noClip ? "no clip" : "clipped");
        Canvas canvas(200, 40);
        canvas.draw("Loading... Loading...", rect, kTextSingleLine | (noClip ? kTextNoClip : 0u));
        EXPECT_EQ(contains(rect, canvas.ink()), !noClip);
        EXPECT_FALSE(canvas.ink().empty());
    }
}

TEST(Clipping, ClipRegionStopsDrawingOutsideIt) {
    Canvas canvas(200, 40);
    const Rect allowed{0, 0, 50, 40};
    // kTextNoClip leaves the clip region as the only limit: the ink stays left of 50 yet reaches
    // past 45.
    selectClipRegion(canvas.dc(), Region(allowed));
    canvas.draw("Loading... Loading...", {10, 10, 190, 40}, kTextSingleLine | kTextNoClip);
    EXPECT_TRUE(contains(allowed, canvas.ink()));
    EXPECT_GT(canvas.ink().right, 45);

    // With the region removed, the 190-pixel rectangle lets the text run past 60.
    selectClipRegion(canvas.dc(), std::nullopt);
    canvas.draw("Loading... Loading...", {10, 10, 190, 40}, kTextSingleLine);
    EXPECT_GT(canvas.ink().right, 60);
}

// ---- prefixes -----------------------------------------------------------------------------

TEST(Prefix, AmpersandsAreTakenOutUnlessNoPrefix) {
    Canvas canvas(200, 40);
    Dc* dc = canvas.dc();
    // && shows one &, a lone & is dropped and marks the next character, and a trailing & is
    // dropped; &&&x is an & followed by a marked x.
    struct Case {
        const char* text;
        std::uint32_t flags;
        const char* shown;
    } cases[] = {
        {"A&&B", 0, "A&B"},
        {"&File", 0, "File"},
        {"Tail&", 0, "Tail"},
        {"&&&x", 0, "&x"},
        {"A&&B", kTextNoPrefix, "A&&B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Rect rect{0, 0, 1, 1};
        drawText(dc, c.text, -1, &rect, kTextCalcRect | kTextSingleLine | c.flags);
        // The measured width must be that of the text as shown.
        EXPECT_EQ(rect.right, extentOf(dc, c.shown));
    }
}

TEST(Prefix, UnderlinesTheMarkedCharacter) {
    Canvas plain(100, 40), marked(100, 40);
    plain.draw("x", {10, 10, 100, 40}, kTextSingleLine);
    marked.draw("&x", {10, 10, 100, 40}, kTextSingleLine);
    // The underline adds rows below the glyph and none above it.
    EXPECT_EQ(marked.ink().top, plain.ink().top);
    EXPECT_GT(marked.ink().bottom, plain.ink().bottom);
}

// ---- hostile strings ----------------------------------------------------------------------

// Bytes in a buffer of exactly their size, with no terminator to stop an over-read.
std::unique_ptr<char[]> exactBytes(std::string_view bytes) {
    // Exactly bytes.size() bytes are allocated, so any read past the length leaves the allocation.
    auto buffer = std::make_unique<char[]>(bytes.size());
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    return buffer;
}

// Each byte of an invalid sequence reads as its Windows-1252 character: 0x92 as U+2019, 0x82 as
// U+201A, 0x80 as U+20AC, bytes from 0xA0 up as the same code point; a valid four-byte sequence
// stays one character.
TEST(Decoding, InvalidUtf8ReadsAsWindows1252WithinTheLength) {
    Canvas canvas(400, 40);
    Dc* dc = canvas.dc();
    struct Case {
        const char* name;
        std::string_view raw;
        const char* shown; // UTF-8
    } cases[] = {
        {"Latin-1 letter", "caf\xE9", "caf\u00E9"},
        {"Windows-1252 quote", "don\x92t", "don\u2019t"},
        {"overlong slash", "\xC0\xAF", "\u00C0\u00AF"},
        {"encoded surrogate", "\xED\xA0\x80", "\u00ED\u00A0\u20AC"},
        {"sequence cut by the end", "\xE2\x82", "\u00E2\u201A"},
        {"lead byte cut by the end", "\xC3", "\u00C3"},
        {"valid four bytes", "\xF0\x9F\x98\x80z", "\U0001F600z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bytes = exactBytes(c.raw);
        Rect rect{0, 0, 1, 1};
        drawText(dc, bytes.get(), int(c.raw.size()), &rect, kTextCalcRect | kTextSingleLine);
        EXPECT_EQ(rect.right, extentOf(dc, c.shown));
        // getTextExtent must decode the same bytes alike.
        EXPECT_EQ(extentOf(dc, {bytes.get(), c.raw.size()}), extentOf(dc, c.shown));
        // A word-breaking draw of the same bytes must stay within the length; its result is not
        // checked.
        drawText(dc, bytes.get(), int(c.raw.size()), &rect, kTextWordBreak);
    }
}

TEST(Decoding, LengthLimitsTheText) {
    Canvas canvas(200, 40);
    Dc* dc = canvas.dc();
    Rect rect{0, 0, 1, 1};
    // A length of 3 takes abc, and -1 runs to the terminator.
    drawText(dc, "abcdef", 3, &rect, kTextCalcRect | kTextSingleLine);
    EXPECT_EQ(rect.right, extentOf(dc, "abc"));
    drawText(dc, "abcdef", -1, &rect, kTextCalcRect | kTextSingleLine);
    EXPECT_EQ(rect.right, extentOf(dc, "abcdef"));
    // A length of 0 measures nothing and returns 0.
    EXPECT_EQ(drawText(dc, "abc", 0, &rect, kTextCalcRect), 0);
}

// ---- a machine without usable fonts -------------------------------------------------------

// Neither the face asked for nor one metric-compatible with Arial is installed, only a serif
// face: that face draws the text.
TEST(MissingFaceDeathTest, ANamedFaceThatIsNotInstalledFallsBackToAnyFace) {
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / "only_a_serif_face";
    std::filesystem::create_directories(folder);
    // The serif face is copied into a folder of its own, so a configuration over that folder knows
    // only this face.
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                               folder / "LiberationSerif-Regular.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    // The fontconfig setup runs in the death test's child process, so the configuration holding
    // only that folder never reaches the other tests; each face asked for must still give a
    // 17-pixel cell, a drawn height and visible ink.
    EXPECT_EXIT(
        {
            FcConfig* config = FcConfigCreate();
            FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder.c_str()));
            FcConfigSetCurrent(config);
            bool drawn = true;
            for (const char* face : {"MS Sans Serif", "Arial", "No Such Face"}) {
                Canvas canvas(100, 40);
                const FontPtr font = makeFont({17, 600, false, kFamilySwiss, face});
                selectFont(canvas.dc(), font.get());
                drawn = drawn && getTextMetrics(canvas.dc()).height == 17 &&
                        canvas.draw("Loading", {0, 0, 100, 40}, kTextWordBreak) > 0 &&
                        !canvas.ink().empty();
            }
            std::exit(drawn ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // Removes the folder once the child has exited.
    std::filesystem::remove_all(folder);
}

// The child sets a configuration with no fonts; the font is still created and selected, then
// width, height, drawn height and ink must all be zero or empty.
TEST(FailedFontDeathTest, WithoutFacesFontsMeasureAndDrawNothing) {
    EXPECT_EXIT(
        {
            FcConfigSetCurrent(FcConfigCreate()); // a configuration that knows no fonts
            Canvas canvas(100, 40);
            const FontPtr font = makeFont(kMessageFont);
            selectFont(canvas.dc(), font.get());
            const bool measuresNothing = getTextExtent(canvas.dc(), "Loading").width == 0 &&
                                         getTextMetrics(canvas.dc()).height == 0;
            const int height = canvas.draw("Loading", {0, 0, 100, 40}, kTextWordBreak);
            std::exit(measuresNothing && height == 0 && canvas.ink().empty() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
