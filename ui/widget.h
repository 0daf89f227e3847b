// The base of every element on the client window: one node of the widget tree, with its
// geometry, visibility, pointer capture, dirty marking and modal run.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <optional>

class Widget;

// The one widget that receives every pointer event while set; null when none.
extern Widget* captureWidget;

struct WidgetPoint {
    int x, y;
    bool operator==(const WidgetPoint&) const = default;
};

struct WidgetSize {
    int width, height;
    bool operator==(const WidgetSize&) const = default;
};

// One pass of the program's main loop, which a modal run repeats; false once the program is
// quitting. Handed down by the shell before any modal run.
using LoopStep = bool (*)();
void setModalLoopStep(LoopStep step);

// Flags of setGeometry.
constexpr unsigned kGeometrySize = 1;
constexpr unsigned kGeometryPosition = 2;

// The tree only links objects; each one's memory belongs to whoever made it. A widget becomes
// part of the tree with create and leaves it with destroy, which must come before destruction.
class Widget {
  public:
    Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    virtual ~Widget() = default;
    virtual void onCreate() {}
    // Runs before the children are destroyed, so they can still be reached.
    virtual void onDestroy() {}
    // Mouse handlers get local coordinates; false passes the event to the widget behind.
    virtual bool onLeftDown(int x, int y);
    virtual bool onLeftUp(int x, int y);
    virtual bool onRightDown(int x, int y);
    virtual bool onRightUp(int x, int y);
    virtual bool onMouseMove(int x, int y);
    // The drawing origin is at the widget's absolute position.
    virtual void onPaint() {}
    virtual void onTick(std::int32_t gameTimeMs);
    virtual void onSize(int width, int height);
    virtual int onCommand(int id, int param);
    virtual int onDisabledCommand(int id, int param);
    virtual void markDirty();

    // Always true. Links under parent (at the front) when one is given.
    bool create(Widget* parent, int x, int y, int width, int height, int id);
    // Hides, runs onDestroy, destroys the children front to back and unlinks.
    void destroy();

    void addChildFront(Widget& child);
    void removeChild(Widget& child);
    // False when child already is the front-most.
    bool bringChildToFront(Widget& child);
    // Brings this widget and every ancestor to the front, ancestors first.
    void raise();

    Widget* parent() const { return parent_; }
    Widget* firstChild() const { return firstChild_; }
    Widget* lastChild() const { return lastChild_; }
    Widget* nextSibling() const { return nextSibling_; }
    Widget* prevSibling() const { return prevSibling_; }
    int id() const { return id_; }
    // Direct children only, front to back.
    Widget* findChild(int id) const;

    void move(int x, int y);
    void resize(int width, int height);
    void setGeometry(int x, int y, int width, int height, unsigned flags);
    WidgetPoint getPosition() const { return {x_, y_}; }
    WidgetSize getSize() const { return {width_, height_}; }
    WidgetPoint absolutePosition() const;

    void setVisible(bool visible);
    // True when this widget and every ancestor are visible.
    bool isShown() const;
    void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    void setCapture(bool capture);
    bool hasCapture() const { return captureWidget == this; }

    // Each marks only while the widget is shown.
    void invalidate();
    // A local (left, top, right, bottom); none: the whole widget.
    void invalidateRect(const std::optional<platform::Rect>& rect);
    void invalidateArea(int x, int y, int width, int height);

    // Creates this widget centred on the client under parent and runs the main loop until
    // endModal, then destroys it and returns the result. When the application quits during the
    // run it returns 0 and leaves the quit for the outer loop.
    int runModal(Widget* parent, int width, int height);
    void endModal(int result);
    bool isModalRunning() const { return modalRunning_; }
    // Between create and destroy. A caller that ran a modal run checks it: closing the window
    // during the run tears the tree down.
    bool isCreated() const { return created_; }

  private:
    // True for this widget and each of its descendants.
    bool isAncestorOrSelfOf(const Widget* widget) const;

    bool created_ = false;
    bool visible_ = false;
    bool enabled_ = false;
    bool modalRunning_ = false;
    std::uint32_t modalResult_ = 0;
    std::int32_t x_ = 0, y_ = 0;
    std::int32_t width_ = 0, height_ = 0;
    Widget* parent_ = nullptr;
    std::int32_t id_ = 0;
    Widget* prevSibling_ = nullptr;
    Widget* nextSibling_ = nullptr;
    Widget* firstChild_ = nullptr;
    Widget* lastChild_ = nullptr;
};
