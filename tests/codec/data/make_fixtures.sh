#!/usr/bin/env bash
# Makes the codec test pictures in this folder and the pixels each must decode to, from a
# photograph in the shared pictures (see SOURCES.md). References come from other decoders:
# djpeg for JPEG, ImageMagick for the rest, make_bmp_fixtures.py for hand-made BMP variants.
# Needs ImageMagick, libjpeg-turbo-progs and python3.
# Usage: make_fixtures.sh [PICTURES_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
pictures=${1:-$here/../../../../shared/pictures}
cd "$here"
rm -f -- *.jpg *.png *.bmp *.gif *.webp *.ppm *.pgm
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Odd sizes, so row padding, partial JPEG blocks and interlace passes all show.
convert "$pictures/chelsea.png" -resize 31x23^ -gravity center -extent 31x23 +repage -strip \
    "$work/source.png"
convert "$work/source.png" source.ppm
# A picture with smoothly varying transparency, opaque at the top.
convert "$work/source.png" \( -size 31x23 gradient:white-black \) -alpha off \
    -compose CopyOpacity -composite "$work/alpha.png"
flat() { convert "$1" -background white -flatten -depth 8 "$2"; }

# JPEG, against djpeg's decoding of the same file.
convert "$work/source.png" -quality 90 -sampling-factor 2x2 jpeg_baseline.jpg
convert "$work/source.png" -quality 90 -sampling-factor 2x1 jpeg_422.jpg
convert "$work/source.png" -quality 90 -interlace JPEG jpeg_progressive.jpg
convert "$work/source.png" -quality 90 -colorspace Gray jpeg_grey.jpg
for f in jpeg_baseline jpeg_422 jpeg_progressive; do djpeg -pnm -outfile $f.ppm $f.jpg; done
djpeg -pnm -outfile jpeg_grey.pgm jpeg_grey.jpg
# CMYK as ImageMagick writes it (Adobe marker, inverted, YCCK); no djpeg output for CMYK.
convert "$work/source.png" -quality 95 -colorspace CMYK jpeg_cmyk_adobe.jpg
convert jpeg_cmyk_adobe.jpg -colorspace sRGB jpeg_cmyk_adobe.ppm

# The EXIF orientation set: one upright picture and the same picture stored turned or
# mirrored as each orientation declares it, losslessly (blocks of 8, no subsampling).
convert "$pictures/chelsea.png" -resize 32x24^ -gravity center -extent 32x24 +repage -strip \
    -quality 95 -sampling-factor 1x1 jpeg_upright.jpg
stored() { jpegtran -perfect -copy none "$@" jpeg_upright.jpg; }
stored -flip horizontal >jpeg_stored_2.jpg
stored -rotate 180 >jpeg_stored_3.jpg
stored -flip vertical >jpeg_stored_4.jpg
stored -transpose >jpeg_stored_5.jpg
stored -rotate 270 >jpeg_stored_6.jpg
stored -transverse >jpeg_stored_7.jpg
stored -rotate 90 >jpeg_stored_8.jpg

# PNG.
convert "$work/source.png" PNG24:png_rgb.png
convert "$work/source.png" -depth 16 PNG48:png_rgb16.png
convert "$work/source.png" -interlace PNG PNG24:png_interlaced.png
convert "$work/source.png" +dither -colors 50 PNG8:png_palette.png
convert png_palette.png png_palette.ppm
convert "$work/source.png" -colorspace Gray -depth 8 -define png:color-type=0 png_grey.png
convert "$work/source.png" -colorspace Gray -depth 4 -define png:color-type=0 -define png:bit-depth=4 png_grey4.png
convert "$work/source.png" -colorspace Gray -monochrome -define png:color-type=0 -define png:bit-depth=1 png_grey1.png
for f in png_grey png_grey4 png_grey1; do convert $f.png $f.pgm; done
convert "$work/alpha.png" -colorspace Gray -define png:color-type=4 png_grey_alpha.png
convert "$work/alpha.png" PNG32:png_rgba.png
convert "$work/alpha.png" -depth 16 -interlace PNG PNG64:png_rgba16_interlaced.png
convert "$work/source.png" -fill none -draw 'color 3,3 floodfill' +dither -colors 50 \
    -alpha set -region 12x8+4+3 -alpha transparent +region PNG8:png_palette_trns.png
convert "$work/source.png" -alpha set -region 9x6+20+14 -alpha transparent +region \
    PNG24:png_rgb_trns.png
for f in png_grey_alpha png_rgba png_rgba16_interlaced png_palette_trns png_rgb_trns; do
    flat $f.png $f.ppm
done

# GIF.
convert "$work/source.png" +dither -colors 64 gif_basic.gif
convert gif_basic.gif gif_basic.ppm
convert gif_basic.gif -interlace GIF gif_interlaced.gif
convert "$work/source.png" -alpha set -region 10x7+6+5 -alpha transparent +region \
    +dither -colors 64 gif_transparent.gif
flat gif_transparent.gif gif_transparent.ppm
convert gif_basic.gif \( gif_basic.gif -negate \) -loop 0 gif_animated.gif
convert gif_basic.gif -repage 40x30+5+4 gif_offset.gif
flat gif_offset.gif gif_offset.ppm

# WebP.
convert "$work/source.png" -define webp:lossless=true webp_lossless.webp
convert "$work/source.png" -quality 80 webp_lossy.webp
convert webp_lossy.webp webp_lossy.ppm
convert "$work/alpha.png" -define webp:lossless=true webp_alpha.webp
flat webp_alpha.webp webp_alpha.ppm
convert "$work/source.png" \( "$work/source.png" -negate \) -define webp:lossless=true -loop 0 \
    webp_animated.webp

# BMP as ImageMagick writes it, then the hand-made variants.
convert "$work/source.png" BMP3:bmp_24.bmp
convert "$work/source.png" -define bmp:subtype=RGB565 bmp_565_v5.bmp
convert bmp_565_v5.bmp bmp_565_v5.ppm
convert "$work/source.png" +dither -colors 100 -compress RLE BMP3:bmp_rle8_writer.bmp
convert bmp_rle8_writer.bmp bmp_rle8_writer.ppm
convert "$work/source.png" BMP2:bmp_os2_24.bmp
convert "$work/alpha.png" bmp_32_alpha_v5.bmp
flat bmp_32_alpha_v5.bmp bmp_32_alpha_v5.ppm
convert "$work/source.png" +dither -colors 16 "$work/colours16.ppm"
convert "$work/source.png" +dither -colors 200 "$work/colours200.ppm"
python3 make_bmp_fixtures.py source.ppm "$work/colours16.ppm" "$work/colours200.ppm" .

# Cross-check of the hand-made BMPs' expected pixels with two other decoders: the largest
# difference per sample, or "-" where that decoder refuses the file. 1 comes from rounding 5-
# and 10-bit fields differently. Pillow 9 misreads RLE4 literals and RLE8 skips; ImageMagick 6
# takes the unused byte of 32-bit BI_RGB for alpha and misreads 52-byte headers. The 10-bit
# and compression-6 files, which neither reads right, were checked by hand: within 1 of the
# source, and white exactly where the alpha bit is clear.
/usr/bin/python3 - "$work" <<'PY'
import subprocess, sys
from PIL import Image
work = sys.argv[1]
def pixels(path):
    return list(Image.open(path).convert('RGBA').getdata())
def difference(expected, path):
    try:
        image = Image.open(path).convert('RGBA')
        white = Image.new('RGBA', image.size, (255, 255, 255, 255))
        got = list(Image.alpha_composite(white, image).getdata())
    except Exception:
        return '-'
    return str(max(abs(a - b) for p, q in zip(expected, got) for a, b in zip(p[:3], q[:3])))
for name in ('bmp_1bit bmp_4bit bmp_8bit bmp_8bit_topdown bmp_rle8 bmp_rle8_skip bmp_rle4 '
             'bmp_rle4_skip bmp_16_555 bmp_16_565 bmp_32_rgb bmp_32_fields bmp_32_10bit '
             'bmp_32_alpha bmp_16_alpha bmp_24_topdown bmp_os2_8bit').split():
    expected = pixels(name + '.ppm')
    magick = '-'
    if subprocess.run(['convert', name + '.bmp', f'{work}/check.png'],
                      stderr=subprocess.DEVNULL).returncode == 0:
        magick = difference(expected, f'{work}/check.png')
    print(f'{name:16} ImageMagick {magick:>3}   Pillow {difference(expected, name + ".bmp"):>3}')
PY

# Seeds of the fuzz targets: every variant above, and EXIF segments in both byte orders (also
# inside a JPEG).
seeds=$here/../../fuzz/seeds
for format in jpeg png bmp gif webp exif; do
    rm -rf "$seeds/codec_$format"
    mkdir -p "$seeds/codec_$format"
done
cp jpeg_*.jpg "$seeds/codec_jpeg/"
cp png_*.png "$seeds/codec_png/"
cp bmp_*.bmp "$seeds/codec_bmp/"
cp gif_*.gif "$seeds/codec_gif/"
cp webp_*.webp "$seeds/codec_webp/"
python3 - "$seeds" <<'PY'
import struct, sys
seeds = sys.argv[1]
for order, name in ((b'II', 'little'), (b'MM', 'big')):
    e = '<' if order == b'II' else '>'
    tiff = order + struct.pack(e + 'HI', 42, 8) + struct.pack(e + 'H', 2)
    tiff += struct.pack(e + 'HHII', 0x011A, 5, 1, 8 + 2 + 24 + 4)
    tiff += struct.pack(e + 'HHIHH', 0x0112, 3, 1, 6, 0) + struct.pack(e + 'I', 0)
    tiff += struct.pack(e + 'II', 72, 1)
    payload = b'Exif\0\0' + tiff
    open(f'{seeds}/codec_exif/{name}_endian', 'wb').write(payload)
    jpeg = open('jpeg_stored_6.jpg', 'rb').read()
    segment = b'\xff\xe1' + struct.pack('>H', len(payload) + 2) + payload
    open(f'{seeds}/codec_jpeg/exif_{name}_endian.jpg', 'wb').write(jpeg[:2] + segment + jpeg[2:])
PY
