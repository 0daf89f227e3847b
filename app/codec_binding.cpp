// Binding the image-codec library and calling its entries.
#include "app/codec_binding.h"

#include "app/settings.h"
#include "codec/codec.h"
#include "platform/platform.h"

#include <cstring>
#include <string>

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

// One binding for the whole process, created empty on first use; every wrapper below reads its
// entries through this call, and unbindCodecLibrary resets it in place.
CodecLibrary& boundCodec() {
    static CodecLibrary library;
    return library;
}

// Looks the name up in whichever library is bound at the moment, so it is only meaningful once
// loadCodecLibrary has stored the library handle.
template <class Entry> Entry entry(const char* name) {
    return reinterpret_cast<Entry>(platform::findSymbol(boundCodec().library, name));
}

// Returns null for a missing or empty directory so the caller falls back to loading by bare name.
platform::Library* loadFromDirectory(const char* directory) {
    if (!directory || !*directory) return nullptr;
    char path[kMaxPath];
    // A directory that fills the whole buffer would leave no room for the terminator, let alone
    // the file name, so it is refused rather than cut short.
    if (std::strlen(directory) >= sizeof path) return nullptr;
    std::strcpy(path, directory);
    if (!joinPath(path, sizeof path, kCodecLibraryName)) return nullptr;
    return platform::loadLibrary(path);
}

} // namespace

void bindCodecLibrary(const char* directory) {
    // Success returns at once; every failure shows the box and ends the process with exit code 1.
    if (loadCodecLibrary(directory)) return;
    platform::messageBox(nullptr, "DllImage.dll not found", "Dll missing",
                         platform::kBoxOk | platform::kBoxIconError);
    platform::terminateProcess(1);
}

bool loadCodecLibrary(const char* directory) {
    CodecLibrary& c = boundCodec();
    c.library = loadFromDirectory(directory);
    // Falls back to loadPrivateLibrary with the bare file name when the directory gave nothing.
    if (!c.library) c.library = platform::loadPrivateLibrary(kCodecLibraryName);
    if (!c.library) return false;
    // An entry the library lacks stays null, and the library still counts as loaded; the wrappers
    // then return null, false or nothing for it.
    c.loadImage = entry<LoadImageEntry>(codec::kLoadImageEntry);
    c.saveBmp = entry<SaveImageEntry>(codec::kSaveBmpEntry);
    c.saveJpg = entry<SaveImageEntry>(codec::kSaveJpgEntry);
    c.freeImage = entry<FreeImageEntry>(codec::kFreeImageEntry);
    c.loadJpg = entry<LoadImageEntry>(codec::kLoadJpgEntry);
    c.lastError = entry<LastErrorEntry>(codec::kLastErrorEntry);
    return true;
}

void unbindCodecLibrary() {
    platform::freeLibrary(boundCodec().library);
    // Nulling every entry makes each wrapper behave as if no library were bound.
    boundCodec() = {};
}

Image* codecLoadImage(const char* path) {
    return boundCodec().loadImage ? boundCodec().loadImage(path) : nullptr;
}
Image* codecLoadJpg(const char* path) {
    return boundCodec().loadJpg ? boundCodec().loadJpg(path) : nullptr;
}

bool codecSaveBmp(Image* image, const char* path) {
    return boundCodec().saveBmp ? boundCodec().saveBmp(image, path) : false;
}

void codecFreeImage(Image* image) {
    if (boundCodec().freeImage) boundCodec().freeImage(image);
}

const char* codecLastError() {
    // A library without the main load entry cannot have produced a reason, so that is reported
    // first.
    if (!boundCodec().loadImage) return "the image library has no \"load_image\" entry";
    const char* reason = boundCodec().lastError ? boundCodec().lastError() : nullptr;
    // A null or empty reason from the library is replaced by the general text.
    return reason && *reason ? reason : "the image library gave no reason";
}
