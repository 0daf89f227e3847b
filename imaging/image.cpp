// The image allocator hooks.
#include "imaging/image.h"

#include <cstdlib>

namespace {

struct ImageAllocator {
    ImageAllocate allocate = std::malloc;
    ImageRelease release = std::free;
    ImageReallocate reallocate = std::realloc;
};

ImageAllocator& imageAllocator() {
    static ImageAllocator allocator;
    return allocator;
}

} // namespace

void installImageAllocator(ImageAllocate allocate, ImageRelease release,
                           ImageReallocate reallocate) {
    imageAllocator() = {allocate, release, reallocate};
}
