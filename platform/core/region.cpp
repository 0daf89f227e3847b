// Region arithmetic by band sweeping: every boolean operation cuts both operands into the
// horizontal bands between their edges and combines the spans of each band.
#include "platform/region.h"

#include <algorithm>
#include <climits>

namespace platform {
namespace {

using Span = std::pair<int, int>; // [left, right)

// The spans of a region's band covering row y (regions are stored band by band).
std::vector<Span> spansAt(const std::vector<Rect>& rects, int y) {
    std::vector<Span> spans;
    for (const Rect& r : rects)
        if (r.top <= y && y < r.bottom) spans.emplace_back(r.left, r.right);
    return spans;
}

bool keep(RegionOp op, bool inA, bool inB) {
    switch (op) {
    case RegionOp::And:
        return inA && inB;
    case RegionOp::Or:
        return inA || inB;
    case RegionOp::Xor:
        return inA != inB;
    case RegionOp::Diff:
        return inA && !inB;
    }
    return false;
}

bool inside(const std::vector<Span>& spans, int x) {
    return std::any_of(spans.begin(), spans.end(),
                       [x](const Span& s) { return s.first <= x && x < s.second; });
}

// Cuts the row at every span edge of either operand, so each piece [edges[i], edges[i+1]) lies
// wholly inside or outside each operand, and testing its left end is enough. For example, a =
// {[0,10)} and b = {[5,15)} under Xor give edges 0, 5, 10, 15 and keep [0,5) and [10,15).
std::vector<Span> combineSpans(const std::vector<Span>& a, const std::vector<Span>& b,
                               RegionOp op) {
    std::vector<int> edges;
    for (const Span& s : a)
        edges.insert(edges.end(), {s.first, s.second});
    for (const Span& s : b)
        edges.insert(edges.end(), {s.first, s.second});
    std::sort(edges.begin(), edges.end());
    // Duplicate edges are removed so that no zero-width piece is tested or emitted.
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

    std::vector<Span> result;
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int x = edges[i];
        if (!keep(op, inside(a, x), inside(b, x))) continue;
        // A kept piece that starts where the previous kept one ended extends it, so touching
        // pieces come out as one span.
        if (!result.empty() && result.back().second == x)
            result.back().second = edges[i + 1];
        else
            result.emplace_back(x, edges[i + 1]);
    }
    return result;
}

// Every top and bottom of both operands, sorted and unique; no rectangle edge falls strictly
// inside a band between two neighbours.
std::vector<int> bandEdges(const std::vector<Rect>& a, const std::vector<Rect>& b) {
    std::vector<int> edges;
    for (const auto* rects : {&a, &b})
        for (const Rect& r : *rects)
            edges.insert(edges.end(), {r.top, r.bottom});
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

} // namespace

Region::Region(const Rect& rect) {
    if (!rect.empty()) rects_.push_back(rect);
}

Region Region::combine(const Region& other, RegionOp op) const {
    Region result;
    // Each band is sampled at its top row only, which works because its spans stay the same down
    // to its bottom. Bands are pushed top to bottom with spans left to right, the order normalise
    // expects.
    const std::vector<int> edges = bandEdges(rects_, other.rects_);
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        const int top = edges[i], bottom = edges[i + 1];
        for (const Span& s : combineSpans(spansAt(rects_, top), spansAt(other.rects_, top), op))
            result.rects_.push_back({s.first, top, s.second, bottom});
    }
    result.normalise();
    return result;
}

void Region::offset(int dx, int dy) {
    for (Rect& r : rects_)
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

bool Region::contains(int x, int y) const {
    return std::any_of(rects_.begin(), rects_.end(),
                       [x, y](const Rect& r) { return r.contains(x, y); });
}

Rect Region::bounds() const {
    // An empty region returns a default-constructed Rect rather than the sentinel box below.
    if (rects_.empty()) return {};
    // These sentinel extremes make the first rectangle's values win every min and max.
    Rect b{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const Rect& r : rects_)
        b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
             std::max(b.bottom, r.bottom)};
    return b;
}

void Region::appendSpan(int y, int left, int right) {
    rects_.push_back({left, y, right, y + 1});
}

// Merges each band into the one above it when both hold the same spans and touch.
void Region::normalise() {
    std::vector<Rect> merged;
    // [previousBand, previousEnd) indexes the last band written to merged, which is the one a new
    // band may extend.
    std::size_t previousBand = 0, previousEnd = 0;
    std::size_t i = 0;
    while (i < rects_.size()) {
        std::size_t end = i;
        while (end < rects_.size() && rects_[end].top == rects_[i].top)
            ++end;
        const std::size_t count = end - i;
        // Merging needs the same span count, the new band starting exactly at the old band's
        // bottom, and matching left and right span by span.
        bool same = previousEnd - previousBand == count && count > 0 &&
                    merged[previousBand].bottom == rects_[i].top;
        for (std::size_t k = 0; same && k < count; ++k)
            same = merged[previousBand + k].left == rects_[i + k].left &&
                   merged[previousBand + k].right == rects_[i + k].right;
        if (same) {
            for (std::size_t k = 0; k < count; ++k)
                merged[previousBand + k].bottom = rects_[i + k].bottom;
        } else {
            previousBand = merged.size();
            merged.insert(merged.end(), rects_.begin() + i, rects_.begin() + end);
            previousEnd = merged.size();
        }
        i = end;
    }
    rects_ = std::move(merged);
}

} // namespace platform
