// Binding the image-codec library and calling its entries.
#include "app/codec_binding.h"

#include "app/settings.h"
#include "platform/platform.h"

#include <cstring>

namespace {

using LoadImageEntry = Image* (*)(const char* path);
using SaveImageEntry = bool (*)(Image* image, const char* path);
using FreeImageEntry = void (*)(Image* image);
using LastErrorEntry = const char* (*)();

struct CodecLibrary {
    platform::Library* library = nullptr;
    LoadImageEntry loadImage = nullptr;
    SaveImageEntry saveBmp = nullptr;
    SaveImageEntry saveJpg = nullptr;
    FreeImageEntry freeImage = nullptr;
    LoadImageEntry loadJpg = nullptr;
    LastErrorEntry lastError = nullptr;
};

CodecLibrary& codec() {
    static CodecLibrary library;
    return library;
}

template <class Entry> Entry entry(const char* name) {
    return reinterpret_cast<Entry>(platform::findSymbol(codec().library, name));
}

platform::Library* loadFromDirectory(const char* directory) {
    if (!directory || !*directory) return nullptr;
    char path[kMaxPath];
    if (std::strlen(directory) >= sizeof path) return nullptr;
    std::strcpy(path, directory);
    if (!joinPath(path, sizeof path, kCodecLibraryName)) return nullptr;
    return platform::loadLibrary(path);
}

} // namespace

void bindCodecLibrary(const char* directory) {
    CodecLibrary& c = codec();
    c.library = loadFromDirectory(directory);
    if (!c.library) c.library = platform::loadLibrary(kCodecLibraryName);
    if (!c.library) {
        platform::messageBox(nullptr, "DllImage.dll not found", "Dll missing",
                             platform::kBoxOk | platform::kBoxIconError);
        platform::terminateProcess(1);
    }
    c.loadImage = entry<LoadImageEntry>("load_image");
    c.saveBmp = entry<SaveImageEntry>("save_bmp");
    c.saveJpg = entry<SaveImageEntry>("save_jpg");
    c.freeImage = entry<FreeImageEntry>("free_image");
    c.loadJpg = entry<LoadImageEntry>("load_jpg");
    c.lastError = entry<LastErrorEntry>("codec_last_error");
}

void unbindCodecLibrary() {
    platform::freeLibrary(codec().library);
    codec() = {};
}

Image* codecLoadImage(const char* path) {
    return codec().loadImage ? codec().loadImage(path) : nullptr;
}
Image* codecLoadJpg(const char* path) {
    return codec().loadJpg ? codec().loadJpg(path) : nullptr;
}

bool codecSaveBmp(Image* image, const char* path) {
    return codec().saveBmp ? codec().saveBmp(image, path) : false;
}

void codecFreeImage(Image* image) {
    if (codec().freeImage) codec().freeImage(image);
}

const char* codecLastError() {
    const char* reason = codec().lastError ? codec().lastError() : nullptr;
    return reason && *reason ? reason : "the image library gave no reason";
}
