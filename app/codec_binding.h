// The binding of the image-codec library, which the program loads at run time by name, and
// thin wrappers over its entries. A wrapper whose entry is missing returns null, false or
// nothing.
#pragma once

#include "imaging/image.h"

// The codec library's file name, looked for beside the executable first.
constexpr const char* kCodecLibraryName = "DllImage.dll";

// Loads the library from directory (nullptr or "": beside the executable, then in the
// installation's library folder, then the working directory and the system's library path) and
// looks up its entries. Without a library the program shows "DllImage.dll not found" and ends
// at once with exit code 1.
void bindCodecLibrary(const char* directory);
// The same without the message: false when no library was found. For the work done before any
// window (a picture to play, the title check).
bool loadCodecLibrary(const char* directory);
void unbindCodecLibrary();

Image* codecLoadImage(const char* path);
Image* codecLoadJpg(const char* path);
bool codecSaveBmp(Image* image, const char* path);
void codecFreeImage(Image* image);
// Why the last load or save failed, as the library tells it; a general text when it cannot.
const char* codecLastError();
