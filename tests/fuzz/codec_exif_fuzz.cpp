// Fuzz target of the EXIF orientation reader, given the payload of an APP1 segment.
#include "codec/exif.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int orientation = codec::exifOrientation({data, size});
    if (orientation < 1 || orientation > 8) std::abort();
    return 0;
}
