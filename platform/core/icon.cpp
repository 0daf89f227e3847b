// Icons: reading .ico files into premultiplied pixels, scaling them, and drawing them.
//
// An .ico file is a directory of images. We read the images stored as device-independent
// bitmaps (1, 4 and 8 bits with a palette, 24 and 32 bits), each made of a colour image and
// a 1-bit transparency mask below it. Images stored as PNG are passed over, as the layer does
// not link a PNG decoder: a file holding nothing else loads as no icon, which callers already
// take in their stride since the file may be missing altogether. The image whose size is
// nearest the one asked for is taken (the same size; else the smallest larger one; else the
// largest smaller one; the deeper colour on a tie) and scaled when its size differs.
#include "platform/core/icon.h"

#include "platform/core/dc.h"
#include "platform/system.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <tuple>

namespace platform {
namespace {

constexpr std::size_t kDirectoryBytes = 6;
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::size_t kPaletteEntryBytes = 4;
constexpr int kMaxImageSide = 256; // the largest size a directory entry can state
// Icons are asked for and drawn at a few dozen pixels; a larger request is a mistake that
// would otherwise allocate without bound.
constexpr int kMaxScaledSide = 1024;
// Several 256 x 256 images of 32 bits fit with room to spare.
constexpr std::size_t kMaxIconFileBytes = 4 << 20;

std::uint16_t readLe16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}
std::uint32_t readLe32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24;
}

// Rows of bitmaps are padded to whole 32-bit words.
std::size_t paddedRowBytes(int width, int bitsPerPixel) {
    return (std::size_t(width) * bitsPerPixel + 31) / 32 * 4;
}

// One bitmap image of the file, every part checked to lie inside it. Rows run bottom-up.
struct DibImage {
    int width = 0, height = 0, bitsPerPixel = 0;
    std::span<const std::uint8_t> palette; // blue, green, red, unused
    std::span<const std::uint8_t> colours; // the colour rows
    std::span<const std::uint8_t> mask;    // the mask rows: 1 marks a transparent pixel
};

bool isPng(std::span<const std::uint8_t> image) {
    constexpr std::array<std::uint8_t, 4> kSignature{0x89, 'P', 'N', 'G'};
    return image.size() >= kSignature.size() && std::ranges::equal(image.first(4), kSignature);
}

bool isSupportedDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32;
}

// The bitmap that directory entry `index` points at, or nullopt when it is a PNG, of a kind
// we do not read, or does not fit in the file.
std::optional<DibImage> readEntry(std::span<const std::uint8_t> file, std::size_t index) {
    const std::uint8_t* entry = file.data() + kDirectoryBytes + index * kEntryBytes;
    const std::uint32_t size = readLe32(entry + 8), offset = readLe32(entry + 12);
    if (offset > file.size() || size > file.size() - offset) return std::nullopt;
    const auto image = file.subspan(offset, size);
    if (isPng(image) || image.size() < kInfoHeaderBytes) return std::nullopt;

    const std::uint8_t* header = image.data();
    const std::uint32_t headerBytes = readLe32(header);
    const auto width = std::int32_t(readLe32(header + 4));
    const auto doubledHeight = std::int32_t(readLe32(header + 8)); // colour rows + mask rows
    const int bits = readLe16(header + 14);
    const std::uint32_t compression = readLe32(header + 16);
    const std::uint32_t coloursUsed = readLe32(header + 32);
    if (headerBytes < kInfoHeaderBytes || headerBytes > image.size() || compression != 0 ||
        !isSupportedDepth(bits) || width <= 0 || width > kMaxImageSide || doubledHeight <= 0 ||
        doubledHeight % 2 != 0 || doubledHeight / 2 > kMaxImageSide)
        return std::nullopt;

    // Deep images may carry a palette too (a display hint); it still sits before the pixels.
    const std::uint32_t paletteSize = coloursUsed != 0 ? coloursUsed : bits <= 8 ? 1u << bits : 0;
    if (paletteSize > (bits <= 8 ? 1u << bits : 256u)) return std::nullopt;
    const int height = doubledHeight / 2;
    const std::size_t paletteBytes = paletteSize * kPaletteEntryBytes;
    const std::size_t colourBytes = paddedRowBytes(width, bits) * height;
    const std::size_t maskBytes = paddedRowBytes(width, 1) * height;
    if (image.size() - headerBytes < paletteBytes + colourBytes + maskBytes) return std::nullopt;

    const auto pixels = image.subspan(headerBytes + paletteBytes);
    return DibImage{width,
                    height,
                    bits,
                    image.subspan(headerBytes, paletteBytes),
                    pixels.first(colourBytes),
                    pixels.subspan(colourBytes, maskBytes)};
}

// Orders images by how well they fit width x height: smaller is better.
auto fitRank(const DibImage& image, int width, int height) {
    const int area = image.width * image.height;
    if (image.width == width && image.height == height)
        return std::tuple{0, 0, -image.bitsPerPixel};
    if (image.width >= width && image.height >= height)
        return std::tuple{1, area, -image.bitsPerPixel};
    return std::tuple{2, -area, -image.bitsPerPixel};
}

std::optional<DibImage> bestImage(std::span<const std::uint8_t> file, int width, int height) {
    if (file.size() < kDirectoryBytes || readLe16(&file[0]) != 0 || readLe16(&file[2]) != 1)
        return std::nullopt;
    const std::size_t count = readLe16(&file[4]);
    if (file.size() < kDirectoryBytes + count * kEntryBytes) return std::nullopt;
    std::optional<DibImage> best;
    for (std::size_t i = 0; i < count; ++i) {
        const auto image = readEntry(file, i);
        if (image && (!best || fitRank(*image, width, height) < fitRank(*best, width, height)))
            best = image;
    }
    return best;
}

struct Bgra {
    std::uint8_t blue = 0, green = 0, red = 0, alpha = 255;
};

// Pixel x of a colour row; palette indices past the palette's end give black.
Bgra colourAt(const DibImage& image, const std::uint8_t* row, int x) {
    switch (image.bitsPerPixel) {
    case 32:
        return {row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]};
    case 24:
        return {row[x * 3], row[x * 3 + 1], row[x * 3 + 2]};
    default: {
        const int bits = image.bitsPerPixel;
        const int shift = 8 - bits - (x * bits) % 8; // the leftmost pixel is the highest bits
        const std::size_t index = (row[x * bits / 8] >> shift) & ((1u << bits) - 1);
        if ((index + 1) * kPaletteEntryBytes > image.palette.size()) return {0, 0, 0};
        const std::uint8_t* entry = &image.palette[index * kPaletteEntryBytes];
        return {entry[0], entry[1], entry[2]};
    }
    }
}

bool maskedOut(const std::uint8_t* maskRow, int x) {
    return maskRow[x / 8] >> (7 - x % 8) & 1;
}

// Older 32-bit icons leave the alpha bytes all zero and rely on the mask.
bool hasAlpha(const DibImage& image) {
    if (image.bitsPerPixel != 32) return false;
    for (std::size_t i = 3; i < image.colours.size(); i += 4)
        if (image.colours[i] != 0) return true;
    return false;
}

std::uint8_t premultiply(std::uint8_t colour, std::uint8_t alpha) {
    return std::uint8_t((colour * alpha + 127) / 255);
}

Icon decodeDib(const DibImage& image) {
    Icon icon{image.width, image.height,
              std::vector<std::uint8_t>(std::size_t(image.width) * image.height * 4)};
    const std::size_t colourRowBytes = paddedRowBytes(image.width, image.bitsPerPixel);
    const std::size_t maskRowBytes = paddedRowBytes(image.width, 1);
    const bool useAlpha = hasAlpha(image);
    for (int y = 0; y < image.height; ++y) {
        const std::size_t storedRow = std::size_t(image.height - 1 - y); // bottom-up
        const std::uint8_t* colourRow = &image.colours[storedRow * colourRowBytes];
        const std::uint8_t* maskRow = &image.mask[storedRow * maskRowBytes];
        std::uint8_t* out = &icon.pixels[std::size_t(y) * image.width * 4];
        for (int x = 0; x < image.width; ++x, out += 4) {
            const Bgra c = colourAt(image, colourRow, x);
            const std::uint8_t alpha = useAlpha ? c.alpha : maskedOut(maskRow, x) ? 0 : 255;
            out[0] = premultiply(c.blue, alpha);
            out[1] = premultiply(c.green, alpha);
            out[2] = premultiply(c.red, alpha);
            out[3] = alpha;
        }
    }
    return icon;
}

// One source pixel's share of a destination pixel.
struct Tap {
    int source;
    float weight;
};

// Area sampling of `from` pixels onto `to` pixels: on a common scale destination pixel d
// spans [d * from, (d + 1) * from) and source pixel s spans [s * to, (s + 1) * to); each
// source pixel counts by how much of the destination pixel it covers. Whole-number ratios
// thus give exact box averages going down and exact pixel copies going up.
std::vector<std::vector<Tap>> areaTaps(int from, int to) {
    std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(to));
    for (int d = 0; d < to; ++d) {
        const std::int64_t begin = std::int64_t(d) * from, end = begin + from;
        for (std::int64_t s = begin / to; s * to < end; ++s) {
            const std::int64_t covered = std::min(end, (s + 1) * to) - std::max(begin, s * to);
            taps[std::size_t(d)].push_back({int(s), float(covered) / float(from)});
        }
    }
    return taps;
}

std::uint8_t toByte(float value) {
    return std::uint8_t(std::clamp(value, 0.0f, 255.0f) + 0.5f);
}

// Scales premultiplied pixels, rows first, then columns.
Icon resample(const Icon& source, int width, int height) {
    const auto across = areaTaps(source.width, width);
    const auto down = areaTaps(source.height, height);
    std::vector<float> rows(std::size_t(width) * source.height * 4);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < width; ++x)
            for (const Tap& tap : across[std::size_t(x)])
                for (int c = 0; c < 4; ++c)
                    rows[(std::size_t(y) * width + x) * 4 + c] +=
                        tap.weight *
                        source.pixels[(std::size_t(y) * source.width + tap.source) * 4 + c];

    Icon scaled{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::array<float, 4> sum{};
            for (const Tap& tap : down[std::size_t(y)])
                for (int c = 0; c < 4; ++c)
                    sum[c] += tap.weight * rows[(std::size_t(tap.source) * width + x) * 4 + c];
            std::uint8_t* out = &scaled.pixels[(std::size_t(y) * width + x) * 4];
            out[3] = toByte(sum[3]);
            // Rounding must not leave a colour above its alpha, or blending would overflow.
            for (int c = 0; c < 3; ++c)
                out[c] = std::min(toByte(sum[c]), out[3]);
        }
    }
    return scaled;
}

bool isScalableSize(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxScaledSide && height <= kMaxScaledSide;
}

// Premultiplied "over": the icon's colour plus what its alpha lets through.
void blendOver(std::uint8_t* to, const std::uint8_t* from) {
    const unsigned through = 255 - from[3];
    for (int c = 0; c < 3; ++c)
        to[c] = std::uint8_t(from[c] + (to[c] * through + 127) / 255);
}

} // namespace

namespace core {

Icon* decodeIcon(std::span<const std::uint8_t> file, int width, int height) {
    if (width == 0) width = kDefaultIconSize;
    if (height == 0) height = kDefaultIconSize;
    if (!isScalableSize(width, height)) return nullptr;
    const auto image = bestImage(file, width, height);
    if (!image) return nullptr;
    Icon decoded = decodeDib(*image);
    if (decoded.width == width && decoded.height == height) return new Icon(std::move(decoded));
    return new Icon(resample(decoded, width, height));
}

} // namespace core

Icon* loadIconFile(const char* path, int width, int height) {
    std::string ignored; // a missing or bad icon leaves the window without one
    const auto file = readWholeFile(path, kMaxIconFileBytes, ignored);
    if (!file) return nullptr;
    const auto bytes = reinterpret_cast<const std::uint8_t*>(file->data());
    return core::decodeIcon({bytes, file->size()}, width, height);
}

void destroyIcon(Icon* icon) {
    delete icon;
}

Size getIconSize(const Icon* icon) {
    return icon ? Size{icon->width, icon->height} : Size{};
}

void drawIcon(Dc* dc, int x, int y, const Icon* icon, int width, int height) {
    if (!dc || !icon) return;
    if (width == 0) width = icon->width;
    if (height == 0) height = icon->height;
    if (!isScalableSize(width, height)) return;
    std::optional<Icon> scaled;
    const Icon& shown = width == icon->width && height == icon->height
                            ? *icon
                            : scaled.emplace(resample(*icon, width, height));
    const Rect logical{x, y, x + width, y + height};
    core::forEachClipped(*dc, logical, [&](const Rect& part) {
        for (int row = part.top; row < part.bottom; ++row) {
            const int iconY = row - logical.top - dc->origin.y;
            for (int column = part.left; column < part.right; ++column) {
                const int iconX = column - logical.left - dc->origin.x;
                blendOver(dc->surface.at(column, row),
                          &shown.pixels[(std::size_t(iconY) * width + iconX) * 4]);
            }
        }
    });
}

} // namespace platform
