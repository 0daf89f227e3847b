// Encoders for the stored forms of the generated assets.
#include "tools/asset_generator/file_formats.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace art {
namespace {

// The 14-byte file header plus the 40-byte info header. With no palette, the pixel data starts
// right after them.
constexpr std::uint32_t kBmpHeaderBytes = 14 + 40;
// A four-byte tag plus the eight 32-bit fields that appendImgHeader writes: 4 + 8·4 = 36.
constexpr std::uint32_t kImgHeaderBytes = 36;

// Rounds up to a multiple of four bytes, e.g. 9 becomes 12.
std::uint32_t paddedRow(std::uint32_t bytes) {
    return (bytes + 3) / 4 * 4;
}

// A positive height makes the rows bottom-up, which is how encodeBmp24 and iconImage write them.
// The two zero fields at the end mean no palette.
void appendInfoHeader(Bytes& out, int width, int height, int bits, std::uint32_t imageBytes) {
    appendLe32(out, 40);
    appendLe32(out, std::uint32_t(width));
    appendLe32(out, std::uint32_t(height));
    appendLe16(out, 1);
    appendLe16(out, std::uint32_t(bits));
    appendLe32(out, 0); // no compression
    appendLe32(out, imageBytes);
    appendLe32(out, 2835); // 72 dpi, as most tools write
    appendLe32(out, 2835);
    appendLe32(out, 0);
    appendLe32(out, 0);
}

// The colour rows follow the header tightly, at stride width·colourBytes. When format bit 0x10 is
// set, a one-byte-per-pixel alpha plane follows them. Example, 10 × 4 with format 0x13: stride 30
// and alpha offset 36 + 120 = 156. Format 0x01 has no alpha bit, so both alpha fields are 0.
void appendImgHeader(Bytes& out, const Canvas& canvas, std::uint32_t format, int colourBytes) {
    const std::uint32_t width = canvas.width(), height = canvas.height();
    const std::uint32_t stride = width * colourBytes;
    const bool alpha = format & 0x10;
    out.insert(out.end(), {'I', 'M', 'G', 0});
    appendLe32(out, width);
    appendLe32(out, height);
    appendLe32(out, format);
    appendLe32(out, kImgHeaderBytes);
    appendLe32(out, stride);
    appendLe32(out, alpha ? kImgHeaderBytes + height * stride : 0);
    appendLe32(out, alpha ? width : 0);
    appendLe32(out, 0);
}

// The icon image as stored in the file: info header with doubled height, BGRA rows bottom-up,
// then the mask rows bottom-up (1 = transparent).
Bytes iconImage(const Canvas& canvas) {
    const int w = canvas.width(), h = canvas.height();
    // Example at 16 pixels: a 2-byte mask row pads to 4. The image then takes 16·16·4 + 4·16 =
    // 1088 bytes.
    const std::uint32_t maskRow = paddedRow((w + 7) / 8);
    Bytes out;
    appendInfoHeader(out, w, h * 2, 32, std::uint32_t(w * h * 4) + maskRow * h);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const Colour& c = canvas.at(x, y);
            out.insert(out.end(), {toByte(c.b), toByte(c.g), toByte(c.r), toByte(c.a * 255)});
        }
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(maskRow, 0);
        for (int x = 0; x < w; ++x)
            if (toByte(canvas.at(x, y).a * 255) == 0) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace

// Parent directories are made first. The single stream check after writing also catches a file
// that failed to open.
void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

// Low byte first. Bits above 16 are lost in the byte casts.
void appendLe16(Bytes& out, std::uint32_t value) {
    out.insert(out.end(), {std::uint8_t(value), std::uint8_t(value >> 8)});
}

// The low half is written before the high half, so all four bytes come out little-endian.
void appendLe32(Bytes& out, std::uint32_t value) {
    appendLe16(out, value & 0xFFFF);
    appendLe16(out, value >> 16);
}

// bgrRows gives top-down rows, so they are copied last-first, each padded with zeros to four
// bytes. The size field counts headers plus padded pixel data. Example: width 72 gives 216 bytes,
// which needs no padding.
Bytes encodeBmp24(const Canvas& canvas) {
    const std::uint32_t row = paddedRow(canvas.width() * 3);
    const std::uint32_t imageBytes = row * canvas.height();
    Bytes out{'B', 'M'};
    appendLe32(out, kBmpHeaderBytes + imageBytes);
    appendLe32(out, 0);
    appendLe32(out, kBmpHeaderBytes);
    appendInfoHeader(out, canvas.width(), canvas.height(), 24, imageBytes);
    const Bytes rows = bgrRows(canvas);
    for (int y = canvas.height() - 1; y >= 0; --y) {
        const auto start = rows.begin() + std::ptrdiff_t(y) * canvas.width() * 3;
        out.insert(out.end(), start, start + canvas.width() * 3);
        out.resize(out.size() + row - canvas.width() * 3, 0);
    }
    return out;
}

// Only the red channel is stored, so the canvas is expected to hold grey (r = g = b). The stride
// equals the width, so the top-down rows have no padding.
Bytes encodeImgGray(const Canvas& canvas) {
    Bytes out;
    appendImgHeader(out, canvas, 0x01, 1);
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            out.push_back(toByte(canvas.at(x, y).r));
    return out;
}

// The colour plane starts at offset 36 and the alpha plane right after it, as the header written
// by appendImgHeader records.
Bytes encodeImgPremultiplied(const Canvas& canvas) {
    Bytes out;
    appendImgHeader(out, canvas, 0x13, 3);
    const PremultipliedPlanes planes = premultipliedPlanes(canvas);
    out.insert(out.end(), planes.colour.begin(), planes.colour.end());
    out.insert(out.end(), planes.alpha.begin(), planes.alpha.end());
    return out;
}

// Each image is encoded first so that its size is known for the directory offsets. Example for two
// images, 16 then 32: the first starts at 6 + 2·16 = 38, and the second at 38 + 1088 = 1126.
Bytes encodeIco(const std::vector<Canvas>& images) {
    constexpr std::uint32_t kDirectoryBytes = 6, kEntryBytes = 16;
    std::vector<Bytes> encoded;
    for (const Canvas& image : images)
        encoded.push_back(iconImage(image));
    Bytes out;
    appendLe16(out, 0);
    appendLe16(out, 1); // icon
    appendLe16(out, std::uint32_t(images.size()));
    std::uint32_t offset = kDirectoryBytes + kEntryBytes * std::uint32_t(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        // Widths and heights are stored as single bytes.
        out.push_back(std::uint8_t(images[i].width()));
        out.push_back(std::uint8_t(images[i].height()));
        out.push_back(0); // no palette
        out.push_back(0);
        appendLe16(out, 1);  // planes
        appendLe16(out, 32); // bits per pixel
        appendLe32(out, std::uint32_t(encoded[i].size()));
        appendLe32(out, offset);
        offset += std::uint32_t(encoded[i].size());
    }
    for (const Bytes& image : encoded)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

Bytes encodePng(const Canvas& canvas) {
    const int w = canvas.width(), h = canvas.height();
    // Before the jump point: libpng's errors jump back over everything made after it.
    Bytes out, row(std::size_t(w) * 4);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng errors longjmp back here with a nonzero value. The structures are then destroyed
    // before the exception is thrown.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("the PNG encoder failed");
    }
    // The write callback appends each chunk to out through the io pointer. No flush function is
    // given.
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep data, png_size_t length) {
            auto& bytes = *static_cast<Bytes*>(png_get_io_ptr(writer));
            bytes.insert(bytes.end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each row is filled with straight (not premultiplied) RGBA and handed to libpng one at a
    // time.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Colour& c = canvas.at(x, y);
            const std::size_t at = std::size_t(x) * 4;
            row[at] = toByte(c.r);
            row[at + 1] = toByte(c.g);
            row[at + 2] = toByte(c.b);
            row[at + 3] = toByte(c.a * 255);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodeWav(const std::vector<std::int16_t>& samples, int sampleRate) {
    // Example: 1000 samples give 2000 data bytes and a RIFF size field of 2036, which is the
    // 44-byte file minus the 8-byte RIFF header, plus the data.
    const std::uint32_t dataBytes = std::uint32_t(samples.size() * 2);
    Bytes out{'R', 'I', 'F', 'F'};
    appendLe32(out, 36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, 1); // mono
    appendLe32(out, std::uint32_t(sampleRate));
    // Byte rate and block align follow from mono 16-bit: two bytes per sample.
    appendLe32(out, std::uint32_t(sampleRate) * 2);
    appendLe16(out, 2);
    appendLe16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    appendLe32(out, dataBytes);
    for (const std::int16_t sample : samples)
        appendLe16(out, std::uint16_t(sample));
    return out;
}

// grey must hold width·height bytes, in top-down rows with no padding.
Bytes encodeJpegGray(int width, int height, const Bytes& grey, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Computes optimised Huffman tables, which make the output smaller without changing the
    // picture.
    info.optimize_coding = TRUE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Each scanline is taken at offset next_scanline·width in grey.
        JSAMPROW row = const_cast<JSAMPROW>(grey.data() + std::size_t(info.next_scanline) * width);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The output is copied out of the memory buffer that jpeg_mem_dest allocated, then that buffer
    // is released with free.
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

} // namespace art
