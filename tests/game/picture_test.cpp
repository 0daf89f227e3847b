// Loading the title's picture through the image library.
#include "app/codec_binding.h"
#include "game/puzzle.h"

#include "tests/support/title_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Reads the whole file as raw bytes. If the file cannot be opened, the stream reads nothing and
// the result is an empty string.
std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string samplePicture() {
    return fileBytes(std::filesystem::path(PUZZLE_SOURCE_DIR) / "titles/sample/coffee.jpg");
}

// The settings name cup.jpg, so loadPicture decodes that file into a 600 x 400 image in
// kFormatBgr24. The image is handed back with freePicture.
TEST(LoadPicture, LoadsThePictureTheSettingsName) {
    TitleFolder title;
    title.write("cup.jpg", samplePicture());
    title.writeSettings("image=cup.jpg\n");
    bindCodecLibrary(nullptr);
    Image* picture = loadPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 600);
    EXPECT_EQ(picture->height, 400);
    EXPECT_EQ(picture->format, kFormatBgr24);
    freePicture(picture);
}

// Each EXPECT_EXIT runs loadPicture in a child process, so the settings can be rewritten between
// the three cases. Each case must exit with code 1 and a message that names the file.
TEST(LoadPictureDeathTest, APictureThatCannotLoadEndsTheProgramWithTheLibrarysReason) {
    TitleFolder title;
    title.write("cup.jpg", samplePicture().substr(0, 2000)); // cut off in the middle
    title.write("notes.jpg", "these are not the bytes of a picture");
    bindCodecLibrary(nullptr);
    title.writeSettings("image=cup.jpg\n");
    // The pattern asks for a reason after the colon, on the same line, with at least one
    // lower-case letter.
    EXPECT_EXIT(loadPicture(), testing::ExitedWithCode(1),
                "The picture \"cup.jpg\" could not be loaded: [^\\n]*[a-z]");
    title.writeSettings("image=notes.jpg\n");
    EXPECT_EXIT(loadPicture(), testing::ExitedWithCode(1), "\"notes.jpg\" could not be loaded: ");
    // A name with no file behind it must report the system's "No such file" reason.
    title.writeSettings("image=missing.png\n");
    EXPECT_EXIT(loadPicture(), testing::ExitedWithCode(1),
                "\"missing.png\" could not be loaded: .*No such file");
}

} // namespace
