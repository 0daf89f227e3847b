// The built DllImage.dll, loaded the way the game loads it: its entries by name, and nothing
// else visible.
#include "codec/codec.h"
#include "tests/codec/codec_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include <dlfcn.h>

namespace {

using namespace codec_test;

class CodecLibrary : public testing::Test {
  protected:
    void SetUp() override {
        // RTLD_NOW resolves every symbol while loading, so an unresolved reference fails here
        // rather than at the first call. RTLD_LOCAL keeps the library's symbols out of the global
        // scope, so each entry can only be reached through dlsym on this handle.
        handle_ = ::dlopen(CODEC_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        // A fatal assertion in SetUp ends the test before any entry is looked up; dlerror supplies
        // the loader's reason for the failure.
        ASSERT_NE(handle_, nullptr) << ::dlerror();
        loadImage = entry<codec::LoadImageFunction>(codec::kLoadImageEntry);
        loadJpg = entry<codec::LoadImageFunction>(codec::kLoadJpgEntry);
        saveBmp = entry<codec::SaveImageFunction>(codec::kSaveBmpEntry);
        saveJpg = entry<codec::SaveImageFunction>(codec::kSaveJpgEntry);
        freeImage = entry<codec::FreeImageFunction>(codec::kFreeImageEntry);
        lastError = entry<codec::LastErrorFunction>(codec::kLastErrorEntry);
    }
    void TearDown() override {
        if (handle_) ::dlclose(handle_);
    }
    // Looks each entry up by its exported name. A missing name records a non-fatal failure that
    // names it, and the null result is still cast and returned.
    template <class Function> Function entry(const char* name) {
        void* symbol = ::dlsym(handle_, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<Function>(symbol);
    }

    codec::LoadImageFunction loadImage = nullptr, loadJpg = nullptr;
    codec::SaveImageFunction saveBmp = nullptr, saveJpg = nullptr;
    codec::FreeImageFunction freeImage = nullptr;
    codec::LastErrorFunction lastError = nullptr;

  private:
    void* handle_ = nullptr;
};

// Everything else stays hidden, so the library's own copies of helpers never clash with the
// game's.
TEST_F(CodecLibrary, ExportsOnlyItsSixEntries) {
    // nm -D --defined-only lists the dynamic symbol table's defined symbols, one per line, as
    // address, type letter and name. The loop below reads those three fields per line until a line
    // no longer yields three.
    std::FILE* listing = ::popen("nm -D --defined-only " CODEC_LIBRARY_PATH, "r");
    ASSERT_NE(listing, nullptr);
    std::set<std::string> names;
    char address[64], kind[8], name[256];
    while (std::fscanf(listing, "%63s %7s %255s", address, kind, name) == 3)
        names.insert(name);
    // A nonzero exit status from nm fails the test, so an empty or partial listing cannot pass as
    // a short export list.
    ASSERT_EQ(::pclose(listing), 0);
    EXPECT_EQ(names, (std::set<std::string>{"codec_last_error", "free_image", "load_image",
                                            "load_jpg", "save_bmp", "save_jpg"}));
}

// The PNG is compared exactly with the reference pixels, and the saved BMP must reload byte for
// byte. The JPEG copy is lossy, so only its width is compared.
TEST_F(CodecLibrary, LoadsSavesAndFreesThroughItsEntries) {
    codec::Image* png = loadImage(fixturePath("png_rgb.png").c_str());
    ASSERT_NE(png, nullptr) << lastError();
    // A successful load leaves the last error as an empty string.
    EXPECT_STREQ(lastError(), "");
    EXPECT_EQ(largestDifference(pixelsOf(*png), readReference("source.ppm")), 0);

    const TemporaryFolder folder;
    ASSERT_TRUE(saveBmp(png, folder.file("copy.bmp").c_str())) << lastError();
    ASSERT_TRUE(saveJpg(png, folder.file("copy.jpg").c_str())) << lastError();
    codec::Image* bmp = loadImage(folder.file("copy.bmp").c_str());
    codec::Image* jpeg = loadJpg(folder.file("copy.jpg").c_str());
    ASSERT_TRUE(bmp && jpeg) << lastError();
    EXPECT_EQ(largestDifference(pixelsOf(*bmp), pixelsOf(*png)), 0);
    EXPECT_EQ(jpeg->width, png->width);
    freeImage(png);
    freeImage(bmp);
    freeImage(jpeg);
    // Freeing a null picture must be accepted without effect.
    freeImage(nullptr);
}

// Each failing call stores its reason, and the reason stays readable until the next call. The
// final successful load resets it to empty.
TEST_F(CodecLibrary, FailuresLeaveTheirReasonUntilTheNextCall) {
    const TemporaryFolder folder;
    const std::string missing = folder.file("x");
    EXPECT_EQ(loadImage(missing.c_str()), nullptr);
    EXPECT_EQ(std::string(lastError()),
              "cannot open file '" + missing + "': No such file or directory");
    // loadJpg refuses a PNG even though loadImage reads the same file.
    EXPECT_EQ(loadJpg(fixturePath("png_rgb.png").c_str()), nullptr);
    EXPECT_NE(std::string(lastError()).find("is not a JPEG file"), std::string::npos);
    EXPECT_EQ(loadImage(nullptr), nullptr);
    EXPECT_STREQ(lastError(), "no file name given");
    EXPECT_FALSE(saveBmp(nullptr, folder.file("a.bmp").c_str()));
    EXPECT_STREQ(lastError(), "no picture given");
    codec::Image* picture = loadJpg(fixturePath("jpeg_baseline.jpg").c_str());
    EXPECT_NE(picture, nullptr);
    EXPECT_STREQ(lastError(), "");
    freeImage(picture);
}

} // namespace
