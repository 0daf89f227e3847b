// GIF decoding with giflib: the first frame on a white canvas, transparent pixels left white.
#include "codec/decoders.h"
#include "codec/failure.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <gif_lib.h>

namespace codec {
namespace {

// A read cursor over the in-memory bytes, handed to readBytes through giflib's UserData.
struct GifInput {
    Bytes bytes;
    std::size_t offset = 0;
};

// The input callback for giflib. It copies at most count bytes and returns fewer at the end of the
// data, which lets giflib notice the end.
int readBytes(GifFileType* gif, GifByteType* out, int count) {
    auto& input = *static_cast<GifInput*>(gif->UserData);
    const std::size_t length = std::min<std::size_t>(count, input.bytes.size() - input.offset);
    std::memcpy(out, input.bytes.data() + input.offset, length);
    input.offset += length;
    return static_cast<int>(length);
}

// Lets a unique_ptr close the giflib handle. The error that the close reports is ignored.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifPtr = std::unique_ptr<GifFileType, GifCloser>;

// A failed read and an early end of file both come from the input running out, so both are
// reported as truncation.
Failure gifFailure(int error) {
    if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON)
        return fail("truncated GIF data");
    const char* message = GifErrorString(error);
    return fail("corrupt GIF data: %s", message ? message : "unknown error");
}

// Reads extension blocks, keeping the transparent colour of a graphics control block.
bool readExtension(GifFileType* gif, int& transparent) {
    int code = 0;
    GifByteType* block = nullptr;
    // A graphics control extension is read only from its first sub-block. block[0] is that
    // sub-block's length and block + 1 is its data.
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return gifFailure(gif->Error);
    for (bool first = true; block; first = false) {
        GraphicsControlBlock control;
        if (first && code == GRAPHICS_EXT_FUNC_CODE &&
            DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
            transparent = control.TransparentColor;
        // Reads the remaining sub-blocks until giflib hands back a null block.
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return gifFailure(gif->Error);
    }
    return true;
}

// Reads records up to the first image's descriptor.
bool findFirstImage(GifFileType* gif, int& transparent) {
    // Each graphics control block before the image overwrites transparent, so the one nearest the
    // image wins. Reaching the terminator before any image is a failure.
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return gifFailure(gif->Error);
        if (type == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) return gifFailure(gif->Error);
            return true;
        }
        if (type == TERMINATE_RECORD_TYPE) return fail("GIF holds no picture");
        if (type == EXTENSION_RECORD_TYPE && !readExtension(gif, transparent)) return false;
    }
}

// The file's rows in the order an interlaced frame stores them.
std::vector<std::int32_t> rowOrder(std::int32_t height, bool interlaced) {
    std::vector<std::int32_t> order;
    order.reserve(height);
    if (!interlaced) {
        for (std::int32_t y = 0; y < height; ++y)
            order.push_back(y);
        return order;
    }
    // The interlace passes start at rows 0, 4, 2 and 1 with steps 8, 8, 4 and 2. For example,
    // height 10 gives 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (std::int32_t y = kStart[pass]; y < height; y += kStep[pass])
            order.push_back(y);
    return order;
}

void putRow(const std::vector<GifPixelType>& indices, const ColorMapObject& colours,
            int transparent, std::uint8_t* out) {
    for (const GifPixelType index : indices) {
        // A transparent index leaves the canvas pixel white. When there is no transparent colour,
        // no index matches and every pixel is drawn.
        if (index != transparent) {
            static constexpr GifColorType kBlack{0, 0, 0};
            // An index past the end of the colour table is drawn black.
            const GifColorType& c = index < colours.ColorCount ? colours.Colors[index] : kBlack;
            out[0] = c.Blue;
            out[1] = c.Green;
            out[2] = c.Red;
        }
        out += 3;
    }
}

bool readFrame(GifFileType* gif, int transparent, Image& canvas) {
    const GifImageDesc& frame = gif->Image;
    // The frame's local colour table is preferred over the global one.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colours) return fail("corrupt GIF data: no colour table");
    // The canvas is filled white first, so areas outside the frame and transparent pixels stay
    // white.
    fillPicture(canvas, 255, 255, 255);
    std::vector<GifPixelType> indices(frame.Width);
    // Rows arrive in stored order and are placed at frame.Top + y.
    for (const std::int32_t y : rowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif, indices.data(), frame.Width) == GIF_ERROR)
            return gifFailure(gif->Error);
        // frame.Left * 3 is the frame's offset in bytes within a BGR row. The canvas was sized to
        // reach Left + Width.
        putRow(indices, *colours, transparent, pictureRow(canvas, frame.Top + y) + frame.Left * 3);
    }
    return true;
}

} // namespace

Image* decodeGif(Bytes bytes, const Limits& limits) {
    GifInput input{bytes};
    int error = 0;
    const GifPtr gif(DGifOpen(&input, readBytes, &error));
    if (!gif) return gifFailure(error);
    int transparent = NO_TRANSPARENT_COLOR;
    if (!findFirstImage(gif.get(), transparent)) return nullptr;
    const GifImageDesc& frame = gif->Image;
    // Frames with negative positions or empty sizes are refused before those values are used to
    // size the canvas.
    if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0)
        return fail("corrupt GIF data: frame of %d x %d at %d, %d", frame.Width, frame.Height,
                    frame.Left, frame.Top);
    // A frame reaching past the logical screen widens the canvas rather than being cut.
    const std::int64_t width =
        std::max<std::int64_t>(gif->SWidth, std::int64_t{frame.Left} + frame.Width);
    // Computed in 64 bits so that Top + Height cannot overflow. For example, a 100 x 100 screen
    // with a frame 20 rows tall at top 90 gets a canvas 110 rows high.
    const std::int64_t height =
        std::max<std::int64_t>(gif->SHeight, std::int64_t{frame.Top} + frame.Height);
    // newPicture is given the limits, so an oversized canvas is refused. PicturePtr frees the
    // canvas if readFrame fails.
    PicturePtr canvas(newPicture(width, height, limits));
    if (!canvas || !readFrame(gif.get(), transparent, *canvas)) return nullptr;
    // Ownership passes to the caller.
    return canvas.release();
}

} // namespace codec
