// The menu panel: its buttons, and its picture of a title bar, one row per button and a
// rounded last row.
#include "ui/menu_panel.h"

#include "compositor/blits.h"
#include "ui/panel_skin.h"

#include <algorithm>

namespace {

constexpr int kColumnWidth = 100;

int titleHeight() {
    return spriteSize(kSpriteTitleLeft).height;
}

int rowHeight() {
    return spriteSize(kSpriteMenuRow).height;
}

} // namespace

void MenuPanel::create(Widget* parent) {
    Widget::create(parent, 0, 0, kColumnWidth, kColumnWidth, 0);
}

LabelButton& MenuPanel::addButton(int id) {
    const int y = titleHeight() + rowHeight() * int(buttons.size());
    LabelButton& button = *buttons.emplace_back(std::make_unique<LabelButton>());
    button.create(this, id);
    button.move((kColumnWidth - button.getSize().width) / 2, y);
    return button;
}

// One row per button but the last, whose row carries the panel's rounded bottom edge.
void MenuPanel::layout() {
    const int rows = std::max(int(buttons.size()) - 1, 0);
    const SpriteSize last = spriteSize(kSpriteLastMenuRow);
    const int height = titleHeight() + rows * rowHeight() + last.height;
    panelImage.reset(createImage(last.width, height, kFormatBgr24 | kFormatAlpha8));
    fillImage(*panelImage, 0);
    drawTitleBar(*panelImage, 0, 0, last.width);
    int y = titleHeight();
    for (int row = 0; row < rows; ++row, y += rowHeight())
        composeSprite(*panelImage, 0, y, kSpriteMenuRow);
    composeSprite(*panelImage, 0, y, kSpriteLastMenuRow);
    resize(panelImage->width, panelImage->height);
    buildShadows(*panelImage);
}

// The buttons go with the panel: destroyed while they can still be reached, then freed.
void MenuPanel::onDestroy() {
    ShadowPanel::onDestroy();
    for (const auto& button : buttons)
        button->destroy();
    buttons.clear();
    panelImage.reset();
}

void MenuPanel::onPaint() {
    paintShadow();
    if (panelImage) blitImage(*panelImage, 0, 0);
}

int MenuPanel::onCommand(int id, int) {
    if (parent()) parent()->onCommand(id, 0);
    return 0;
}

int MenuPanel::onDisabledCommand(int id, int) {
    if (parent()) parent()->onDisabledCommand(id, 0);
    return 0;
}

// Only the title bar drags; a press elsewhere off the buttons only raises the panel.
bool MenuPanel::canDragAt(int, int y) const {
    return y < titleHeight();
}
