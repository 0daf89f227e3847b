// The screen's floating elements on their own: label buttons, the panel skin, shadow panels,
// the menu and picture panels and the message dialog, over a real back buffer with the
// program's own art.
#include "app/shell_values.h"
#include "compositor/back_buffer.h"
#include "compositor/dirty_grid.h"
#include "imaging/image.h"
#include "platform/headless/headless.h"
#include "ui/label_button.h"
#include "ui/menu_panel.h"
#include "ui/message_dialog.h"
#include "ui/panel_skin.h"
#include "ui/picture_panel.h"

#include "tests/ui/router_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace headless = platform::headless;
using platform::Rect;

// One size shared by the layout, the back buffer and the dirty grid, so all three cover the same
// client area.
constexpr int kClientWidth = 600, kClientHeight = 400;

// A parent that records the commands its buttons report.
class CommandProbe : public Widget {
  public:
    // Records every enabled command in the order received. The return value is not examined by
    // these tests.
    int onCommand(int id, int) override {
        commands.push_back(id);
        return 0;
    }
    // Presses on disabled buttons are kept in a separate list, so a test can tell them apart from
    // enabled commands.
    int onDisabledCommand(int id, int) override {
        disabledCommands.push_back(id);
        return 0;
    }
    std::vector<int> commands, disabledCommands;
};

// A panel with an opaque picture of the given size and the default shadows.
class PlainPanel : public ShadowPanel {
  public:
    void build(int width, int height) {
        picture.reset(createImage(width, height, kFormatBgr24 | kFormatAlpha8));
        fillImage(*picture, 0xFF808080);
        resize(width, height);
        // The shadows are built from the finished picture after resize, so they match the panel's
        // final size.
        buildShadows(*picture);
    }
    // Only the top 18 rows, the height of the title bar, start a drag. The x coordinate does not
    // matter.
    bool canDragAt(int, int y) const override { return y < 18; }

  private:
    OwnedImage picture;
};

// A 600 x 400 client with the router's art loaded, a black back buffer and a clean grid.
class Elements : public testing::Test {
  protected:
    // Installed once for the whole suite, before any image is created.
    static void SetUpTestSuite() { installImageAllocator(std::malloc, std::free, std::realloc); }
    void SetUp() override {
        // The headless state and the message queue are cleared first, so nothing from an earlier
        // test reaches this tree.
        headless::reset();
        emptyQueue();
        screenLayout.clientWidth = kClientWidth;
        screenLayout.clientHeight = kClientHeight;
        openPresenter();
        createBackBuffer(kClientWidth, kClientHeight);
        createDirtyGrid(kClientWidth, kClientHeight);
        publishView(&backBufferDc, &backBufferView);
        setRootScreen(rootScreen());
        // MessageDialog::run pumps messages through this step, which is what lets the timed
        // callbacks in the dialog tests fire during a modal run.
        setModalLoopStep(dispatchNextMessage);
        route(platform::kMsgCreate);
        // Everything that creation marked dirty is flushed, so each test starts with an empty
        // grid.
        clean();
    }
    void TearDown() override {
        route(platform::kMsgDestroy);
        // A widget captured during the test is a local that dies with the test body, so the
        // capture is dropped rather than left pointing at it.
        captureWidget = nullptr;
        freeDirtyGrid();
        releaseBackBuffer();
    }
    static void clean() {
        flushDirty();
        present(nullptr, nullptr);
    }
    // The bounding box of the dirty area over the whole client, or nullopt when nothing is dirty.
    static std::optional<Rect> dirty() {
        Rect box;
        if (!dirtyBounds({0, 0, kClientWidth, kClientHeight}, &box)) return std::nullopt;
        return box;
    }
    // The whole tree drawn over a black buffer.
    static void paintEverything() {
        fillImage(backBufferView, 0);
        setAllDirty();
        route(UM_DRAW);
        clean();
    }
    static std::uint32_t pixel(int x, int y) {
        // Only the colour is compared. The top byte, which getPixel may fill, is masked off.
        return std::uint32_t(getPixel(backBufferView, x, y)) & 0xFFFFFF;
    }
};

// ---- label buttons --------------------------------------------------------------------------

// The byte a tint of colour byte k through mask value m makes of byte c.
std::uint32_t tinted(std::uint32_t c, std::uint32_t k, std::uint32_t m) {
    // Moves c toward k by m/256. For c = 0, k = 255 and m = 255, 65025 >> 8 gives 254, so a full
    // tint never quite reaches k. A negative difference shifts toward minus infinity.
    return std::uint32_t(int(c) + ((int(k) - int(c)) * int(m) >> 8));
}

std::uint32_t tintedBlack(std::uint32_t colour, std::uint32_t m) {
    // The same tint applied to each of red, green and blue, starting from a black background.
    return tinted(0, colour >> 16 & 0xFF, m) << 16 | tinted(0, colour >> 8 & 0xFF, m) << 8 |
           tinted(0, colour & 0xFF, m);
}

TEST_F(Elements, AButtonIsSizedByItsCaptionAndShowsTheMiddleColumnsOfItsBand) {
    struct Case {
        int id, width, captionRow, firstColumn;
    };
    const Case cases[] = {
        {102, 40, 96, 35}, {103, 71, 0, 19},   {104, 36, 72, 37}, {105, 36, 24, 37},
        {106, 76, 48, 17}, {101, 110, 120, 0}, {999, 73, 0, 18}, // no caption of its own
    };
    // The real atlas is swapped for a blank grey one in which the test marks only the columns it
    // expects to see drawn. The real atlas is put back after the loop.
    Image* atlas = captionAtlas;
    OwnedImage marked(createImage(atlas->width, atlas->height, kFormatGray8));
    captionAtlas = marked.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Only the band's first and last columns the button should show are inked.
        fillImage(*marked, 0);
        // The band's first column and its last column, each 24 rows tall, are the only pixels
        // inked in the marked atlas.
        fillImage(imageView(*marked, c.firstColumn, c.captionRow, 1, 24), 255);
        fillImage(imageView(*marked, c.firstColumn + c.width - 1, c.captionRow, 1, 24), 255);
        LabelButton button;
        button.create(&rootScreen(), c.id);
        button.move(100, 100);
        EXPECT_EQ(button.getSize(), (WidgetSize{c.width, 24}));
        EXPECT_EQ(button.captionRow(), c.captionRow);
        paintEverything();
        // White through a full mask gives 0xFEFEFE. The 0x14 shadow grey gives 20 * 255 >> 8 = 19
        // per byte.
        const std::uint32_t face = tintedBlack(0xFFFFFF, 255);
        const std::uint32_t shadow = tintedBlack(0x141414, 255);
        EXPECT_EQ(pixel(100, 110), face);
        // The shadow is the mask moved one pixel right and one down, so the pixel just right of
        // the inked first column is shadow and the one after that is black.
        EXPECT_EQ(pixel(101, 110), shadow);
        EXPECT_EQ(pixel(102, 110), 0u);
        EXPECT_EQ(pixel(100 + c.width - 1, 110), face);
        EXPECT_EQ(pixel(100 + c.width, 124), shadow); // the shadow's last row and column
        button.destroy();
    }
    captionAtlas = atlas;
}

TEST_F(Elements, AButtonIsWhiteAtRestGoldUnderThePointerAndGreyWhenDisabled) {
    LabelButton button;
    button.create(&rootScreen(), kButtonOk);
    button.move(100, 100);
    // A point of the caption the mask inks fully enough to tell the colours apart.
    const Image mask = imageView(*captionAtlas, 35, 96, 40, 24);
    int inkX = 0, inkY = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x)
            if (getPixel(mask, x, y) > getPixel(mask, inkX, inkY)) inkX = x, inkY = y;
    const std::uint32_t m = std::uint32_t(getPixel(mask, inkX, inkY)) & 0xFF;
    ASSERT_GT(m, 200u);

    const struct {
        bool hover, enabled;
        std::uint32_t colour;
    } states[] = {{false, true, 0xFFFFFF}, {true, true, 0xFFD200}, {true, false, 0xB6B6B6}};
    for (const auto& state : states) {
        button.setHover(state.hover);
        button.setEnabled(state.enabled);
        paintEverything();
        // The shadow's pixel under it was drawn first; the face goes over it.
        const std::uint32_t under = std::uint32_t(getPixel(mask, inkX - 1, inkY - 1)) & 0xFF;
        const std::uint32_t shadow = tintedBlack(0x141414, under);
        std::uint32_t expected = 0;
        for (int shift : {16, 8, 0})
            expected |= tinted(shadow >> shift & 0xFF, state.colour >> shift & 0xFF, m) << shift;
        EXPECT_EQ(pixel(100 + inkX, 100 + inkY), expected) << std::hex << state.colour;
    }
    button.destroy();
}

TEST_F(Elements, AButtonNearTheBufferEdgesDrawsNothingRatherThanReachPastThem) {
    // Each place puts the 40 by 24 OK button one or more pixels over an edge. It must draw nothing
    // at all rather than a clipped part.
    const std::vector<WidgetPoint> places = {{kClientWidth - 39, 100},  // past the right edge
                                             {100, kClientHeight - 23}, // past the bottom
                                             {-1, 100},
                                             {100, -5}};
    for (const WidgetPoint at : places) {
        LabelButton button;
        button.create(&rootScreen(), kButtonOk);
        button.move(at.x, at.y);
        paintEverything();
        int lit = 0;
        for (int y = 0; y < kClientHeight; ++y)
            for (int x = 0; x < kClientWidth; ++x)
                lit += pixel(x, y) != 0;
        EXPECT_EQ(lit, 0) << at.x << "," << at.y;
        button.destroy();
    }
}

TEST_F(Elements, TheButtonLightsWhileThePointerIsOverItAndReportsPressesToItsParent) {
    CommandProbe menu;
    menu.create(&rootScreen(), 0, 0, 300, 300, 1);
    LabelButton button;
    button.create(&menu, kButtonScramble);
    button.move(50, 50);
    clean();

    // Entering the button lights it and takes the capture, so the button keeps seeing the pointer
    // after it leaves. The dirty box covers the button and its shadow.
    route(platform::kMsgMouseMove, 0, at(60, 60));
    EXPECT_TRUE(button.hover());
    EXPECT_EQ(captureWidget, &button);
    EXPECT_EQ(dirty(), (Rect{48, 48, 128, 80}));
    clean();
    route(platform::kMsgMouseMove, 0, at(61, 61)); // staying inside repaints nothing
    EXPECT_EQ(dirty(), std::nullopt);

    // While the button holds the capture, a press outside it is not a command and does not release
    // the capture.
    route(platform::kMsgLeftButtonDown, 0, at(200, 200)); // outside, while captured
    EXPECT_TRUE(menu.commands.empty());
    EXPECT_EQ(captureWidget, &button);
    // A press inside the button releases the capture before the command reaches the parent. The
    // button stays lit.
    route(platform::kMsgLeftButtonDown, 0, at(60, 60));
    EXPECT_EQ(menu.commands, std::vector<int>{kButtonScramble});
    EXPECT_EQ(captureWidget, nullptr); // released before the parent heard of it
    EXPECT_TRUE(button.hover());
    route(platform::kMsgLeftButtonUp, 0, at(60, 60)); // a release does nothing
    EXPECT_EQ(menu.commands.size(), 1u);

    // Moving out of the button turns the light off and gives up the capture.
    route(platform::kMsgMouseMove, 0, at(60, 60));
    route(platform::kMsgMouseMove, 0, at(250, 250));
    EXPECT_FALSE(button.hover());
    EXPECT_EQ(captureWidget, nullptr);

    button.setEnabled(false);
    route(platform::kMsgMouseMove, 0, at(60, 60)); // a disabled button ignores the pointer
    EXPECT_FALSE(button.hover());
    EXPECT_EQ(captureWidget, nullptr);
    // The capture is forced here because a disabled button never takes it on its own. The press is
    // then reported as a disabled command and the capture is kept.
    captureWidget = &button;
    route(platform::kMsgLeftButtonDown, 0, at(60, 60));
    EXPECT_EQ(menu.disabledCommands, std::vector<int>{kButtonScramble});
    EXPECT_EQ(captureWidget, &button); // kept
    menu.destroy();
}

// ---- the panel skin ---------------------------------------------------------------------------

OwnedImage clearPicture(int width, int height) {
    // Transparent black, so that anything a drawing call leaves untouched reads as 0.
    OwnedImage picture(createImage(width, height, kFormatBgr24 | kFormatAlpha8));
    fillImage(*picture, 0);
    return picture;
}

// Colour and alpha of a pixel of an image with an alpha plane.
std::uint32_t argbAt(const Image& image, int x, int y) {
    // Packs the alpha plane's byte above the 24-bit colour, so one comparison checks both.
    return std::uint32_t(*alphaAt(image, x, y)) << 24 |
           (std::uint32_t(getPixel(image, x, y)) & 0xFFFFFF);
}

TEST_F(Elements, ATitleBarIsTheLeftCapMiddlePiecesAndTheRightCap) {
    OwnedImage bar = clearPicture(100, 18);
    drawTitleBar(*bar, 0, 0, 100);
    // Which sheet column each column of the bar shows: the cap at 0-14, middles from 15 every
    // 8 pixels (the last, at 79, cut to 6), the right cap at 85-99.
    for (int x = 0; x < 100; ++x) {
        // For example, x = 80 maps to 15 + 65 % 8 = 16, and x = 99 maps to 23 + 14 = 37. The
        // sheet's caps are 15 columns wide and its middle piece is 8.
        const int sheetX = x < 15 ? x : x < 85 ? 15 + (x - 15) % 8 : 23 + (x - 85);
        for (int y = 0; y < 18; ++y)
            ASSERT_EQ(argbAt(*bar, x, y), argbAt(*skinSheet, sheetX, y)) << x << "," << y;
    }
}

TEST_F(Elements, AFrameBoxFillsItsCentreOpaquelyWithTheFramesColour) {
    OwnedImage box = clearPicture(174, 200);
    // The box spans rows 18 to 187. Its filled centre, columns 15 to 158 and rows 24 to 181, must
    // take sheet pixel (39, 70) with full alpha.
    drawFrameBox(*box, 0, 18, 174, 170);
    const std::uint32_t fill =
        0xFF000000 | (std::uint32_t(getPixel(*skinSheet, 39, 70)) & 0xFFFFFF);
    for (int y = 24; y <= 181; ++y)
        for (int x = 15; x <= 158; ++x)
            ASSERT_EQ(argbAt(*box, x, y), fill) << x << "," << y;
    EXPECT_EQ(argbAt(*box, 0, 17), 0u); // nothing above the box
    // The top edge tiles the 8-column middle piece from sheet row 69, like the title bar's middle.
    EXPECT_EQ(argbAt(*box, 20, 18), argbAt(*skinSheet, 15 + (20 - 15) % 8, 69)); // its top
    EXPECT_EQ(argbAt(*box, 0, 187), argbAt(*skinSheet, 0, 86));                  // bottom-left
    EXPECT_EQ(argbAt(*box, 0, 188), 0u);
}

TEST_F(Elements, AnOutlineDrawsSampledColoursAroundTheRectangleAndLeavesAlphaAlone) {
    OwnedImage picture(createImage(120, 110, kFormatBgr24 | kFormatAlpha8));
    fillImage(*picture, 0x40123456); // a colour no sample has
    const std::uint32_t untouched = argbAt(*picture, 0, 0);
    // The outline runs on columns 4 to 105 and rows 22 to 98. The corners sample columns 38 and 40
    // and rows 69 and 71, the edges sample column 39 or row 70.
    drawOutline(*picture, 4, 22, 102, 77);
    const auto sample = [](int x, int y) {
        return std::uint32_t(getPixel(*skinSheet, x, y)) & 0xFFFFFF;
    };
    const auto colourAt = [&](int x, int y) { return argbAt(*picture, x, y) & 0xFFFFFF; };
    EXPECT_EQ(colourAt(4, 22), sample(38, 69));
    EXPECT_EQ(colourAt(105, 22), sample(40, 69));
    EXPECT_EQ(colourAt(105, 98), sample(40, 71));
    EXPECT_EQ(colourAt(4, 98), sample(38, 71));
    for (int x = 5; x <= 104; ++x) {
        ASSERT_EQ(colourAt(x, 22), sample(39, 69)) << x;
        ASSERT_EQ(colourAt(x, 98), sample(39, 71)) << x;
    }
    for (int y = 23; y <= 97; ++y) {
        ASSERT_EQ(colourAt(4, y), sample(38, 70)) << y;
        ASSERT_EQ(colourAt(105, y), sample(40, 70)) << y;
    }
    // Every pixel, outlined or not, keeps the alpha it was filled with.
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ(argbAt(*picture, x, y) >> 24, untouched >> 24) << x << "," << y;
    // Pixels one step outside the outline, and (5, 23) one step inside it, keep both colour and
    // alpha, so the outline is exactly one pixel thick.
    for (const WidgetPoint outside : {WidgetPoint{3, 22}, {106, 22}, {4, 21}, {4, 99}, {5, 23}})
        EXPECT_EQ(argbAt(*picture, outside.x, outside.y), untouched);
}

// ---- shadow panels ----------------------------------------------------------------------------

TEST_F(Elements, ShadowsAreTheSilhouetteBlurredAndPlacedBehindThePanel) {
    PlainPanel panel;
    panel.create(&rootScreen(), 35, 35, 100, 100, 1);
    panel.build(100, 69);
    const ShadowPanel::Shadow rest = panel.restingShadow(), lifted = panel.liftedShadow();
    ASSERT_NE(rest.mask, nullptr);
    ASSERT_NE(lifted.mask, nullptr);
    // The resting mask is 48 pixels larger than the 100 by 69 picture in each direction, with an
    // offset of -19. The lifted mask is 68 larger, with an offset of -24.
    EXPECT_EQ(rest.mask->width, 148);
    EXPECT_EQ(rest.mask->height, 117);
    EXPECT_EQ(rest.offset, -19);
    EXPECT_EQ(lifted.mask->width, 168);
    EXPECT_EQ(lifted.mask->height, 137);
    EXPECT_EQ(lifted.offset, -24);
    // 70 % of an opaque silhouette well inside it, (trunc(0.7 * 256) * 255) >> 8; nothing far
    // outside.
    EXPECT_EQ(getPixel(*rest.mask, 74, 58) & 0xFF, 178);
    EXPECT_EQ(getPixel(*rest.mask, 0, 0) & 0xFF, 0);

    // At rest the panel marks itself and its shadow: (35 - 19, 35 - 19) to (35 + 129, 35 + 98).
    clean();
    panel.markDirty();
    // The grid reports that area rounded out to 176 by 144.
    EXPECT_EQ(dirty(), (Rect{16, 16, 176, 144}));
    panel.destroy();
}

TEST_F(Elements, ADragLiftsThePanelMovesItByThePointersStepsAndSetsItDown) {
    PlainPanel panel;
    panel.create(&rootScreen(), 200, 100, 100, 100, 1);
    panel.build(100, 69);
    clean();

    // That press is 50 rows into the panel, below the 18-row title, so no drag starts.
    route(platform::kMsgLeftButtonDown, 0, at(250, 150)); // below the title: no drag
    EXPECT_EQ(captureWidget, nullptr);
    route(platform::kMsgLeftButtonDown, 0, at(250, 105));
    EXPECT_EQ(captureWidget, &panel);
    EXPECT_EQ(panel.currentShadow().mask, panel.liftedShadow().mask);
    clean();
    route(platform::kMsgMouseMove, 0, at(257, 102));
    // The pointer moved by (7, -2), so the panel moves by the same step from (200, 100).
    EXPECT_EQ(panel.getPosition(), (WidgetPoint{207, 97}));
    // The old and the new lifted areas: from (200 - 24, 100 - 24) to (207 + 144, 97 + 113).
    EXPECT_EQ(dirty(), (Rect{176, 64, 352, 224}));

    route(platform::kMsgLeftButtonUp, 0, at(257, 102));
    EXPECT_EQ(captureWidget, nullptr);
    // Releasing sets the panel down and puts the resting shadow back.
    EXPECT_EQ(panel.currentShadow().mask, panel.restingShadow().mask);
    route(platform::kMsgMouseMove, 0, at(300, 300)); // set down: the pointer goes alone
    EXPECT_EQ(panel.getPosition(), (WidgetPoint{207, 97}));
    clean();
    route(platform::kMsgLeftButtonUp, 0, at(300, 300)); // a release while not lifted
    // A release while the panel is not lifted marks nothing dirty.
    EXPECT_EQ(dirty(), std::nullopt);
    panel.destroy();
}

// ---- the menu and picture panels --------------------------------------------------------------

TEST_F(Elements, TheMenuStacksItsButtonsUnderTheTitleAndIsSizedToThem) {
    MenuPanel menu;
    menu.create(&rootScreen());
    for (int id : {kButtonScramble, kButtonHelp, kButtonPrint, kButtonWallpaper})
        menu.addButton(id);
    menu.layout();
    // Buttons sit 24 rows apart starting at row 18, just under the title, which puts the last one
    // at 90. The height of 117 is 90 + 24 + 3.
    EXPECT_EQ(menu.getSize(), (WidgetSize{100, 117}));
    const struct {
        int id, x, y;
    } places[] = {{kButtonScramble, 14, 18},
                  {kButtonHelp, 32, 42},
                  {kButtonPrint, 32, 66},
                  {kButtonWallpaper, 12, 90}};
    for (const auto& place : places) {
        const Widget* button = menu.findChild(place.id);
        ASSERT_NE(button, nullptr) << place.id;
        // Each button's x depends on its own width, so narrower buttons sit further in.
        EXPECT_EQ(button->getPosition(), (WidgetPoint{place.x, place.y})) << place.id;
    }
    EXPECT_TRUE(menu.canDragAt(50, 17));
    EXPECT_FALSE(menu.canDragAt(50, 18));
    menu.destroy();
    // Destroying the menu also removes the buttons it added.
    EXPECT_EQ(menu.firstChild(), nullptr);

    // One button: no middle row, the last row straight under the title.
    MenuPanel single;
    single.create(&rootScreen());
    single.addButton(kButtonScramble);
    single.layout();
    // One button gives 18 + 24 + 3 = 45 rows.
    EXPECT_EQ(single.getSize(), (WidgetSize{100, 45}));
    for (int y = 18; y < 45; ++y)
        ASSERT_EQ(argbAt(*single.picture(), 50, y), argbAt(*skinSheet, 50, 42 + y - 18)) << y;
    single.destroy();
}

TEST_F(Elements, TheMenuPassesItsButtonsCommandsOnToItsParent) {
    CommandProbe screen;
    screen.create(&rootScreen(), 0, 0, kClientWidth, kClientHeight, 1);
    MenuPanel menu;
    menu.create(&screen);
    menu.addButton(kButtonHelp);
    menu.addButton(kButtonPrint).setEnabled(false);
    menu.layout();
    menu.move(50, 30);
    // The Help button sits at (32, 18) and the disabled Print button at (32, 42) within the menu,
    // which has been moved to (50, 30).
    route(platform::kMsgLeftButtonDown, 0, at(50 + 32 + 5, 30 + 18 + 5));
    route(platform::kMsgLeftButtonDown, 0, at(50 + 32 + 5, 30 + 42 + 5));
    // Five pixels in from the menu's left edge, clear of the buttons, the press reaches no button.
    route(platform::kMsgLeftButtonDown, 0, at(50 + 5, 30 + 42 + 5)); // beside the buttons
    EXPECT_EQ(screen.commands, std::vector<int>{kButtonHelp});
    EXPECT_EQ(screen.disabledCommands, std::vector<int>{kButtonPrint});
    screen.destroy();
}

TEST_F(Elements, ThePicturePanelFramesAThumbnailOfAtMost160Pixels) {
    struct Case {
        int width, height;
        int thumbWidth, thumbHeight, panelWidth, panelHeight;
    };
    // The thumbnail is scaled to 160 pixels wide, enlarging if needed. The panel is 14 wider than
    // the thumbnail and 46 taller, but never less than 100 tall: 48 + 46 = 94 is raised to 100.
    const Case cases[] = {
        {320, 240, 160, 120, 174, 166},
        {100, 30, 160, 48, 174, 100}, // enlarged; the panel's height raised to 100
        {1000, 1000, 160, 160, 174, 206},
    };
    PicturePanel panel;
    panel.create(&rootScreen());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        OwnedImage source(createImage(c.width, c.height, kFormatBgr24));
        fillImage(*source, 0x336699);
        panel.setPicture(*source); // again and again: each replaces the last
        ASSERT_NE(panel.thumbnailImage(), nullptr);
        EXPECT_EQ(panel.thumbnailImage()->width, c.thumbWidth);
        EXPECT_EQ(panel.thumbnailImage()->height, c.thumbHeight);
        EXPECT_EQ(panel.getSize(), (WidgetSize{c.panelWidth, c.panelHeight}));
        EXPECT_EQ(panel.frame()->width, c.panelWidth);
        EXPECT_EQ(panel.thumbnailPosition(), (WidgetPoint{7, 23}));
    }
    panel.destroy();
}

TEST_F(Elements, ThePicturePanelsOutlineAndBottomBarSitAroundTheThumbnail) {
    PicturePanel panel;
    panel.create(&rootScreen());
    OwnedImage wide(createImage(320, 240, kFormatBgr24));
    fillImage(*wide, 0x336699);
    panel.setPicture(*wide);
    const Image& frame = *panel.frame();
    // The outline sits one pixel around the 160 by 120 thumbnail at (7, 23), from (6, 22) to (167,
    // 143).
    const std::uint32_t outlineCorner = std::uint32_t(getPixel(*skinSheet, 38, 69)) & 0xFFFFFF;
    EXPECT_EQ(argbAt(frame, 6, 22) & 0xFFFFFF, outlineCorner);
    EXPECT_EQ(argbAt(frame, 167, 143) & 0xFFFFFF,
              std::uint32_t(getPixel(*skinSheet, 40, 71)) & 0xFFFFFF);
    // The bottom bar's left cap from row 148.
    for (int y = 148; y < 166; ++y)
        ASSERT_EQ(argbAt(frame, 3, y), argbAt(*skinSheet, 38 + 3, y - 148)) << y;

    OwnedImage strip(createImage(100, 30, kFormatBgr24));
    fillImage(*strip, 0x336699);
    panel.setPicture(*strip);
    // For the 48-row thumbnail the bar starts at 23 + 48 + 5 = 76 and ends at 94.
    for (int y = 76; y < 94; ++y)
        ASSERT_EQ(argbAt(*panel.frame(), 3, y), argbAt(*skinSheet, 38 + 3, y - 76)) << y;
    // Rows 94 to 99 exist only because the panel's height was raised to 100, and they stay fully
    // transparent.
    for (int y = 94; y < 100; ++y)
        for (int x = 0; x < 174; ++x)
            ASSERT_EQ(argbAt(*panel.frame(), x, y) >> 24, 0u) << x << "," << y;
    panel.destroy();
}

// ---- the message dialog -----------------------------------------------------------------------

TEST_F(Elements, TheMessageIsCentredWithItsTextBoxAndOkButtonInPlace) {
    struct Case {
        int width, height;
        WidgetPoint at, ok;
        Rect text;
    };
    // The dialog is centred in the 600 by 400 client. OK sits at (width / 2 - 20, height - 34),
    // and the text box is inset 30 pixels on three sides and 50 at the bottom.
    const Case cases[] = {
        {300, 200, {150, 100}, {130, 166}, {30, 30, 270, 150}},
        {400, 300, {100, 50}, {180, 266}, {30, 30, 370, 250}},
    };
    for (const Case& c : cases) {
        MessageDialog dialog;
        bool checked = false;
        // The callback runs inside the dialog's modal loop, through the step set up in SetUp.
        // endModal sets the result and wakeLoop lets the loop notice it.
        headless::at(headless::now() + 10, [&] {
            EXPECT_EQ(dialog.getPosition(), c.at);
            EXPECT_EQ(dialog.okButton().getPosition(), c.ok);
            EXPECT_EQ(dialog.textRect(), c.text);
            EXPECT_EQ(rootScreen().firstChild(), &dialog);
            checked = true;
            dialog.endModal(7);
            wakeLoop();
        });
        EXPECT_EQ(dialog.run(&rootScreen(), "Hello", c.width, c.height), 7);
        EXPECT_TRUE(checked);
        // Once run returns, the dialog has been detached from the root.
        EXPECT_EQ(dialog.parent(), nullptr);
    }
}

TEST_F(Elements, TheMessagesPictureIsHalfTransparentWithAWideSoftShadow) {
    MessageDialog dialog;
    headless::at(headless::now() + 10, [&] {
        const Image& picture = *dialog.picture();
        // The first pixel's bytes are in blue, green, red order.
        EXPECT_EQ(*pixelAt(picture, 0, 0), 128);       // blue
        EXPECT_EQ(*(pixelAt(picture, 0, 0) + 1), 128); // green
        EXPECT_EQ(*(pixelAt(picture, 0, 0) + 2), 50);  // red
        EXPECT_EQ(*alphaAt(picture, 299, 199), 128);
        // Unlike a PlainPanel, this dialog's lifted shadow offset is smaller in magnitude than its
        // resting one.
        EXPECT_EQ(dialog.restingShadow().offset, -24);
        EXPECT_EQ(dialog.liftedShadow().offset, -22);
        EXPECT_TRUE(dialog.canDragAt(5, 5));
        dialog.endModal(0);
        wakeLoop();
    });
    dialog.run(&rootScreen(), "", 300, 200);
}

TEST_F(Elements, OkEndsTheMessageAfterReleasingThePointer) {
    MessageDialog dialog;
    headless::at(headless::now() + 10, [&] {
        // The dialog is at (150, 100) and OK at (130, 166) within it, so (140, 170) from the
        // dialog's corner lies over the button.
        route(platform::kMsgMouseMove, 0, at(150 + 140, 100 + 170)); // over OK
        EXPECT_EQ(captureWidget, &dialog.okButton());
        route(platform::kMsgLeftButtonDown, 0, at(150 + 140, 100 + 170));
        // The OK press releases the capture and ends the run with 0. No endModal call is made
        // here.
        EXPECT_EQ(captureWidget, nullptr);
        wakeLoop();
    });
    EXPECT_EQ(dialog.run(&rootScreen(), "Well done", 300, 200), 0);
    EXPECT_EQ(dialog.parent(), nullptr);
}

} // namespace
