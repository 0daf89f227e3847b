// Plain value types shared by every part of the platform layer's interface.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// Left, top, right, bottom; right and bottom exclusive.
struct Rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;

    constexpr std::int32_t width() const { return right - left; }
    constexpr std::int32_t height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    constexpr bool contains(std::int32_t x, std::int32_t y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// a ∩ b; empty (all zero) when they do not meet.
constexpr Rect intersect(const Rect& a, const Rect& b) {
    const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return r.empty() ? Rect{} : r;
}

struct Point {
    std::int32_t x = 0, y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int32_t width = 0, height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

// A colour as the drawing calls take it: red in the low byte, then green, then blue.
using ColourRef = std::uint32_t;

constexpr ColourRef rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return ColourRef(red) | ColourRef(green) << 8 | ColourRef(blue) << 16;
}
constexpr std::uint8_t redOf(ColourRef c) {
    return c & 0xFF;
}
constexpr std::uint8_t greenOf(ColourRef c) {
    return (c >> 8) & 0xFF;
}
constexpr std::uint8_t blueOf(ColourRef c) {
    return (c >> 16) & 0xFF;
}

// number * numerator / denominator with a 64-bit intermediate, rounded to the nearest integer
// (halves away from zero); -1 when the denominator is 0 or the result does not fit.
constexpr std::int32_t mulDiv(std::int32_t number, std::int32_t numerator,
                              std::int32_t denominator) {
    if (denominator == 0) return -1;
    std::int64_t product = std::int64_t(number) * numerator;
    std::int64_t divisor = denominator;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const std::int64_t rounded =
        (product >= 0 ? product + divisor / 2 : product - divisor / 2) / divisor;
    return rounded > INT32_MAX || rounded < INT32_MIN ? -1 : std::int32_t(rounded);
}

// Packs and unpacks the two signed 16-bit halves that mouse and hit-test messages carry.
constexpr LParam makeLParam(std::int32_t low, std::int32_t high) {
    return LParam(std::uint32_t(std::uint16_t(low)) | std::uint32_t(std::uint16_t(high)) << 16);
}
constexpr std::int16_t lowWord(LParam value) {
    return std::int16_t(value & 0xFFFF);
}
constexpr std::int16_t highWord(LParam value) {
    return std::int16_t((value >> 16) & 0xFFFF);
}

} // namespace platform
