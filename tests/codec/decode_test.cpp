// Every format and variant the codec reads decodes to the pixels another decoder gives.
#include "codec/decoders.h"
#include "codec/failure.h"
#include "codec/library.h"
#include "tests/codec/codec_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdlib>

#include <jpeglib.h>

namespace {

using namespace codec_test;

// One decode case: a file in the fixture folder, the PPM or PGM reference it must match, and the
// tolerance that EXPECT_LE checks.
struct Fixture {
    const char* file;
    const char* reference;
    int tolerance; // largest difference allowed per sample
};

// Tolerances: 0 where the reference comes from the same arithmetic (djpeg, the libraries
// ImageMagick shares with us, exact bit patterns); 1 where ImageMagick rounds an alpha blend
// or a CMYK product its own way.
const Fixture kFixtures[] = {
    {"jpeg_baseline.jpg", "jpeg_baseline.ppm", 0},
    {"jpeg_422.jpg", "jpeg_422.ppm", 0},
    {"jpeg_progressive.jpg", "jpeg_progressive.ppm", 0},
    {"jpeg_grey.jpg", "jpeg_grey.pgm", 0},
    {"jpeg_cmyk_adobe.jpg", "jpeg_cmyk_adobe.ppm", 1},
    {"png_rgb.png", "source.ppm", 0},
    {"png_rgb16.png", "source.ppm", 0},
    {"png_interlaced.png", "source.ppm", 0},
    {"png_palette.png", "png_palette.ppm", 0},
    {"png_grey.png", "png_grey.pgm", 0},
    {"png_grey4.png", "png_grey4.pgm", 0},
    {"png_grey1.png", "png_grey1.pgm", 0},
    {"png_grey_alpha.png", "png_grey_alpha.ppm", 1},
    {"png_rgba.png", "png_rgba.ppm", 1},
    {"png_rgba16_interlaced.png", "png_rgba16_interlaced.ppm", 1},
    {"png_palette_trns.png", "png_palette_trns.ppm", 0},
    {"png_rgb_trns.png", "png_rgb_trns.ppm", 0},
    {"bmp_24.bmp", "source.ppm", 0},
    {"bmp_24_topdown.bmp", "bmp_24_topdown.ppm", 0},
    {"bmp_os2_24.bmp", "source.ppm", 0},
    {"bmp_os2_8bit.bmp", "bmp_os2_8bit.ppm", 0},
    {"bmp_1bit.bmp", "bmp_1bit.ppm", 0},
    {"bmp_4bit.bmp", "bmp_4bit.ppm", 0},
    {"bmp_8bit.bmp", "bmp_8bit.ppm", 0},
    {"bmp_8bit_topdown.bmp", "bmp_8bit_topdown.ppm", 0},
    {"bmp_rle4.bmp", "bmp_rle4.ppm", 0},
    {"bmp_rle4_skip.bmp", "bmp_rle4_skip.ppm", 0},
    {"bmp_rle8.bmp", "bmp_rle8.ppm", 0},
    {"bmp_rle8_skip.bmp", "bmp_rle8_skip.ppm", 0},
    {"bmp_rle8_writer.bmp", "bmp_rle8_writer.ppm", 0},
    {"bmp_16_555.bmp", "bmp_16_555.ppm", 0},
    {"bmp_16_565.bmp", "bmp_16_565.ppm", 0},
    {"bmp_565_v5.bmp", "bmp_565_v5.ppm", 1},
    {"bmp_16_alpha.bmp", "bmp_16_alpha.ppm", 0},
    {"bmp_32_rgb.bmp", "bmp_32_rgb.ppm", 0},
    {"bmp_32_fields.bmp", "bmp_32_fields.ppm", 0},
    {"bmp_32_10bit.bmp", "bmp_32_10bit.ppm", 0},
    {"bmp_32_alpha.bmp", "bmp_32_alpha.ppm", 0},
    {"bmp_32_alpha_v5.bmp", "bmp_32_alpha_v5.ppm", 1},
    {"gif_basic.gif", "gif_basic.ppm", 0},
    {"gif_interlaced.gif", "gif_basic.ppm", 0},
    {"gif_transparent.gif", "gif_transparent.ppm", 0},
    {"gif_animated.gif", "gif_basic.ppm", 0},
    {"gif_offset.gif", "gif_offset.ppm", 0},
    {"webp_lossless.webp", "source.ppm", 0},
    {"webp_lossy.webp", "webp_lossy.ppm", 0},
    {"webp_alpha.webp", "webp_alpha.ppm", 1},
    {"webp_animated.webp", "source.ppm", 0},
};

// gtest calls this to print a parameter, so a failing case is named by its file rather than by the
// struct's raw bytes.
void PrintTo(const Fixture& fixture, std::ostream* out) {
    *out << fixture.file;
}

class DecodeFixture : public testing::TestWithParam<Fixture> {};

// Each case decodes through the file-loading path, so format detection runs just as it does for
// real files.
TEST_P(DecodeFixture, DecodesToTheReferencePixels) {
    const Fixture& fixture = GetParam();
    const codec::PicturePtr picture(
        codec::loadPictureFile(fixturePath(fixture.file).c_str(), codec::Accept::AnyPicture));
    // ASSERT ends the case on failure, because the following steps dereference picture.
    ASSERT_TRUE(picture) << codec::failureReason();
    const int difference = largestDifference(pixelsOf(*picture), readReference(fixture.reference));
    // largestDifference returns -1 only when the sizes differ, so this message reports the decoded
    // size when that happens.
    EXPECT_GE(difference, 0) << "size differs: " << picture->width << " x " << picture->height;
    EXPECT_LE(difference, fixture.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Codec, DecodeFixture, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<Fixture>& info) {
                             // gtest names may hold only letters, digits and underscores, so
                             // "jpeg_baseline.jpg" becomes "jpeg_baseline_jpg".
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// The format comes from the bytes: a PNG named .jpg and a JPEG named .bmp both load.
TEST(DecodeFormat, IsRecognisedByContentNotName) {
    const TemporaryFolder folder;
    // PNG bytes are saved under a .jpg name and JPEG bytes under a .bmp name, so the extension
    // points to the wrong decoder in both cases.
    writeFile(folder.file("picture.jpg"), readFixture("png_rgb.png"));
    writeFile(folder.file("picture.bmp"), readFixture("jpeg_baseline.jpg"));
    const codec::PicturePtr png(
        codec::loadPictureFile(folder.file("picture.jpg").c_str(), codec::Accept::AnyPicture));
    const codec::PicturePtr jpeg(
        codec::loadPictureFile(folder.file("picture.bmp").c_str(), codec::Accept::AnyPicture));
    ASSERT_TRUE(png && jpeg) << codec::failureReason();
    // Both files are compared with a tolerance of 0, the same as their correctly named fixtures.
    EXPECT_EQ(largestDifference(pixelsOf(*png), readReference("source.ppm")), 0);
    EXPECT_EQ(largestDifference(pixelsOf(*jpeg), readReference("jpeg_baseline.ppm")), 0);
}

// A CMYK JPEG written by libjpeg from known ink amounts, with or without the Adobe marker;
// with the marker the amounts are stored inverted, as the applications that write it do.
Bytes cmykJpeg(const std::vector<std::array<std::uint8_t, 4>>& blocks, bool adobe) {
    // The structs are zero-initialised, and err must be set before jpeg_create_compress because
    // libjpeg reports errors through it.
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // jpeg_mem_dest makes libjpeg allocate the output and fill in size when compression finishes;
    // the buffer is copied into bytes and then released with std::free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    // Each ink set fills one 8 x 8 block, the JPEG transform unit, so a solid colour at quality
    // 100 comes back almost exactly; six ink sets make a 48 x 8 picture.
    info.image_width = 8 * JDIMENSION(blocks.size());
    info.image_height = 8;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // jpeg_set_defaults picks the output colour space from in_color_space, so it has to run after
    // that field is set.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // This has to come after jpeg_set_defaults, which sets this field itself for CMYK input.
    info.write_Adobe_marker = adobe;
    jpeg_start_compress(&info, TRUE);
    // A single row holds each block's ink set repeated for 8 pixels, 4 samples each; two blocks
    // would give 2 * 8 * 4 = 64 samples.
    std::vector<JSAMPLE> row;
    for (const auto& inks : blocks)
        for (int x = 0; x < 8; ++x)
            for (const std::uint8_t ink : inks)
                row.push_back(adobe ? 255 - ink : ink);
    // Every row of the picture is the same, so the same buffer is written for all 8 scanlines.
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

TEST(DecodeCmykJpeg, ShowsInkAmountsWithAndWithoutTheAdobeMarker) {
    // Cyan, magenta, yellow, black as ink amounts, and the B, G, R they show as.
    const std::vector<std::array<std::uint8_t, 4>> inks = {{0, 0, 0, 0},   {255, 0, 0, 0},
                                                           {0, 255, 0, 0}, {0, 0, 255, 0},
                                                           {0, 0, 0, 128}, {64, 128, 0, 64}};
    // These are blue, green, red with the black ink applied. For the last block, inks 64, 128, 0,
    // 64 give (255 - 64) / 255 = 0.749 of the light left, so blue 255 * 0.749 = 191, green 127 *
    // 0.749 = 95 and red 191 * 0.749 = 143.
    const std::vector<std::array<int, 3>> shown = {{255, 255, 255}, {255, 255, 0},
                                                   {255, 0, 255},   {0, 255, 255},
                                                   {127, 127, 127}, {191, 95, 143}};
    for (const bool adobe : {false, true}) {
        const Bytes file = cmykJpeg(inks, adobe);
        // This decodes straight from memory with the JPEG decoder, skipping file reading and
        // format detection.
        const codec::PicturePtr picture(codec::decodeJpeg(file));
        ASSERT_TRUE(picture) << codec::failureReason();
        // Sampling row 4 at column block * 8 + 4 reads the middle of each block, away from the
        // block edges where compression error collects; a difference of 2 is allowed.
        for (std::size_t block = 0; block < inks.size(); ++block)
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(codec::pictureRow(*picture, 4)[(block * 8 + 4) * 3 + channel],
                            shown[block][channel], 2)
                    << "Adobe marker " << adobe << ", block " << block << ", channel " << channel;
    }
}

} // namespace
