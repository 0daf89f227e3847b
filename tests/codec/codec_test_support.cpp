// Helpers shared by the codec tests.
#include "tests/codec/codec_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace codec_test {

// CODEC_FIXTURES must expand to a string literal for this to compile, because it is joined to "/"
// before the std::string is appended.
std::string fixturePath(const std::string& name) {
    return CODEC_FIXTURES "/" + name;
}

Bytes readFixture(const std::string& name) {
    std::ifstream in(fixturePath(name), std::ios::binary);
    // A missing fixture records a test failure but still returns, giving an empty vector that
    // later size checks then report as well.
    EXPECT_TRUE(in) << "missing fixture " << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Pixels readReference(const std::string& name) {
    const Bytes file = readFixture(name);
    std::string text(file.begin(), file.end());
    std::istringstream header(text);
    std::string magic;
    int maximum = 0;
    Pixels pixels;
    header >> magic >> pixels.width >> pixels.height >> maximum;
    // tellg stops right after the maximum value, and the +1 skips the single whitespace byte that
    // separates the header from the binary samples.
    const std::size_t start = std::size_t(header.tellg()) + 1;
    const bool grey = magic == "P5";
    EXPECT_TRUE((grey || magic == "P6") && maximum == 255) << name;
    const std::size_t count = std::size_t(pixels.width) * pixels.height;
    EXPECT_EQ(file.size(), start + count * (grey ? 1 : 3)) << name;
    // If the earlier size check failed, this guard stops the loop from reading past the end and
    // leaves bgr empty.
    for (std::size_t i = 0; i < count && file.size() >= start + count * (grey ? 1 : 3); ++i) {
        const std::uint8_t* p = &file[start + i * (grey ? 1 : 3)];
        // The file stores red, green, blue, so the three samples are reversed into blue, green,
        // red; a grey sample is copied into all three.
        const std::uint8_t bgr[3] = {grey ? p[0] : p[2], grey ? p[0] : p[1], p[0]};
        pixels.bgr.insert(pixels.bgr.end(), bgr, bgr + 3);
    }
    return pixels;
}

Pixels pixelsOf(const codec::Image& picture) {
    EXPECT_EQ(picture.format, codec::kFormatBgr24);
    // Each row is padded to a multiple of 4 bytes: a width of 5 gives 15 bytes and a stride of (15
    // + 3) / 4 * 4 = 16.
    EXPECT_EQ(picture.stride, (picture.width * 3 + 3) / 4 * 4);
    EXPECT_EQ(picture.alpha, nullptr);
    EXPECT_EQ(picture.alphaStride, 0);
    Pixels pixels{picture.width, picture.height, {}};
    for (std::int32_t y = 0; y < picture.height; ++y) {
        const std::uint8_t* row = codec::pictureRow(picture, y);
        // Only width * 3 bytes of each row are copied, which drops the padding so the layout
        // matches what readReference builds.
        pixels.bgr.insert(pixels.bgr.end(), row, row + picture.width * 3);
    }
    return pixels;
}

int largestDifference(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height || a.bgr.size() != b.bgr.size()) return -1;
    int largest = 0;
    for (std::size_t i = 0; i < a.bgr.size(); ++i)
        largest = std::max(largest, std::abs(int(a.bgr[i]) - int(b.bgr[i])));
    return largest;
}

TemporaryFolder::TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "codec-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the buffer itself, so afterwards pattern names the folder
    // it created; if it fails, path_ stays empty.
    path_ = ::mkdtemp(pattern.data()) ? pattern : "";
    EXPECT_FALSE(path_.empty());
}

TemporaryFolder::~TemporaryFolder() {
    std::filesystem::remove_all(path_);
}

std::vector<std::string> TemporaryFolder::names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Sorted because directory_iterator gives no fixed order, so tests can compare the result with
    // a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace codec_test
