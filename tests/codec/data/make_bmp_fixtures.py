#!/usr/bin/python3
"""Writes the BMP test pictures that ImageMagick cannot: every bit depth, bit fields, RLE4
and RLE8 (with skips), top-down rows and the OS/2 header, each with the .ppm of the pixels it
should decode to. Usage: make_bmp_fixtures.py SOURCE.ppm PALETTE16.ppm PALETTE200.ppm OUT_DIR"""
import struct
import sys


def read_ppm(path):
    with open(path, 'rb') as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b'P6' and fields[3] == b'255'
    width, height = int(fields[1]), int(fields[2])
    raw = data[at + 1:]
    return width, height, [[tuple(raw[(y * width + x) * 3:(y * width + x) * 3 + 3])
                            for x in range(width)] for y in range(height)]


def write_ppm(path, rows):
    with open(path, 'wb') as f:
        f.write(b'P6\n%d %d\n255\n' % (len(rows[0]), len(rows)))
        for row in rows:
            for pixel in row:
                f.write(bytes(pixel))


def pad4(row):
    return row + b'\0' * (-len(row) % 4)


def info_header(width, height, bits, compression, image_size, colours=0, size=40, extra=b''):
    header = struct.pack('<IiiHHIIiiII', size, width, height, 1, bits, compression, image_size,
                         2835, 2835, colours, 0) + extra
    return header + b'\0' * (size - len(header))


def write_bmp(path, header, palette, pixels):
    offset = 14 + len(header) + len(palette)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(pixels), 0, 0, offset))
        f.write(header + palette + pixels)


def palette_of(rows):
    colours = sorted({p for row in rows for p in row})
    return colours, {c: i for i, c in enumerate(colours)}


def bgr0(colours):
    return b''.join(bytes((b, g, r, 0)) for r, g, b in colours)


def pack_indices(indices, bits):
    out, per_byte = bytearray(), 8 // bits
    for start in range(0, len(indices), per_byte):
        byte = 0
        for i, index in enumerate(indices[start:start + per_byte]):
            byte |= index << (8 - bits * (i + 1))
        out.append(byte)
    return bytes(out)


def indexed(out, name, rows, bits, topdown=False):
    colours, index = palette_of(rows)
    assert len(colours) <= 1 << bits
    ordered = rows if topdown else rows[::-1]
    pixels = b''.join(pad4(pack_indices([index[p] for p in row], bits)) for row in ordered)
    height = -len(rows) if topdown else len(rows)
    header = info_header(len(rows[0]), height, bits, 0, len(pixels), len(colours))
    write_bmp(f'{out}/{name}.bmp', header, bgr0(colours), pixels)
    write_ppm(f'{out}/{name}.ppm', rows)


def rle_row(indices, four_bits):
    """Encodes one row with repeated runs and literal stretches, as writers do."""
    out, x, n = bytearray(), 0, len(indices)
    while x < n:
        run = 1
        while x + run < n and run < 254 and (indices[x + run] == indices[x] if not four_bits else
                                             indices[x + run] == indices[x + (run % 2)]):
            run += 1
        if run >= 3 or x + run == n:
            value = indices[x] if not four_bits else indices[x] << 4 | (indices[x + 1] if run > 1 else 0)
            out += bytes((run, value))
            x += run
            continue
        end = x
        while end < n and end - x < 254:
            ahead = 1
            while end + ahead < n and indices[end + ahead] == indices[end] and ahead < 3:
                ahead += 1
            if ahead >= 3:
                break
            end += 1
        count = end - x
        if count < 3 and four_bits:
            out += bytes((count, indices[x] << 4 | (indices[x + 1] if count > 1 else 0)))
        elif count < 3:
            for index in indices[x:end]:
                out += bytes((1, index))
        else:
            literal = indices[x:end] if not four_bits else pack_indices(indices[x:end], 4)
            out += bytes((0, count)) + bytes(literal) + b'\0' * (len(literal) % 2)
        x = end
    return bytes(out)


def run_length(out, name, rows, four_bits, skip=None):
    """skip=(row_from_bottom, x, dx, dy) puts one delta escape there; skipped pixels decode to
    colour 0."""
    colours, index = palette_of(rows)
    width, height = len(rows[0]), len(rows)
    expected = [list(row) for row in rows]
    data = bytearray()
    bottom_up = rows[::-1]
    row = 0
    while row < height:
        indices = [index[p] for p in bottom_up[row]]
        if skip and row == skip[0]:
            _, x, dx, dy = skip
            data += rle_row(indices[:x], four_bits) + bytes((0, 2, dx, dy))
            for r in range(row, row + dy + 1):
                for c in range(width):
                    if (r == row and c >= x) or (row < r < row + dy) or (r == row + dy and c < x + dx):
                        expected[height - 1 - r][c] = colours[0]
            row += dy
            data += rle_row([index[p] for p in bottom_up[row]][x + dx:], four_bits) + b'\0\0'
            row += 1
            continue
        data += rle_row(indices, four_bits) + b'\0\0'
        row += 1
    data += b'\0\1'
    bits, compression = (4, 2) if four_bits else (8, 1)
    header = info_header(width, height, bits, compression, len(data), len(colours))
    write_bmp(f'{out}/{name}.bmp', header, bgr0(colours), bytes(data))
    write_ppm(f'{out}/{name}.ppm', expected)


def widen(value, bits):
    return (value * 255 + ((1 << bits) - 1) // 2) // ((1 << bits) - 1)


def over_white(c, a):
    return (c * a + 255 * (255 - a) + 127) // 255


def packed(out, name, rows, bits, masks, compression, header_size=40, filler=0, alpha=None):
    """Pixels packed by bit masks (red, green, blue[, alpha]); masks go after a 40-byte header
    or inside a longer one."""
    width, height = len(rows[0]), len(rows)
    fields = [(m, (m & -m).bit_length() - 1, bin(m).count('1')) for m in masks]
    expected, data = [], b''
    for y, row in enumerate(rows):
        shown, line = [], b''
        for x, pixel in enumerate(row):
            a = alpha(x, y) if alpha else 255
            value = filler
            for (mask, shift, count), sample in zip(fields, list(pixel) + [a]):
                value |= (sample >> (8 - count) if count <= 8 else sample << (count - 8)) << shift
            line += struct.pack('<H' if bits == 16 else '<I', value & (0xFFFF if bits == 16 else 0xFFFFFFFF))
            decoded = [widen(((value & m) >> s), n) for m, s, n in fields]
            colour = decoded[:3]
            if alpha:
                colour = [over_white(c, decoded[3]) for c in colour]
            shown.append(tuple(colour))
        expected.append(shown)
        data = pad4(line) + data
    extra = b''.join(struct.pack('<I', m) for m in masks)
    if header_size == 40:
        header = info_header(width, height, bits, compression, len(data)) + (extra if compression else b'')
    else:
        header = info_header(width, height, bits, compression, len(data), size=header_size, extra=extra)
    write_bmp(f'{out}/{name}.bmp', header, b'', data)
    write_ppm(f'{out}/{name}.ppm', expected)


def bgr24(out, name, rows, topdown):
    ordered = rows if topdown else rows[::-1]
    data = b''.join(pad4(b''.join(bytes((b, g, r)) for r, g, b in row)) for row in ordered)
    header = info_header(len(rows[0]), -len(rows) if topdown else len(rows), 24, 0, len(data))
    write_bmp(f'{out}/{name}.bmp', header, b'', data)
    write_ppm(f'{out}/{name}.ppm', rows)


def os2_indexed(out, name, rows):
    colours, index = palette_of(rows)
    pixels = b''.join(pad4(bytes(index[p] for p in row)) for row in rows[::-1])
    palette = b''.join(bytes((b, g, r)) for r, g, b in colours + [(0, 0, 0)] * (256 - len(colours)))
    header = struct.pack('<IHHHH', 12, len(rows[0]), len(rows), 1, 8)
    write_bmp(f'{out}/{name}.bmp', header, palette, pixels)
    write_ppm(f'{out}/{name}.ppm', rows)


def main():
    _, source, palette16, palette200, out = sys.argv
    rows = read_ppm(source)[2]
    rows16 = read_ppm(palette16)[2]
    rows200 = read_ppm(palette200)[2]
    two = [[(250, 240, 200) if sum(p) > 3 * 110 else (20, 30, 90) for p in row] for row in rows]
    indexed(out, 'bmp_1bit', two, 1)
    indexed(out, 'bmp_4bit', rows16, 4)
    indexed(out, 'bmp_8bit', rows200, 8)
    indexed(out, 'bmp_8bit_topdown', rows200, 8, topdown=True)
    run_length(out, 'bmp_rle8', rows200, False)
    run_length(out, 'bmp_rle8_skip', rows200, False, skip=(5, 7, 9, 3))
    run_length(out, 'bmp_rle4', rows16, True)
    run_length(out, 'bmp_rle4_skip', rows16, True, skip=(10, 3, 4, 2))
    packed(out, 'bmp_16_555', rows, 16, [0x7C00, 0x03E0, 0x001F], 0)
    packed(out, 'bmp_16_565', rows, 16, [0xF800, 0x07E0, 0x001F], 3)
    packed(out, 'bmp_32_rgb', rows, 32, [0xFF0000, 0xFF00, 0xFF], 0, filler=0x5A000000)
    packed(out, 'bmp_32_fields', rows, 32, [0xFF, 0xFF00, 0xFF0000], 3)
    packed(out, 'bmp_32_10bit', rows, 32, [0x3FF00000, 0xFFC00, 0x3FF], 3, header_size=52)
    packed(out, 'bmp_32_alpha', rows, 32, [0xFF0000, 0xFF00, 0xFF, 0xFF000000], 3, header_size=108,
           alpha=lambda x, y: (x * 255) // (len(rows[0]) - 1))
    packed(out, 'bmp_16_alpha', rows, 16, [0x7C00, 0x03E0, 0x001F, 0x8000], 6,
           alpha=lambda x, y: 255 if (x + y) % 3 else 0)
    bgr24(out, 'bmp_24_topdown', rows, True)
    os2_indexed(out, 'bmp_os2_8bit', rows200)


main()
