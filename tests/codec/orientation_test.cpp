// Phone photos stand upright: the EXIF orientation tag, read safely, turns JPEGs as it says.
#include "codec/decoders.h"
#include "codec/exif.h"
#include "codec/failure.h"
#include "tests/codec/codec_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace codec_test;

class TiffWriter {
  public:
    explicit TiffWriter(bool bigEndian) : bigEndian_(bigEndian) {}
    void u16(unsigned value) { put(value, 2); }
    void u32(unsigned value) { put(value, 4); }
    Bytes bytes;

  private:
    void put(unsigned value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(std::uint8_t(value >> 8 * (bigEndian_ ? size - 1 - i : i)));
    }
    bool bigEndian_;
};

// The payload of an APP1 segment as cameras write it: "Exif\0\0", a TIFF header and a first
// directory holding a resolution (pointing at data after the directory), then the orientation.
Bytes exifPayload(int orientation, bool bigEndian) {
    TiffWriter tiff(bigEndian);
    tiff.bytes = {'E', 'x', 'i', 'f', 0, 0};
    tiff.bytes.push_back(bigEndian ? 'M' : 'I');
    tiff.bytes.push_back(bigEndian ? 'M' : 'I');
    tiff.u16(42);
    tiff.u32(8); // the directory follows the header
    tiff.u16(2);
    tiff.u16(0x011A), tiff.u16(5), tiff.u32(1), tiff.u32(8 + 2 + 2 * 12 + 4);
    tiff.u16(0x0112), tiff.u16(3), tiff.u32(1), tiff.u16(orientation), tiff.u16(0);
    tiff.u32(0); // no next directory
    tiff.u32(72), tiff.u32(1);
    return tiff.bytes;
}

// The JPEG with an APP1 segment holding payload right after its start marker.
Bytes withApp1(const Bytes& jpeg, const Bytes& payload) {
    const std::size_t length = payload.size() + 2;
    Bytes out = {jpeg[0], jpeg[1], 0xFF, 0xE1, std::uint8_t(length >> 8), std::uint8_t(length)};
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

Pixels decode(const Bytes& jpeg) {
    const codec::PicturePtr picture(codec::decodeJpeg(jpeg));
    EXPECT_TRUE(picture) << codec::failureReason();
    return picture ? pixelsOf(*picture) : Pixels{};
}

struct OrientationCase {
    int orientation;
    bool bigEndian;
};

void PrintTo(const OrientationCase& c, std::ostream* out) {
    *out << "orientation " << c.orientation << (c.bigEndian ? ", big-endian" : ", little-endian");
}

class ExifOrientation : public testing::TestWithParam<OrientationCase> {};

// jpeg_stored_N.jpg holds the upright picture as a camera held in pose N stores it. With its
// tag it must come out as the upright picture (the inverse DCT of turned blocks rounds a
// little differently); without the tag it must not, or the check would prove nothing.
TEST_P(ExifOrientation, ShowsTheStoredPictureUpright) {
    const auto [orientation, bigEndian] = GetParam();
    const std::string stored = "jpeg_stored_" + std::to_string(orientation) + ".jpg";
    const Pixels upright = decode(readFixture("jpeg_upright.jpg"));
    const Bytes file = readFixture(stored);
    const Pixels shown = decode(withApp1(file, exifPayload(orientation, bigEndian)));
    ASSERT_EQ(shown.width, 32);
    ASSERT_EQ(shown.height, 24);
    EXPECT_LE(largestDifference(shown, upright), 2);
    const Pixels untagged = decode(file);
    const int untaggedDifference = largestDifference(untagged, upright);
    EXPECT_TRUE(untaggedDifference < 0 || untaggedDifference > 60) << untaggedDifference;
}

std::vector<OrientationCase> allOrientations() {
    std::vector<OrientationCase> cases;
    for (int orientation = 2; orientation <= 8; ++orientation)
        for (const bool bigEndian : {false, true})
            cases.push_back({orientation, bigEndian});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Codec, ExifOrientation, testing::ValuesIn(allOrientations()),
                         [](const testing::TestParamInfo<OrientationCase>& info) {
                             return std::to_string(info.param.orientation) +
                                    (info.param.bigEndian ? "_big_endian" : "_little_endian");
                         });

TEST(ExifOrientation, OneLeavesThePictureAsStored) {
    const Bytes upright = readFixture("jpeg_upright.jpg");
    EXPECT_EQ(largestDifference(decode(withApp1(upright, exifPayload(1, false))), decode(upright)),
              0);
}

// Broken EXIF never fails a picture nor reads outside the segment (the sanitizer build
// checks the latter): each of these reads as "as stored".
TEST(ExifOrientation, DamagedSegmentsReadAsOrientationOne) {
    const Bytes good = exifPayload(6, false);
    ASSERT_EQ(codec::exifOrientation(good), 6);
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    Bytes manyEntriesFewPresent(good.begin(), good.begin() + 28); // only the first entry
    manyEntriesFewPresent[14] = 200;
    const std::vector<std::pair<const char*, Bytes>> damaged = {
        {"empty", {}},
        {"not Exif", changed(0, 'X')},
        {"unknown byte order", changed(6, 'X')},
        {"wrong TIFF magic", changed(8, 43)},
        {"directory beyond the end", changed(10, 200)},
        {"more entries than there are bytes", manyEntriesFewPresent},
        {"orientation of the wrong type", changed(30, 4)},
        {"orientation 0", changed(36, 0)},
        {"orientation 9", changed(36, 9)},
        {"cut inside the orientation entry", Bytes(good.begin(), good.begin() + 36)},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 12)},
    };
    for (const auto& [what, bytes] : damaged) {
        const Bytes exact(bytes); // its own allocation, so reading past it shows
        EXPECT_EQ(codec::exifOrientation(exact), 1) << what;
    }
}

} // namespace
