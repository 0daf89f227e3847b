// PNG decoding with libpng: every colour type and depth to B, G, R rows, alpha over white.
#include "codec/decoders.h"
#include "codec/failure.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

namespace codec {
namespace {

// Everything one decoding needs lives here, on the heap: libpng leaves by longjmp, which must
// not skip a destructor, so the frames it jumps over own nothing.
struct PngDecoding {
    Bytes bytes;
    std::size_t offset = 0;
    char reason[256] = {};
    png_structp png = nullptr;
    png_infop info = nullptr;
    PicturePtr picture;
    std::vector<png_byte> bgra;
    std::vector<png_bytep> rows;

    ~PngDecoding() { png_destroy_read_struct(&png, &info, nullptr); }
};

PngDecoding& decodingOf(png_structp png) {
    return *static_cast<PngDecoding*>(png_get_error_ptr(png));
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    PngDecoding& decoding = decodingOf(png);
    // A failed read has already given the precise reason.
    if (!decoding.reason[0])
        std::snprintf(decoding.reason, sizeof decoding.reason, "corrupt PNG data: %s", message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, std::size_t count) {
    auto& decoding = *static_cast<PngDecoding*>(png_get_io_ptr(png));
    if (count > decoding.bytes.size() - decoding.offset) {
        std::snprintf(decoding.reason, sizeof decoding.reason, "truncated PNG data");
        png_error(png, "truncated");
    }
    std::memcpy(out, decoding.bytes.data() + decoding.offset, count);
    decoding.offset += count;
}

// Asks libpng for 8-bit B, G, R rows, with an alpha byte after them where the file has any
// transparency. Returns the number of passes over the rows.
int requestBgr(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY && png_get_bit_depth(png, info) < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    png_set_scale_16(png);
    if (!(colourType & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
    png_set_bgr(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return passes;
}

void readOpaque(PngDecoding& decoding) {
    Image& picture = *decoding.picture;
    decoding.rows.resize(picture.height);
    for (std::int32_t y = 0; y < picture.height; ++y)
        decoding.rows[y] = pictureRow(picture, y);
    png_read_image(decoding.png, decoding.rows.data());
}

// Interlaced rows are only whole after the last pass, so those files are read as a whole;
// the others one row at a time.
void readTransparent(PngDecoding& decoding, bool interlaced) {
    Image& picture = *decoding.picture;
    const std::size_t rowBytes = std::size_t(picture.width) * 4;
    const std::int32_t heldRows = interlaced ? picture.height : 1;
    decoding.bgra.resize(rowBytes * heldRows);
    if (interlaced) {
        decoding.rows.resize(picture.height);
        for (std::int32_t y = 0; y < picture.height; ++y)
            decoding.rows[y] = &decoding.bgra[rowBytes * y];
        png_read_image(decoding.png, decoding.rows.data());
    }
    for (std::int32_t y = 0; y < picture.height; ++y) {
        png_bytep row = interlaced ? decoding.rows[y] : decoding.bgra.data();
        if (!interlaced) png_read_row(decoding.png, row, nullptr);
        flattenRowOverWhite(row, pictureRow(picture, y), picture.width);
    }
}

// Text, ICC profiles and suggested palettes, each name ending in a zero.
constexpr png_byte kSkippedChunks[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT";

// The part that libpng may leave by longjmp. Null with the reason for a refused picture.
Image* decodeRows(PngDecoding& decoding, const Limits& limits) {
    png_structp png = decoding.png;
    png_infop info = decoding.info;
    png_set_read_fn(png, &decoding, readBytes);
    // Our own limits decide, with our own message.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    // libpng allocates a text chunk's stated length before reading it, so a few bytes claiming
    // 2 GB are a 2 GB allocation. The picture needs none of these chunks: they are skipped
    // unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks,
                                int(sizeof kSkippedChunks / 5));
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!checkPictureSize(width, height, limits)) return nullptr;
    const int passes = requestBgr(png, info);
    decoding.picture.reset(newPicture(width, height, limits));
    if (!decoding.picture) return nullptr;
    if (png_get_channels(png, info) == 3)
        readOpaque(decoding);
    else
        readTransparent(decoding, passes > 1);
    return decoding.picture.release();
}

} // namespace

Image* decodePng(Bytes bytes, const Limits& limits) {
    const auto decoding = std::make_unique<PngDecoding>();
    decoding->bytes = bytes;
    decoding->png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, decoding.get(), onError, onWarning);
    if (decoding->png) decoding->info = png_create_info_struct(decoding->png);
    if (!decoding->info) return fail("out of memory for PNG decoding");
    if (setjmp(png_jmpbuf(decoding->png))) return fail("%s", decoding->reason);
    return decodeRows(*decoding, limits);
}

} // namespace codec
