// JPEG decoding with libjpeg-turbo, straight to B, G, R rows, EXIF orientation applied.
#include "codec/decoders.h"
#include "codec/exif.h"
#include "codec/failure.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace codec {
namespace {

// Real progressive files have about ten scans; thousands of tiny ones only burn time.
constexpr int kMaxScans = 500;
// Rows decoded per step. A turned picture's strip of this many rows (0.5 MB for a width of
// 6000) stays in cache while it is copied into place.
constexpr JDIMENSION kRowsPerRead = 32;

// Everything one decoding needs lives here, on the heap: libjpeg leaves by longjmp, which
// must not skip a destructor, so the frames it jumps over own nothing.
struct JpegDecoding {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    char reason[JMSG_LENGTH_MAX + 32] = {};
    bool created = false;
    PicturePtr picture;
    int orientation = 1;
    std::vector<JSAMPLE> strip; // stored rows waiting to be turned into place
    std::vector<JSAMPLE> cmykRow;

    ~JpegDecoding() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

JpegDecoding& decodingOf(j_common_ptr info) {
    return *static_cast<JpegDecoding*>(info->client_data);
}

[[noreturn]] void leave(JpegDecoding& decoding) {
    std::longjmp(decoding.jump, 1);
}

[[noreturn]] void onError(j_common_ptr info) {
    JpegDecoding& decoding = decodingOf(info);
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    std::snprintf(decoding.reason, sizeof decoding.reason, "corrupt JPEG data: %s", message);
    leave(decoding);
}

// Warnings about damaged data still give a picture, as every viewer shows one; but data that
// simply ends would give a grey lower part, so that fails.
void onMessage(j_common_ptr info, int level) {
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF) {
        JpegDecoding& decoding = decodingOf(info);
        std::snprintf(decoding.reason, sizeof decoding.reason, "truncated JPEG data");
        leave(decoding);
    }
}

void onProgress(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= kMaxScans) return;
    JpegDecoding& decoding = decodingOf(info);
    std::snprintf(decoding.reason, sizeof decoding.reason, "corrupt JPEG data: more than %d scans",
                  kMaxScans);
    leave(decoding);
}

void setUp(JpegDecoding& decoding, Bytes bytes) {
    jpeg_decompress_struct& info = decoding.info;
    info.err = jpeg_std_error(&decoding.errors);
    decoding.errors.error_exit = onError;
    decoding.errors.emit_message = onMessage;
    info.client_data = &decoding;
    jpeg_create_decompress(&info);
    decoding.created = true;
    decoding.progress.progress_monitor = onProgress;
    info.progress = &decoding.progress;
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
}

int orientationOf(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        const int orientation = exifOrientation(Bytes(marker->data, marker->data_length));
        if (orientation != 1) return orientation;
    }
    return 1;
}

bool isCmyk(J_COLOR_SPACE space) {
    return space == JCS_CMYK || space == JCS_YCCK;
}

// Files with an Adobe marker store ink amounts inverted, as its applications write them.
void cmykRowToBgr(const JSAMPLE* cmyk, std::uint8_t* bgr, JDIMENSION width, bool inverted) {
    const auto scale = [](unsigned a, unsigned b) {
        const unsigned product = a * b + 128;
        return static_cast<std::uint8_t>((product + (product >> 8)) >> 8);
    };
    const unsigned flip = inverted ? 0 : 255;
    for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
        const unsigned white = cmyk[3] ^ flip;
        bgr[0] = scale(cmyk[2] ^ flip, white);
        bgr[1] = scale(cmyk[1] ^ flip, white);
        bgr[2] = scale(cmyk[0] ^ flip, white);
    }
}

// Exactly count rows; libjpeg may hand out fewer per call.
void readScanlines(JpegDecoding& decoding, JSAMPROW* rows, JDIMENSION count) {
    for (JDIMENSION done = 0; done < count;) {
        const JDIMENSION read = jpeg_read_scanlines(&decoding.info, rows + done, count - done);
        if (!read) {
            std::snprintf(decoding.reason, sizeof decoding.reason, "corrupt JPEG data: no rows");
            leave(decoding);
        }
        done += read;
    }
}

void readCmykRows(JpegDecoding& decoding, JSAMPROW* rows, JDIMENSION count) {
    jpeg_decompress_struct& info = decoding.info;
    decoding.cmykRow.resize(std::size_t{info.output_width} * 4);
    JSAMPROW cmyk = decoding.cmykRow.data();
    for (JDIMENSION i = 0; i < count; ++i) {
        readScanlines(decoding, &cmyk, 1);
        cmykRowToBgr(cmyk, rows[i], info.output_width, info.saw_Adobe_marker);
    }
}

// Upright pictures are decoded straight into their rows; turned ones a strip at a time,
// each strip then copied into place.
void readRows(JpegDecoding& decoding, bool cmyk) {
    jpeg_decompress_struct& info = decoding.info;
    Image& picture = *decoding.picture;
    const bool upright = decoding.orientation == 1;
    const std::size_t stripStride = std::size_t{info.output_width} * 3;
    if (!upright) decoding.strip.resize(stripStride * kRowsPerRead);
    JSAMPROW rows[kRowsPerRead];
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        const JDIMENSION count = std::min(kRowsPerRead, info.output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = upright ? pictureRow(picture, first + i) : &decoding.strip[stripStride * i];
        if (cmyk)
            readCmykRows(decoding, rows, count);
        else
            readScanlines(decoding, rows, count);
        if (!upright)
            placeStoredRows({decoding.strip.data(), std::ptrdiff_t(stripStride),
                             std::int32_t(first), std::int32_t(count)},
                            decoding.orientation, picture);
    }
}

// The part that libjpeg may leave by longjmp. Null with the reason for a refused picture.
Image* decodeRows(JpegDecoding& decoding, Bytes bytes, const Limits& limits) {
    setUp(decoding, bytes);
    jpeg_decompress_struct& info = decoding.info;
    jpeg_read_header(&info, TRUE); // with TRUE, a file of tables only is an error
    if (!checkPictureSize(info.image_width, info.image_height, limits)) return nullptr;
    const bool cmyk = isCmyk(info.jpeg_color_space);
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    decoding.orientation = orientationOf(info);
    jpeg_start_decompress(&info);
    const bool swaps = swapsAxes(decoding.orientation);
    decoding.picture.reset(newPicture(swaps ? info.output_height : info.output_width,
                                      swaps ? info.output_width : info.output_height, limits));
    if (!decoding.picture) return nullptr;
    readRows(decoding, cmyk);
    return decoding.picture.release();
}

} // namespace

Image* decodeJpeg(Bytes bytes, const Limits& limits) {
    const auto decoding = std::make_unique<JpegDecoding>();
    if (setjmp(decoding->jump)) return fail("%s", decoding->reason);
    return decodeRows(*decoding, bytes, limits);
}

} // namespace codec
