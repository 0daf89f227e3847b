// Saving: 24-bit bottom-up BMP and JPEG files that replace an existing file whole or not at all.
#include "codec/decoders.h"
#include "codec/failure.h"
#include "codec/library.h"
#include "tests/codec/codec_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>

namespace {

using namespace codec_test;

// A picture of distinct pixel values, in a block of our own so odd strides can be tried.
struct TestPicture {
    // The code uses format as the number of bytes per pixel. A value of 3 reads three colour
    // bytes, and any other value is read as one grey byte per pixel.
    std::int32_t width, height, format, rowBytes;
    bool bottomUp = false; // rows stored bottom first, described with a negative stride
    std::vector<std::uint8_t> block;

    // Padding bytes keep 0xEE. Each pixel byte is x*7+y*13 truncated to 8 bits, so byte x=2 of row
    // 1 holds 27. The values differ by position, which makes a swapped or shifted row show up.
    TestPicture(std::int32_t width, std::int32_t height, std::int32_t format, std::int32_t rowBytes,
                bool bottomUp = false)
        : width(width), height(height), format(format), rowBytes(rowBytes), bottomUp(bottomUp),
          block(std::size_t(rowBytes) * height, 0xEE) {
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width * format; ++x)
                block[std::size_t(y) * rowBytes + x] = std::uint8_t(x * 7 + y * 13);
    }
    // In the bottom-up case, pixels points at the block's last row and the stride is negative, so
    // image row 0 is the last row stored in the block.
    codec::Image image() const {
        auto* first = const_cast<std::uint8_t*>(block.data());
        if (bottomUp) first += std::size_t(height - 1) * rowBytes;
        return {width, height, format, first, bottomUp ? -rowBytes : rowBytes, nullptr, 0};
    }
    // What load_image must give back: grey expanded, padding dropped.
    Pixels expected() const {
        // Reading through the view rather than the block makes bottom-up pictures expect their
        // rows in image order.
        const codec::Image view = image();
        Pixels pixels{width, height, {}};
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    pixels.bgr.push_back(view.pixels[std::ptrdiff_t{y} * view.stride + x * format +
                                                     (format == 3 ? c : 0)]);
        return pixels;
    }
};

Pixels loadBack(const std::string& path) {
    // AnyPicture lets the saved BMP be read back by whatever format it holds. On failure an empty
    // Pixels is returned, so the comparison fails instead of crashing.
    const codec::PicturePtr picture(
        codec::loadPictureFile(path.c_str(), codec::Accept::AnyPicture));
    EXPECT_TRUE(picture) << codec::failureReason();
    return picture ? pixelsOf(*picture) : Pixels{};
}

TEST(SaveBmp, LoadsBackByteExact) {
    // The cases cover row padding and odd strides. A 1x1 BGR picture has 3 used bytes of 4. A 33x5
    // picture uses 99 bytes per row with a stride of 120, and the grey picture has a stride of
    // exactly 31. The last case is bottom-up with stride 16.
    const std::vector<TestPicture> pictures = {
        {1, 1, codec::kFormatBgr24, 4},    {2, 3, codec::kFormatBgr24, 8},
        {31, 23, codec::kFormatBgr24, 96}, {33, 5, codec::kFormatBgr24, 120},
        {31, 23, codec::kFormatGray8, 31}, {5, 4, codec::kFormatBgr24, 16, true}};
    const TemporaryFolder folder;
    for (const TestPicture& picture : pictures) {
        const std::string path = folder.file("saved.bmp");
        const codec::Image image = picture.image();
        ASSERT_TRUE(codec::savePictureFile(&image, path.c_str(), codec::FileType::Bmp))
            << codec::failureReason();
        EXPECT_EQ(largestDifference(loadBack(path), picture.expected()), 0)
            << picture.width << " x " << picture.height << " format " << picture.format;
    }
}

std::uint32_t little(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
           std::uint32_t(bytes[at + 3]) << 24;
}

// Read without our decoder: the 54 bytes of headers, then rows bottom first, padded to 4.
TEST(SaveBmp, WritesA24BitBottomUpFile) {
    // Three BGR pixels make 9 bytes per row, and BMP rows are padded to 12. The file is therefore
    // 54 header bytes plus 2 rows of 12, which is 78 bytes.
    const TestPicture picture(3, 2, codec::kFormatBgr24, 12);
    const TemporaryFolder folder;
    const std::string path = folder.file("small.bmp");
    const codec::Image image = picture.image();
    ASSERT_TRUE(codec::savePictureFile(&image, path.c_str(), codec::FileType::Bmp));
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The header offsets checked are: 2, the file size; 10, the offset of the pixel data; 14, the
    // info header size; 18 and 22, width and height; 26, planes in the low half and bits per pixel
    // in the high half; 30, the compression type.
    EXPECT_EQ(little(file, 2), file.size());
    EXPECT_EQ(little(file, 10), 54u);
    EXPECT_EQ(little(file, 14), 40u);
    EXPECT_EQ(little(file, 18), 3u);
    EXPECT_EQ(little(file, 22), 2u); // positive: bottom-up
    EXPECT_EQ(little(file, 26), 1u | 24u << 16);
    EXPECT_EQ(little(file, 30), 0u); // BI_RGB
    // The picture's rows sit at block offsets 0 and 12. The file stores row 1 first at byte 54,
    // then 3 zero padding bytes at 63 to 65, then row 0 at byte 66.
    const Bytes bottomRow(picture.block.begin() + 12, picture.block.begin() + 21);
    const Bytes topRow(picture.block.begin(), picture.block.begin() + 9);
    EXPECT_EQ(Bytes(file.begin() + 54, file.begin() + 63), bottomRow);
    EXPECT_EQ(Bytes(file.begin() + 66, file.begin() + 75), topRow);
    EXPECT_EQ(Bytes(file.begin() + 63, file.begin() + 66), Bytes(3, 0));
}

// The old content is replaced and the 0640 mode survives. Only the target file remains in the
// folder, so no temporary file is left behind.
TEST(SaveBmp, ReplacesAnExistingFileKeepingItsPermissions) {
    const TemporaryFolder folder;
    const std::string path = folder.file("wallpaper.bmp");
    writeFile(path, Bytes(10, 'x'));
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const TestPicture picture(31, 23, codec::kFormatBgr24, 96);
    const codec::Image image = picture.image();
    ASSERT_TRUE(codec::savePictureFile(&image, path.c_str(), codec::FileType::Bmp));
    EXPECT_EQ(largestDifference(loadBack(path), picture.expected()), 0);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"wallpaper.bmp"});
}

// A write that fails half-way (here: the file size limit) leaves the old file as it was and
// no temporary file behind.
TEST(SaveBmp, FailedWriteLeavesTheOldFileWhole) {
    const TemporaryFolder folder;
    const std::string path = folder.file("wallpaper.bmp");
    const Bytes old(100, 'x');
    writeFile(path, old);
    // 200 rows of 600 bytes come to 120000 bytes, far past the 4096-byte file size limit set
    // below, so the write fails partway through.
    const TestPicture picture(200, 200, codec::kFormatBgr24, 600);
    const codec::Image image = picture.image();
    // Ignoring SIGXFSZ makes the oversized write return an error ("File too large") instead of
    // ending the test process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool saved_ok = codec::savePictureFile(&image, path.c_str(), codec::FileType::Bmp);
    const std::string reason = codec::failureReason();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(saved_ok);
    EXPECT_EQ(reason, "cannot write '" + path + "': File too large");
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), {}), old);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"wallpaper.bmp"});
}

// Every case must fail with a reason containing the expected text. Substrings are compared because
// some reasons carry a path.
TEST(SaveBmp, RefusesWhatItCannotWrite) {
    const TemporaryFolder folder;
    const TestPicture good(4, 4, codec::kFormatBgr24, 12);
    const auto variant = [&](auto change) {
        codec::Image image = good.image();
        change(image);
        return image;
    };
    // A 4-pixel BGR row needs 12 bytes, so a stride of 11 is too short. The missing folder makes
    // creating the temporary file fail, and an empty name points the target at the folder itself.
    const std::vector<
        std::tuple<const char*, std::optional<codec::Image>, std::string, const char*>>
        cases = {
            {"no picture", std::nullopt, folder.file("a.bmp"), "no picture given"},
            {"alpha plane", variant([](codec::Image& i) { i.format = 0x13; }), folder.file("a.bmp"),
             "cannot write pictures of format 0x13"},
            {"no width", variant([](codec::Image& i) { i.width = 0; }), folder.file("a.bmp"),
             "invalid picture size"},
            {"no pixels", variant([](codec::Image& i) { i.pixels = nullptr; }),
             folder.file("a.bmp"), "invalid picture rows"},
            {"rows too short", variant([](codec::Image& i) { i.stride = 11; }),
             folder.file("a.bmp"), "invalid picture rows"},
            {"missing folder", good.image(), folder.file("missing/a.bmp"),
             "cannot create a temporary file in"},
            {"folder as target", good.image(), folder.file(""), "not a file name"},
        };
    for (const auto& [what, image, path, expected] : cases) {
        EXPECT_FALSE(
            codec::savePictureFile(image ? &*image : nullptr, path.c_str(), codec::FileType::Bmp))
            << what;
        EXPECT_NE(std::string(codec::failureReason()).find(expected), std::string::npos)
            << what << ": " << codec::failureReason();
    }
    // No refused save may leave any file behind, temporary or final.
    EXPECT_TRUE(folder.names().empty());
}

// JPEG is lossy: the photograph comes back close, not exact.
TEST(SaveJpg, WritesAJpegThatLoadsBackClose) {
    const codec::PicturePtr photo(
        codec::loadPictureFile(fixturePath("png_rgb.png").c_str(), codec::Accept::AnyPicture));
    ASSERT_TRUE(photo);
    const TemporaryFolder folder;
    const std::string path = folder.file("photo.jpg");
    // The target exists beforehand, so the JPEG save also goes through replacement.
    writeFile(path, Bytes(10, 'x'));
    ASSERT_TRUE(codec::savePictureFile(photo.get(), path.c_str(), codec::FileType::Jpeg))
        << codec::failureReason();
    const codec::PicturePtr back(codec::loadPictureFile(path.c_str(), codec::Accept::JpegOnly));
    ASSERT_TRUE(back) << codec::failureReason();
    const Pixels original = pixelsOf(*photo), loaded = pixelsOf(*back);
    // A negative result is treated as the two pictures not being comparable. The loop below
    // indexes loaded with original's size, so it must not run in that case.
    ASSERT_EQ(largestDifference(original, loaded) >= 0, true);
    double total = 0;
    for (std::size_t i = 0; i < original.bgr.size(); ++i)
        total += std::abs(int(original.bgr[i]) - int(loaded.bgr[i]));
    // The mean absolute difference per colour byte must stay under 6, which is close enough for a
    // lossy copy.
    EXPECT_LT(total / double(original.bgr.size()), 6.0);
    // Only the target file remains, so the JPEG path also leaves no temporary file.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"photo.jpg"});
}

} // namespace
