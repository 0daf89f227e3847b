// The menu: a column of label buttons under a title bar, dragged by its title bar.
#pragma once

#include "imaging/image.h"
#include "ui/label_button.h"
#include "ui/shadow_panel.h"

#include <memory>
#include <vector>

class MenuPanel : public ShadowPanel {
  public:
    // 100 x 100 at (0, 0) until layout.
    void create(Widget* parent);
    // A new button under the last, centred in the column. The caller may disable it.
    LabelButton& addButton(int id);
    // Composes the panel's picture around the buttons added and sizes the panel to it. The
    // caller then places the panel.
    void layout();

    void onDestroy() override;
    void onPaint() override;
    // The buttons' reports go on to the panel's parent.
    int onCommand(int id, int param) override;
    int onDisabledCommand(int id, int param) override;
    bool canDragAt(int x, int y) const override;

    const Image* picture() const { return panelImage.get(); }

  private:
    std::vector<std::unique_ptr<LabelButton>> buttons;
    OwnedImage panelImage;
};
