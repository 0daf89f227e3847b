// Fuzz target of one picture decoder, chosen at build time by CODEC_FUZZ_DECODER.
#include "codec/decoders.h"

#include <cstddef>
#include <cstdint>

namespace {

// Lower than the library's, so a small input claiming a huge picture costs little time; the
// size checks themselves are the same code.
const codec::Limits kFuzzLimits{4096, 4 * 1024 * 1024};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const codec::PicturePtr picture(codec::CODEC_FUZZ_DECODER({data, size}, kFuzzLimits));
    if (picture) {
        // The last pixel byte: a record claiming more rows than its memory holds shows here.
        const volatile std::uint8_t last =
            codec::pictureRow(*picture, picture->height - 1)[picture->width * 3 - 1];
        (void)last;
    }
    return 0;
}
