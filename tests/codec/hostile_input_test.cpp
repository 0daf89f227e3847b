// Truncated, corrupt, oversized and missing files fail with a reason and never make the codec
// read outside its input (the sanitizer build runs these too).
#include "codec/decoders.h"
#include "codec/failure.h"
#include "codec/library.h"
#include "tests/codec/codec_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace codec_test;

// Decodes from a heap block of exactly the given size, so any read past it shows.
codec::PicturePtr decodeExactly(const Bytes& bytes, std::size_t size) {
    // A heap block of exactly size bytes means any read past the end falls outside owned memory,
    // where the sanitizer sees it; a vector may have spare capacity that hides such reads, and the
    // prefix tests pass a size smaller than the vector.
    const auto copy = std::make_unique<std::uint8_t[]>(size);
    std::copy(bytes.begin(), bytes.begin() + size, copy.get());
    return codec::PicturePtr(codec::decodePicture({copy.get(), size}));
}

std::string reasonOf(const Bytes& bytes) {
    // The failure state is cleared first, so the returned reason cannot be one left over from an
    // earlier decode.
    codec::clearFailure();
    const codec::PicturePtr picture = decodeExactly(bytes, bytes.size());
    // On success this returns "decoded", which holds none of the phrases the tests look for, so an
    // unexpected success shows up as a failed find.
    return picture ? "decoded" : codec::failureReason();
}

const char* const kSamples[] = {"jpeg_baseline.jpg",    "jpeg_progressive.jpg",
                                "jpeg_grey.jpg",        "jpeg_cmyk_adobe.jpg",
                                "png_rgb.png",          "png_interlaced.png",
                                "png_palette_trns.png", "png_rgba16_interlaced.png",
                                "bmp_24.bmp",           "bmp_8bit.bmp",
                                "bmp_rle4.bmp",         "bmp_rle8_skip.bmp",
                                "bmp_16_565.bmp",       "bmp_32_alpha.bmp",
                                "bmp_os2_8bit.bmp",     "gif_basic.gif",
                                "gif_interlaced.gif",   "gif_offset.gif",
                                "webp_lossless.webp",   "webp_lossy.webp",
                                "webp_alpha.webp",      "webp_animated.webp"};

class HostileSample : public testing::TestWithParam<const char*> {};

// Cut in the middle of the (first picture's) data, a file says so.
TEST_P(HostileSample, TruncatedDataFailsAsTruncated) {
    const Bytes file = readFixture(GetParam());
    // Three cut points inside the data; for a 1000-byte file they are 250, 333 and 400 bytes.
    for (const std::size_t size : {file.size() / 4, file.size() / 3, file.size() * 2 / 5}) {
        const std::string reason = reasonOf(Bytes(file.begin(), file.begin() + size));
        EXPECT_NE(reason.find("truncated"), std::string::npos) << size << " bytes: " << reason;
    }
}

// Every prefix and every single-byte change either decodes to a well-formed picture within the
// limits or fails with a reason.
TEST_P(HostileSample, AnyPrefixOrChangedByteIsSafe) {
    const Bytes file = readFixture(GetParam());
    // A decoded picture must pass the default size limits and have the 4-byte-aligned stride; a
    // refusal must leave a non-empty reason.
    const auto check = [](const Bytes& bytes, std::size_t size, const char* what, std::size_t at) {
        codec::clearFailure();
        const codec::PicturePtr picture = decodeExactly(bytes, size);
        if (picture) {
            EXPECT_TRUE(codec::checkPictureSize(picture->width, picture->height, codec::Limits{}))
                << what << at;
            EXPECT_EQ(picture->stride, (picture->width * 3 + 3) / 4 * 4) << what << at;
        } else {
            EXPECT_STRNE(codec::failureReason(), "") << what << at;
        }
    };
    // Every length is tried, from 0 up to one byte short of the whole file.
    for (std::size_t size = 0; size < file.size(); ++size)
        check(file, size, "prefix of ", size);
    Bytes changed = file;
    for (std::size_t at = 0; at < file.size(); ++at) {
        // XOR with 0xA5 flips four bits of one byte; restoring it afterwards means only one byte
        // differs from the original in each check.
        changed[at] ^= 0xA5;
        check(changed, changed.size(), "change at ", at);
        changed[at] = file[at];
    }
}

INSTANTIATE_TEST_SUITE_P(Codec, HostileSample, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // Only the dot needs replacing, because the sample names otherwise
                             // use only letters, digits and underscores.
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

// This is the standard CRC-32 that PNG uses: reflected polynomial 0xEDB88320, start value all ones
// and the result inverted at the end.
std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (0xEDB88320 & -(crc & 1));
    }
    return ~crc;
}

// Writes the most significant byte first, over size bytes that must already exist in the vector.
void putBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = std::uint8_t(value >> 8 * (size - 1 - i));
}
void putLittleEndian(Bytes& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i)
        bytes[at + i] = std::uint8_t(value >> 8 * i);
}

// In PNG, IHDR width sits at offset 16 and height at 20, and the CRC at 29 covers 17 bytes from
// the chunk type at 12 (4 type bytes plus 13 data bytes). The CRC is recomputed so the decoder
// reaches the size check instead of stopping at a checksum error.
Bytes pngOfSize(std::uint32_t width, std::uint32_t height) {
    Bytes png = readFixture("png_rgb.png");
    putBigEndian(png, 16, width, 4);
    putBigEndian(png, 20, height, 4);
    putBigEndian(png, 29, crc32(&png[12], 17), 4);
    return png;
}

Bytes jpegOfSize(std::uint16_t width, std::uint16_t height) {
    Bytes jpeg = readFixture("jpeg_baseline.jpg");
    // The search starts at 2, past the start-of-image marker, and at + 9 < size keeps the writes
    // at at+5 to at+8 inside the file. In the first FF C0 segment, height is at +5 and width at
    // +7; if no such segment is found, the file stays unchanged.
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at)
        if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
            putBigEndian(jpeg, at + 5, height, 2);
            putBigEndian(jpeg, at + 7, width, 2);
            break;
        }
    return jpeg;
}

Bytes bmpOfSize(std::int32_t width, std::int32_t height) {
    Bytes bmp = readFixture("bmp_24.bmp");
    // BMP width sits at offset 18 and height at 22, both signed; the cast keeps the
    // two's-complement bits, so -20000 is stored as a negative height.
    putLittleEndian(bmp, 18, std::uint32_t(width), 4);
    putLittleEndian(bmp, 22, std::uint32_t(height), 4);
    return bmp;
}

Bytes gifOfSize(std::uint16_t width, std::uint16_t height) {
    Bytes gif = readFixture("gif_basic.gif");
    // The GIF logical screen width and height follow the 6-byte signature, least significant byte
    // first.
    putLittleEndian(gif, 6, width, 2);
    putLittleEndian(gif, 8, height, 2);
    return gif;
}

// A lossless WebP's 14-bit sizes all ones: 16384 x 16384.
Bytes largestLosslessWebp() {
    Bytes webp = readFixture("webp_lossless.webp");
    // Bytes 21 to 23 and the low four bits of 24 hold 28 bits: two 14-bit fields, each storing a
    // size minus one. All ones give 16383 + 1 = 16384 for both sides.
    webp[21] = webp[22] = webp[23] = 0xFF;
    webp[24] |= 0x0F;
    return webp;
}

// An animation's canvas of 20000 x 20000.
Bytes largeAnimatedWebp() {
    Bytes webp = readFixture("webp_animated.webp");
    // Canvas width and height are stored minus one, in 3 bytes each at offsets 24 and 27, so 19999
    // means 20000.
    putLittleEndian(webp, 24, 19999, 3);
    putLittleEndian(webp, 27, 19999, 3);
    return webp;
}

// Refused from the header alone, before any pixel memory is taken: an attempt to allocate
// would fail as out of memory or take seconds instead.
TEST(HostileInput, PicturesBeyondTheLimitsAreRefused) {
    // The cases mix an area that is too large with a single side that is too long; 32769 x 8 has a
    // small area but one side over the limit.
    const std::vector<std::pair<const char*, Bytes>> files = {
        {"JPEG 65000 x 65000", jpegOfSize(65000, 65000)},
        {"JPEG 32769 x 8", jpegOfSize(32769, 8)},
        {"PNG 100000 x 100000", pngOfSize(100000, 100000)},
        {"PNG 8 x 32769", pngOfSize(8, 32769)},
        {"PNG 2^31-1 square", pngOfSize(0x7FFFFFFF, 0x7FFFFFFF)},
        {"BMP 100000 x 100000", bmpOfSize(100000, 100000)},
        {"BMP 20000 x -20000", bmpOfSize(20000, -20000)},
        {"BMP 2^31-1 square", bmpOfSize(0x7FFFFFFF, 0x7FFFFFFF)},
        {"GIF 65535 x 65535", gifOfSize(65535, 65535)},
        {"WebP 16384 x 16384", largestLosslessWebp()},
        {"WebP animation canvas", largeAnimatedWebp()},
    };
    for (const auto& [what, bytes] : files)
        EXPECT_NE(reasonOf(bytes).find("picture too large"), std::string::npos)
            << what << ": " << reasonOf(bytes);
}

TEST(HostileInput, LimitsLetPhonePhotosThroughAndStopBombs) {
    // Going by these cases, the defaults let 10000 x 10000 through but stop 10000 x 10001
    // (100010000 pixels); they allow a side of 32768 but not 32769, with 32768 x 3051 = 99975168
    // passing; a zero or negative side fails.
    const codec::Limits limits;
    EXPECT_TRUE(codec::checkPictureSize(6000, 4000, limits));
    EXPECT_TRUE(codec::checkPictureSize(32768, 3051, limits));
    EXPECT_TRUE(codec::checkPictureSize(10000, 10000, limits));
    EXPECT_FALSE(codec::checkPictureSize(10000, 10001, limits));
    EXPECT_FALSE(codec::checkPictureSize(32769, 1, limits));
    EXPECT_FALSE(codec::checkPictureSize(1, 32769, limits));
    EXPECT_FALSE(codec::checkPictureSize(0, 10, limits));
    EXPECT_FALSE(codec::checkPictureSize(10, -1, limits));
}

// Damage that no decoder may paper over.
TEST(HostileInput, CorruptHeadersAndDataFailWithAReason) {
    // Returns a copy of a fixture with one byte overwritten.
    const auto changed = [](const char* name, std::size_t at, std::uint8_t value) {
        Bytes bytes = readFixture(name);
        bytes[at] = value;
        return bytes;
    };
    Bytes pngIdat = readFixture("png_rgb.png");
    const std::string pngText(pngIdat.begin(), pngIdat.end());
    // The byte after the IDAT type is the first byte of the zlib stream header, so flipping it
    // breaks decompression from the start.
    pngIdat[pngText.find("IDAT") + 4] ^= 0xFF; // the compressed stream's header
    // Each expected text is searched for as a substring of the reason. The BMP changes set, in
    // order, bits per pixel (offset 28), header size (14), the first colour mask (54), where 0x15
    // is the non-contiguous pattern 10101, and the low byte of the pixel-data offset (10). The GIF
    // is a 1 x 1 screen with no colour table, followed straight by the ';' trailer.
    const std::vector<std::tuple<const char*, Bytes, const char*>> files = {
        {"empty", {}, "empty file"},
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "unknown picture format"},
        {"JPEG of 12-bit samples", changed("jpeg_baseline.jpg", 0xA2, 12), "corrupt JPEG data"},
        {"PNG header checksum", changed("png_rgb.png", 30, 0), "corrupt PNG data"},
        {"PNG pixel data", pngIdat, "corrupt PNG data"},
        {"BMP of 7 bits per pixel", changed("bmp_24.bmp", 28, 7), "unsupported BMP encoding"},
        {"BMP header of 20 bytes", changed("bmp_24.bmp", 14, 20), "unsupported BMP header"},
        {"BMP with holes in a mask", changed("bmp_16_565.bmp", 54, 0x15), "invalid BMP bit mask"},
        {"BMP pixels beyond the end", changed("bmp_24.bmp", 10, 0xF0), "truncated BMP data"},
        {"GIF without a picture", Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'},
         "GIF holds no picture"},
        {"WebP lossless signature", changed("webp_lossless.webp", 20, 0), "WebP"},
    };
    for (const auto& [what, bytes, expected] : files) {
        const std::string reason = reasonOf(bytes);
        EXPECT_NE(reason.find(expected), std::string::npos) << what << ": " << reason;
    }
}

TEST(HostileInput, FileProblemsNameTheFileAndTheCause) {
    const TemporaryFolder folder;
    const std::string missing = folder.file("missing.png");
    // Returns "decoded" on success, so an EXPECT_EQ mismatch shows that the file was accepted.
    const auto reasonForFile = [](const std::string& path, codec::Accept accept) {
        const codec::PicturePtr picture(codec::loadPictureFile(path.c_str(), accept));
        return picture ? std::string("decoded") : std::string(codec::failureReason());
    };
    EXPECT_EQ(reasonForFile(missing, codec::Accept::AnyPicture),
              "cannot open file '" + missing + "': No such file or directory");
    EXPECT_EQ(reasonForFile(folder.path(), codec::Accept::AnyPicture),
              "cannot read file '" + folder.path() + "': Is a directory");
    // A FIFO would block the open until a writer came: the alarm ends the test then.
    const std::string fifo = folder.file("fifo.jpg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::alarm(30);
    EXPECT_EQ(reasonForFile(fifo, codec::Accept::AnyPicture),
              "cannot open file '" + fifo + "': it is not a regular file");
    ::alarm(0);
    // JpegOnly refuses a valid PNG because of its content, and the reason quotes the path.
    EXPECT_EQ(reasonForFile(fixturePath("png_rgb.png"), codec::Accept::JpegOnly),
              "'" + fixturePath("png_rgb.png") + "' is not a JPEG file");
    // A sparse file beyond the size limit is refused without being read.
    const std::string huge = folder.file("huge.bmp");
    const int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate extends the file to one byte past kMaxFileBytes without writing anything, so the
    // refusal has to come from the file size.
    ASSERT_EQ(::ftruncate(fd, codec::kMaxFileBytes + 1), 0);
    ::close(fd);
    EXPECT_NE(reasonForFile(huge, codec::Accept::AnyPicture).find("is too large"),
              std::string::npos);
}

} // namespace
