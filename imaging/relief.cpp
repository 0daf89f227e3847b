// Relief shading: surface normals from height steps, Phong lighting, and the byte shading that
// burns the light into a picture.
#include "imaging/relief.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

static_assert(sizeof(LightModel) == 12 * sizeof(double), "the model is twelve doubles in order");

double dot(const Vector3& u, const Vector3& v) {
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

Vector3 normalise(const Vector3& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / length, v.y / length, v.z / length};
}

void defaultLightModel(LightModel& model) {
    constexpr double kDiagonal = 0.57735026918963; // 1 / sqrt(3)
    model.lightDir = {-kDiagonal, kDiagonal, kDiagonal};
    model.lightIntensity = 0.655;
    model.ambientIntensity = 1.0;
    model.diffuseCoef = 0.1;
    model.specularCoef = 0.7;
    model.specularExponent = 1.0;
    model.ambientCoef = 0.2;
    model.viewDir = {0.0, 0.0, 1.0};
}

namespace {

const LightModel& defaultModel() {
    static const LightModel model = [] {
        LightModel m;
        defaultLightModel(m);
        return m;
    }();
    return model;
}

const LightModel& resolve(const LightModel* model) {
    return model ? *model : defaultModel();
}

} // namespace

double phongIntensity(const Vector3& normal, const LightModel* model) {
    const LightModel& m = resolve(model);
    const double d = dot(normal, m.lightDir);
    const double diffuse = d > 0 ? d * m.diffuseCoef * m.lightIntensity : 0.0;
    // The reflection is needed even when the light is behind the surface: the specular term
    // alone decides by its own sign.
    const Vector3 reflected = {2 * d * normal.x - m.lightDir.x, 2 * d * normal.y - m.lightDir.y,
                               2 * d * normal.z - m.lightDir.z};
    const double s = dot(m.viewDir, reflected);
    double intensity = m.ambientCoef * m.ambientIntensity + diffuse;
    if (s > 0) intensity += std::pow(s, m.specularExponent) * m.specularCoef * m.lightIntensity;
    return intensity;
}

int shadeByte(int value, int shade) {
    if (shade <= 0) return value * (shade + 128) >> 7;
    return ((127 - shade) * value + shade * 255) / 127;
}

namespace {

// trunc(I * 255 + 0.5) - 128. A model brighter than white or darker than black (or a
// non-finite depth) would leave the range shadeByte is defined on and wrap the bytes, so such
// shades are held at the ends; the default model never gets there (its range is -77 .. 55).
int shadeOfIntensity(double intensity) {
    const double level = intensity * 255 + 0.5;
    if (!(level >= 0.0)) return -128;
    if (level >= 256.0) return 127;
    return static_cast<int>(level) - 128;
}

// Which normal formula a sample gets: forward differences on the first row and column,
// backward ones on the last, and the average of both one-sided normals inside.
enum class Rule : std::uint64_t { Forward = 1, Backward = 2, Interior = 3 };

// The integer height steps a sample's normal is made of. For one model and depth the shade is
// a function of these alone, so the many rim pixels of a tile that share a slope can share one
// lighting computation.
//   Forward:  a = hR - h (h - hL on the last column),
//             b = h - hD (hU - h on the last row);   N = (-a*k, -b*k, 1)
//   Backward: a = hL - h, b = h - hU;                 N = (a*k, b*k, 1)
//   Interior: a = hL - h, b = h - hU, c = hR - h, d = h - hD;
//             N = (normalise(a*k, b*k, 1) + normalise(-c*k, -d*k, 1)) * 0.5
struct Slope {
    Rule rule;
    int a;
    int b;
    int c;
    int d;
};

Vector3 unnormalisedNormal(const Slope& slope, double k) {
    switch (slope.rule) {
    case Rule::Forward:
        return {-(slope.a * k), -(slope.b * k), 1.0};
    case Rule::Backward:
        return {slope.a * k, slope.b * k, 1.0};
    case Rule::Interior:
        break;
    }
    const Vector3 behind = normalise({slope.a * k, slope.b * k, 1.0});
    const Vector3 ahead = normalise({-(slope.c * k), -(slope.d * k), 1.0});
    return {(behind.x + ahead.x) * 0.5, (behind.y + ahead.y) * 0.5, (behind.z + ahead.z) * 0.5};
}

int shadeOfSlope(const Slope& slope, double k, const LightModel& model) {
    return shadeOfIntensity(phongIntensity(normalise(unnormalisedNormal(slope, k)), &model));
}

// Remembers the shade of recently lit slopes. A tile's height field is a blurred rectangle:
// along each side of its rim the same few slopes repeat hundreds of times, so a small
// direct-mapped table turns nearly all of the lighting into a lookup.
class ShadeMemo {
  public:
    ShadeMemo(const LightModel& model, double k) : model_(model), k_(k) {}

    int shade(const Slope& slope) {
        const std::uint64_t key = keyOf(slope);
        const std::size_t slot = (key * 0x9E3779B97F4A7C15u) >> (64 - kSlotBits);
        if (keys_[slot] != key) {
            keys_[slot] = key;
            shades_[slot] = static_cast<std::int8_t>(shadeOfSlope(slope, k_, model_));
        }
        return shades_[slot];
    }

  private:
    static constexpr int kSlotBits = 11;

    // Steps are -255 .. 255, nine bits each once offset; the rule is never 0, so no key is 0,
    // the mark of an empty slot.
    static std::uint64_t keyOf(const Slope& slope) {
        const auto field = [](int step) { return static_cast<std::uint64_t>(step + 255); };
        return static_cast<std::uint64_t>(slope.rule) << 36 | field(slope.a) << 27 |
               field(slope.b) << 18 | field(slope.c) << 9 | field(slope.d);
    }

    const LightModel& model_;
    double k_;
    std::array<std::uint64_t, 1 << kSlotBits> keys_{};
    std::array<std::int8_t, 1 << kSlotBits> shades_{};
};

// One row of the height map with its upper and lower neighbours; at the top and bottom the
// missing neighbour row is the row itself, which gives a map one sample high no vertical slope.
struct HeightRows {
    const std::uint8_t* up;
    const std::uint8_t* here;
    const std::uint8_t* down;
};

HeightRows heightRows(const Image& map, int y) {
    const std::uint8_t* here = pixelAt(map, 0, y);
    return {y > 0 ? here - map.stride : here, here, y < map.height - 1 ? here + map.stride : here};
}

Slope borderSlope(const HeightRows& rows, int x, int y, int width, int height) {
    const int h = rows.here[x];
    // A map one sample wide has no left or right neighbour: the sample stands in for it.
    const int left = rows.here[x > 0 ? x - 1 : x];
    const int right = rows.here[x < width - 1 ? x + 1 : x];
    if (x == 0 || y == 0) {
        const int along = x == width - 1 ? h - left : right - h;
        const int across = y == height - 1 ? rows.up[x] - h : h - rows.down[x];
        return {Rule::Forward, along, across, 0, 0};
    }
    return {Rule::Backward, left - h, h - rows.up[x], 0, 0};
}

Slope interiorSlope(const HeightRows& rows, int x) {
    const int h = rows.here[x];
    return {Rule::Interior, rows.here[x - 1] - h, h - rows.up[x], rows.here[x + 1] - h,
            h - rows.down[x]};
}

bool isLevel(const Slope& slope) {
    return slope.a == 0 && slope.b == 0 && slope.c == 0 && slope.d == 0;
}

std::uint64_t load8(const std::uint8_t* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// True when the eight samples from x on all equal their four neighbours; reads x - 1 .. x + 8.
bool levelBlock(const HeightRows& rows, int x) {
    const std::uint64_t here = load8(rows.here + x);
    return here == load8(rows.here + x - 1) && here == load8(rows.here + x + 1) &&
           here == load8(rows.up + x) && here == load8(rows.down + x);
}

class ReliefPass {
  public:
    ReliefPass(const Image& target, const Image& map, double k, const LightModel& model,
               bool skipLevel)
        : target_(target), map_(map), colourBytes_(colourBytes(target.format)), memo_(model, k),
          skipLevel_(skipLevel) {}

    void shadeRow(int y) {
        const HeightRows rows = heightRows(map_, y);
        std::uint8_t* out = pixelAt(target_, 0, y);
        const int last = map_.width - 1;
        if (y == 0 || y == map_.height - 1) {
            for (int x = 0; x <= last; ++x)
                shadeBorder(rows, out, x, y);
            return;
        }
        shadeBorder(rows, out, 0, y);
        shadeInterior(rows, out);
        if (last > 0) shadeBorder(rows, out, last, y);
    }

  private:
    void shadeBorder(const HeightRows& rows, std::uint8_t* out, int x, int y) {
        shadePixel(out, x, memo_.shade(borderSlope(rows, x, y, map_.width, map_.height)));
    }

    // When a level surface keeps its bytes, level samples are skipped, eight at a time where
    // they come in blocks: most of a tile is plateau and only its rim needs light.
    void shadeInterior(const HeightRows& rows, std::uint8_t* out) {
        const int last = map_.width - 1;
        for (int x = 1; x < last;) {
            if (skipLevel_ && x + 8 <= last && levelBlock(rows, x)) {
                x += 8;
                continue;
            }
            const Slope slope = interiorSlope(rows, x);
            if (!(skipLevel_ && isLevel(slope))) shadePixel(out, x, memo_.shade(slope));
            ++x;
        }
    }

    void shadePixel(std::uint8_t* out, int x, int shade) const {
        std::uint8_t* pixel = out + static_cast<std::ptrdiff_t>(x) * colourBytes_;
        for (int i = 0; i < colourBytes_; ++i)
            pixel[i] = static_cast<std::uint8_t>(shadeByte(pixel[i], shade));
    }

    const Image& target_;
    const Image& map_;
    int colourBytes_;
    ShadeMemo memo_;
    bool skipLevel_;
};

} // namespace

void reliefShade(const Image& target, const Image& heightMap, double depth,
                 const LightModel* model) {
    if (heightMap.width <= 0 || heightMap.height <= 0) return;
    const LightModel& m = resolve(model);
    const double k = depth * (1.0 / 255.0);
    // Skipping is exact only when a level sample's steps times k are exactly zero (k finite)
    // and a level normal maps to shade 0.
    const bool levelKeepsBytes = shadeOfIntensity(phongIntensity({0.0, 0.0, 1.0}, &m)) == 0;
    ReliefPass pass(target, heightMap, k, m, levelKeepsBytes && std::isfinite(k));
    for (int y = 0; y < heightMap.height; ++y)
        pass.shadeRow(y);
}
