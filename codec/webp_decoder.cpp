// WebP decoding with libwebp: still pictures and the first frame of animations, alpha over
// white.
#include "codec/decoders.h"
#include "codec/failure.h"

#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

namespace codec {
namespace {

// Turns a libwebp status into a recorded reason. The result is returned from both the bool and the
// pointer functions here, standing for false or null. Unlisted codes keep their number in the
// message.
Failure webpFailure(VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return fail("truncated WebP data");
    case VP8_STATUS_OUT_OF_MEMORY:
        return fail("out of memory for WebP decoding");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return fail("unsupported WebP feature");
    default:
        return fail("corrupt WebP data (status %d)", static_cast<int>(status));
    }
}

// The B, G, R, A source is packed at exactly width x 4 bytes per row, while the picture's rows
// follow its own padded stride.
void flattenRows(const std::uint8_t* bgra, Image& picture) {
    const std::size_t rowBytes = std::size_t(picture.width) * 4;
    for (std::int32_t y = 0; y < picture.height; ++y)
        flattenRowOverWhite(bgra + rowBytes * y, pictureRow(picture, y), picture.width);
}

// Decodes into memory of ours: the picture's own rows, or B, G, R, A rows to flatten.
bool decodeStill(Bytes bytes, bool hasAlpha, Image& picture) {
    WebPDecoderConfig config;
    // A false return means the libwebp headers and the library disagree.
    if (!WebPInitDecoderConfig(&config)) return fail("WebP decoder version mismatch");
    std::vector<std::uint8_t> bgra;
    WebPRGBABuffer& out = config.output.u.RGBA;
    // With this set, libwebp writes into the buffer given below instead of allocating its own.
    config.output.is_external_memory = 1;
    if (hasAlpha) {
        bgra.resize(std::size_t(picture.width) * 4 * picture.height);
        config.output.colorspace = MODE_BGRA;
        // Pictures with alpha decode into a packed B, G, R, A scratch buffer, which is flattened
        // over white afterwards.
        out = {bgra.data(), picture.width * 4, bgra.size()};
    } else {
        config.output.colorspace = MODE_BGR;
        // Opaque pictures decode straight into the picture's rows, using its padded stride.
        out = {picture.pixels, picture.stride, std::size_t(picture.stride) * picture.height};
    }
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    // This is called on success and failure alike. With external memory it does not release our
    // buffers.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) return webpFailure(status);
    if (hasAlpha) flattenRows(bgra.data(), picture);
    return true;
}

// Whether the file is shorter than its RIFF header says.
bool endsEarly(Bytes bytes) {
    // Reads a little-endian 32-bit size from bytes 4 to 7; the top byte is widened so the shift
    // cannot overflow int. A size of 100 in a 90-byte file gives 108 > 90. This is reached only
    // after WebPGetFeatures has accepted the bytes.
    const std::uint64_t riffSize =
        std::uint64_t(bytes[4]) | bytes[5] << 8 | bytes[6] << 16 | std::uint64_t(bytes[7]) << 24;
    return riffSize + 8 > bytes.size();
}

struct AnimationDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

bool decodeFirstFrame(Bytes bytes, Image& picture) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return fail("WebP decoder version mismatch");
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPAnimDecoder, AnimationDeleter> decoder(
        WebPAnimDecoderNew(&data, &options));
    WebPAnimInfo info;
    // A decoder that will not open is reported as truncated when the RIFF size runs past the end
    // of the bytes, and as corrupt otherwise.
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info))
        return endsEarly(bytes) ? fail("truncated WebP data") : fail("corrupt WebP animation");
    // flattenRows reads the canvas with the picture's width and height, which came from
    // WebPGetFeatures, so a canvas of another size is refused rather than read.
    if (info.canvas_width != std::uint32_t(picture.width) ||
        info.canvas_height != std::uint32_t(picture.height))
        return fail("corrupt WebP animation: inconsistent canvas size");
    // The canvas belongs to the decoder and is flattened before the decoder is deleted on return.
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp))
        return fail("corrupt WebP animation: first frame does not decode");
    flattenRows(canvas, picture);
    return true;
}

} // namespace

Image* decodeWebp(Bytes bytes, const Limits& limits) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
    // Nothing has been allocated yet when this fails.
    if (status != VP8_STATUS_OK) return webpFailure(status);
    // Checked before libwebp sets aside any canvas.
    PicturePtr picture(newPicture(features.width, features.height, limits));
    // newPicture has already recorded why.
    if (!picture) return nullptr;
    // Animations give only their first frame. For stills, has_alpha chooses between direct and
    // flattened decoding.
    const bool decoded = features.has_animation ? decodeFirstFrame(bytes, *picture)
                                                : decodeStill(bytes, features.has_alpha, *picture);
    // On failure the PicturePtr frees the unfinished picture.
    return decoded ? picture.release() : nullptr;
}

} // namespace codec
