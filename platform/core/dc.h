// The inside of a device context, shared by the drawing code of the core.
#pragma once

#include "platform/core/surface.h"
#include "platform/gdi.h"
#include "platform/region.h"

#include <optional>
#include <vector>

namespace platform {

struct Window;

namespace core {
struct Printer;
}

struct Dc {
    core::Surface surface;        // what the context draws into
    Point origin;                 // where logical (0, 0) lies on the surface
    Rect bounds;                  // the part of the surface the context may touch
    std::optional<Region> clip;   // the selected clip, in logical coordinates
    std::vector<Rect> deviceClip; // bounds ∩ clip, on the surface; recomputed by updateClip

    Bitmap* bitmap = nullptr; // memory contexts: the selected bitmap
    Window* window = nullptr; // window contexts: the window drawn into
    Font* font = nullptr;     // nullptr: the default font
    Pen* pen = nullptr;       // nullptr: the stock black pen
    Point penPosition;
    ColourRef textColour = 0;
    BackgroundMode backgroundMode = BackgroundMode::Opaque;
    ColourRef backgroundColour = rgb(255, 255, 255);
    int stretchMode = kStretchBlackOnWhite;

    // Printer contexts: the job. They have no surface, so the pixel drawing calls draw nothing
    // on them; only stretchDibits puts a picture on the page.
    core::Printer* printer = nullptr;

    Rect drawn; // surface area written since the context was made; presented on release
};

namespace core {

// Recomputes deviceClip after a change of surface, origin, bounds or clip.
void updateClip(Dc& dc);

// Calls visit(surfaceRect) for each part of the logical rectangle that the context may draw
// into, and records it as drawn.
template <class Visit> void forEachClipped(Dc& dc, const Rect& logical, Visit visit) {
    const Rect onSurface{logical.left + dc.origin.x, logical.top + dc.origin.y,
                         logical.right + dc.origin.x, logical.bottom + dc.origin.y};
    for (const Rect& clip : dc.deviceClip) {
        const Rect part = intersect(onSurface, clip);
        if (part.empty()) continue;
        visit(part);
        dc.drawn = unite(dc.drawn, part);
    }
}

// The font a context draws with: its selected one or the default.
Font* currentFont(const Dc& dc);

// A printer context's side of the calls of gdi.h that reach it, and its release (abandoning a
// document not ended).
int printerDeviceCaps(const Printer& printer, DeviceCap cap);
int printerStretchDibits(Dc& dc, const Rect& target, const Rect& source, const std::uint8_t* bits,
                         int dibWidth, int dibHeight, int rowBytes);
void deletePrinter(Printer* printer);

} // namespace core
} // namespace platform
