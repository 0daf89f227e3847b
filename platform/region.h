// Regions: sets of pixels kept as sorted, non-overlapping rectangles in horizontal bands.
// They shape top-level windows and clip device contexts.
#pragma once

#include "platform/types.h"

#include <vector>

namespace platform {

enum class RegionOp { And, Or, Xor, Diff };

class Region {
  public:
    Region() = default;
    explicit Region(const Rect& rect);

    // The region of a pixel mask: every pixel where inside(x, y) is true.
    template <class Inside> static Region fromMask(int width, int height, Inside inside) {
        Region region;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width;) {
                if (!inside(x, y)) {
                    ++x;
                    continue;
                }
                int start = x;
                while (x < width && inside(x, y))
                    ++x;
                region.appendSpan(y, start, x);
            }
        }
        region.normalise();
        return region;
    }

    Region combine(const Region& other, RegionOp op) const;
    void offset(int dx, int dy);

    bool empty() const { return rects_.empty(); }
    bool contains(int x, int y) const;
    Rect bounds() const;
    // Bands top to bottom, rectangles left to right within a band; vertically adjacent bands
    // with the same spans are merged.
    const std::vector<Rect>& rects() const { return rects_; }

    friend bool operator==(const Region&, const Region&) = default;

  private:
    void appendSpan(int y, int left, int right);
    void normalise();

    std::vector<Rect> rects_;
};

} // namespace platform
