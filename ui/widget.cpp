// The widget tree: linking, geometry, visibility, capture, dirty marking and the modal run.
#include "ui/widget.h"

#include "app/shell_values.h"
#include "compositor/dirty_grid.h"
#include "platform/window.h"

Widget* captureWidget = nullptr;

namespace {

LoopStep modalLoopStep = nullptr;

} // namespace

void setModalLoopStep(LoopStep step) {
    modalLoopStep = step;
}

bool Widget::onLeftDown(int, int) {
    return true;
}
bool Widget::onLeftUp(int, int) {
    return true;
}
bool Widget::onRightDown(int, int) {
    return true;
}
bool Widget::onRightUp(int, int) {
    return true;
}
bool Widget::onMouseMove(int, int) {
    return true;
}
void Widget::onTick(std::int32_t) {}
void Widget::onSize(int, int) {}
int Widget::onCommand(int, int) {
    return 0;
}
int Widget::onDisabledCommand(int, int) {
    return 0;
}
void Widget::markDirty() {
    invalidateRect(std::nullopt);
}

bool Widget::create(Widget* parent, int x, int y, int width, int height, int id) {
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    id_ = id;
    created_ = visible_ = enabled_ = true;
    modalRunning_ = false;
    parent_ = prevSibling_ = nextSibling_ = firstChild_ = lastChild_ = nullptr;
    if (parent) parent->addChildFront(*this);
    onCreate();
    onSize(width_, height_);
    invalidate();
    return true;
}

void Widget::destroy() {
    setVisible(false);
    onDestroy();
    while (firstChild_)
        firstChild_->destroy();
    // A widget hidden before it took the capture still holds it here; a pointer to a
    // destroyed widget must not stay behind.
    if (hasCapture()) captureWidget = nullptr;
    created_ = false;
    if (parent_) parent_->removeChild(*this);
}

void Widget::addChildFront(Widget& child) {
    child.parent_ = this;
    child.prevSibling_ = nullptr;
    child.nextSibling_ = firstChild_;
    if (firstChild_)
        firstChild_->prevSibling_ = &child;
    else
        lastChild_ = &child;
    firstChild_ = &child;
}

void Widget::removeChild(Widget& child) {
    if (child.prevSibling_)
        child.prevSibling_->nextSibling_ = child.nextSibling_;
    else
        firstChild_ = child.nextSibling_;
    if (child.nextSibling_)
        child.nextSibling_->prevSibling_ = child.prevSibling_;
    else
        lastChild_ = child.prevSibling_;
    child.parent_ = child.prevSibling_ = child.nextSibling_ = nullptr;
}

bool Widget::bringChildToFront(Widget& child) {
    if (firstChild_ == &child) return false;
    removeChild(child);
    addChildFront(child);
    return true;
}

void Widget::raise() {
    if (!parent_) return;
    parent_->raise();
    if (parent_->bringChildToFront(*this)) invalidate();
}

Widget* Widget::findChild(int id) const {
    for (Widget* child = firstChild_; child; child = child->nextSibling_)
        if (child->id_ == id) return child;
    return nullptr;
}

void Widget::move(int x, int y) {
    setGeometry(x, y, 0, 0, kGeometryPosition);
}

void Widget::resize(int width, int height) {
    setGeometry(0, 0, width, height, kGeometrySize);
}

void Widget::setGeometry(int x, int y, int width, int height, unsigned flags) {
    const bool moves = (flags & kGeometryPosition) && (x != x_ || y != y_);
    const bool sizes = (flags & kGeometrySize) && (width != width_ || height != height_);
    if (!moves && !sizes) return;
    invalidate();
    if (flags & kGeometryPosition) {
        x_ = x;
        y_ = y;
    }
    if (flags & kGeometrySize) {
        width_ = width;
        height_ = height;
        onSize(width, height);
    }
    invalidate();
}

WidgetPoint Widget::absolutePosition() const {
    WidgetPoint at{0, 0};
    for (const Widget* w = this; w; w = w->parent_) {
        at.x += w->x_;
        at.y += w->y_;
    }
    return at;
}

void Widget::setVisible(bool visible) {
    if (visible == visible_) return;
    invalidate();
    visible_ = visible;
    invalidate();
    // A hidden widget gets no pointer events, so a capture left inside it would swallow them
    // all until it is shown again.
    if (!visible && isAncestorOrSelfOf(captureWidget)) captureWidget = nullptr;
}

bool Widget::isShown() const {
    for (const Widget* w = this; w; w = w->parent_)
        if (!w->visible_) return false;
    return true;
}

bool Widget::isAncestorOrSelfOf(const Widget* widget) const {
    for (; widget; widget = widget->parent_)
        if (widget == this) return true;
    return false;
}

void Widget::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    invalidate();
}

void Widget::setCapture(bool capture) {
    captureWidget = capture ? this : nullptr;
}

void Widget::invalidate() {
    if (isShown()) markDirty();
}

void Widget::invalidateRect(const std::optional<platform::Rect>& rect) {
    if (!rect) {
        invalidateArea(0, 0, width_, height_);
        return;
    }
    invalidateArea(rect->left, rect->top, rect->width(), rect->height());
}

void Widget::invalidateArea(int x, int y, int width, int height) {
    if (!isShown()) return;
    const WidgetPoint at = absolutePosition();
    addDirtyRect({at.x + x, at.y + y, at.x + x + width, at.y + y + height});
}

int Widget::runModal(Widget* parent, int width, int height) {
    create(parent, (screenLayout.clientWidth - width) / 2, (screenLayout.clientHeight - height) / 2,
           width, height, 0);
    modalResult_ = 0;
    modalRunning_ = true;
    while (modalRunning_) {
        if (modalLoopStep()) continue;
        // This step took the quit message: the outer loop must see it too, or the program
        // would keep running with its window gone.
        platform::postQuitMessage(0);
        modalRunning_ = false;
    }
    // The window's teardown during the run may already have destroyed the whole tree, this
    // widget included; destroying it again would run onDestroy twice on freed state.
    if (created_) destroy();
    return int(modalResult_);
}

void Widget::endModal(int result) {
    modalRunning_ = false;
    modalResult_ = std::uint32_t(result);
}
