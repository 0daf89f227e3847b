// Writing JPEG files with libjpeg-turbo.
#include "codec/writers.h"

#include "codec/failure.h"

#include <csetjmp>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace codec {
namespace {

// Everything one encoding needs lives here, on the heap: libjpeg leaves by longjmp, which must
// not skip a destructor, so the frames it jumps over own nothing.
struct JpegEncoding {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool created = false;
    std::vector<JSAMPLE> row;

    ~JpegEncoding() {
        if (created) jpeg_destroy_compress(&info);
    }
};

[[noreturn]] void onError(j_common_ptr info) {
    auto& encoding = *static_cast<JpegEncoding*>(info->client_data);
    info->err->format_message(info, encoding.message);
    std::longjmp(encoding.jump, 1);
}

void encode(JpegEncoding& encoding, std::FILE* out, const Image& image, int quality) {
    jpeg_compress_struct& info = encoding.info;
    info.err = jpeg_std_error(&encoding.errors);
    encoding.errors.error_exit = onError;
    info.client_data = &encoding;
    jpeg_create_compress(&info);
    encoding.created = true;
    jpeg_stdio_dest(&info, out);
    info.image_width = image.width;
    info.image_height = image.height;
    info.input_components = 3;
    info.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    encoding.row.resize(std::size_t(image.width) * 3);
    JSAMPROW row = encoding.row.data();
    while (info.next_scanline < info.image_height) {
        rowAsBgr(image, info.next_scanline, row);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

} // namespace

bool writeJpeg(std::FILE* out, const Image& image, int quality) {
    const auto encoding = std::make_unique<JpegEncoding>();
    if (setjmp(encoding->jump)) {
        // A failed write leaves errno for the caller's reason; anything else is libjpeg's.
        if (!std::ferror(out)) fail("cannot encode JPEG: %s", encoding->message);
        return false;
    }
    encode(*encoding, out, image, quality);
    return true;
}

} // namespace codec
