// Reading the program's art from IMG resources: header checks, then a copy into an owned image.
#include "imaging/img_resource.h"

#include "platform/system.h"

namespace {

std::uint32_t readLittleEndian32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
           std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

// A plane with no bytes per row (no such plane, or zero width or height) reads nothing, so its
// offset and stride do not matter.
bool planeFits(std::size_t size, std::uint32_t offset, std::int32_t stride, std::int64_t rowBytes,
               std::int32_t height) {
    if (rowBytes == 0 || height == 0) return true;
    if (stride < rowBytes) return false;
    const std::uint64_t end =
        std::uint64_t(offset) + std::uint64_t(height - 1) * std::uint64_t(stride) + rowBytes;
    return end <= size;
}

// The source rows as a view onto the resource bytes; only copied from, never written. Planes
// that read nothing point at the start rather than at an unchecked offset.
Image resourceView(std::span<const std::uint8_t> bytes, const ImgHeader& header) {
    auto* start = const_cast<std::uint8_t*>(bytes.data());
    const bool colourRows = colourBytes(header.format) != 0 && header.width && header.height;
    const bool alphaRows = hasAlpha(header.format) && header.width && header.height;
    return Image{header.width,
                 header.height,
                 header.format,
                 colourRows ? start + header.pixelOffset : start,
                 header.pixelStride,
                 alphaRows ? start + header.alphaOffset : nullptr,
                 hasAlpha(header.format) ? header.alphaStride : 0};
}

} // namespace

std::int32_t imgFormat(std::uint32_t code) {
    const std::int32_t alphaFlag = (code & kFormatAlpha8) ? kFormatAlpha8 : 0;
    const std::uint32_t rest = code & ~std::uint32_t(kFormatAlpha8);
    return alphaFlag | (rest >= 1 && rest <= 3 ? std::int32_t(rest) : 0);
}

bool readImgHeader(std::span<const std::uint8_t> bytes, ImgHeader& header) {
    if (bytes.size() < kImgHeaderSize) return false;
    const auto field = [bytes](std::size_t offset) { return readLittleEndian32(bytes, offset); };
    header.width = std::int32_t(field(4));
    header.height = std::int32_t(field(8));
    header.format = imgFormat(field(12));
    header.pixelOffset = field(16);
    header.pixelStride = std::int32_t(field(20));
    header.alphaOffset = field(24);
    header.alphaStride = std::int32_t(field(28));
    // The image it describes must be one createImage can make, whatever its rows hold.
    if (!imageBlockSize(header.width, header.height, header.format)) return false;

    const std::int64_t colourRow = std::int64_t(header.width) * colourBytes(header.format);
    const std::int64_t alphaRow = hasAlpha(header.format) ? header.width : 0;
    return planeFits(bytes.size(), header.pixelOffset, header.pixelStride, colourRow,
                     header.height) &&
           planeFits(bytes.size(), header.alphaOffset, header.alphaStride, alphaRow, header.height);
}

Image* decodeImg(std::span<const std::uint8_t> bytes) {
    ImgHeader header;
    if (!readImgHeader(bytes, header)) return nullptr;
    Image* image = createImage(header.width, header.height, header.format);
    copyImage(*image, resourceView(bytes, header));
    return image;
}

Image* loadImgResource(std::int32_t resourceId, const char* typeName) {
    const std::span<const std::uint8_t> bytes = platform::findResource(resourceId, typeName);
    if (bytes.empty())
        imagingFailure("IMG resource %d of type %s is missing.", resourceId, typeName);
    Image* image = decodeImg(bytes);
    if (!image)
        imagingFailure("IMG resource %d of type %s is damaged: its header does not match its %zu "
                       "bytes.",
                       resourceId, typeName, bytes.size());
    return image;
}
