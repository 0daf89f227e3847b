#!/usr/bin/python3
"""Times the image-codec library (bench_codec), djpeg and Pillow decoding the same large
pictures in one run, and prints each one's time and our ratio to it.

djpeg runs two ways: streaming rows to /dev/null, which never holds the whole picture, and
with -bmp, which does (a BMP is written bottom row first), as our library and Pillow must.

The pictures are made here with ImageMagick from the shared test pictures: a 24-megapixel
JPEG (also stored turned, with EXIF orientation 6), and a 1920 x 1280 PNG and BMP.
Usage: bench/codec_compare.py [--build DIR] [--pictures DIR] [--runs N]"""
import argparse
import json
import os
import statistics
import struct
import subprocess
import sys
import time

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def make_inputs(pictures, folder):
    """Makes the inputs once; the noise gives the photograph the detail of a real one."""
    os.makedirs(folder, exist_ok=True)
    jpeg = os.path.join(folder, 'photo_24mp.jpg')
    if not os.path.exists(jpeg):
        subprocess.run(['convert', os.path.join(pictures, 'astronaut.png'), '-resize', '6000x4000!',
                        '-attenuate', '0.6', '+noise', 'Gaussian', '-quality', '90',
                        '-sampling-factor', '2x2', jpeg], check=True)
    turned = os.path.join(folder, 'photo_24mp_turned.jpg')
    if not os.path.exists(turned):
        with open(jpeg, 'rb') as f:
            data = f.read()
        tiff = b'II' + struct.pack('<HIH', 42, 8, 1) + struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0) + b'\0' * 4
        payload = b'Exif\0\0' + tiff
        with open(turned, 'wb') as f:
            f.write(data[:2] + b'\xff\xe1' + struct.pack('>H', len(payload) + 2) + payload + data[2:])
    for suffix, prefix in (('png', 'PNG24:'), ('bmp', 'BMP3:')):
        path = os.path.join(folder, f'picture_1920.{suffix}')
        if not os.path.exists(path):
            subprocess.run(['convert', os.path.join(pictures, 'coffee.png'), '-resize', '1920x1280!',
                            prefix + path], check=True)


def median_ms(action, runs):
    action()  # warm the file cache
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def djpeg_ms(path, runs, *options):
    command = ['djpeg', *options, '-outfile', os.devnull, path]
    return median_ms(lambda: subprocess.run(command, check=True), runs)


def pillow_ms(path, runs):
    def load():
        with Image.open(path) as image:
            image.load()
    return median_ms(load, runs)


def ours_ms(build, folder, name, runs):
    result = subprocess.run(
        [os.path.join(build, 'bin', 'bench_codec'), '--benchmark_format=json',
         f'--benchmark_filter=/{name}/', f'--benchmark_repetitions={runs}',
         '--benchmark_report_aggregates_only=true'],
        env=dict(os.environ, CODEC_BENCH_DIR=folder), check=True, capture_output=True, text=True)
    for entry in json.loads(result.stdout)['benchmarks']:
        if entry.get('aggregate_name') == 'median':
            return entry['real_time']
    raise RuntimeError(f'bench_codec gave no median for {name}')


def column(ours, other):
    """A time and our ratio to it, or dashes where that tool does not take part."""
    return f'{other:8.1f} {ours / other:6.2f}' if other else f'{"-":>8} {"-":>6}'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', default=os.path.join(ROOT, 'build-codec'))
    parser.add_argument('--pictures', default=os.path.join(ROOT, '..', 'shared', 'pictures'))
    parser.add_argument('--runs', type=int, default=7)
    args = parser.parse_args()
    folder = os.path.join(args.build, 'bench-codec-inputs')
    make_inputs(args.pictures, folder)

    cases = [('jpeg_24mp', 'photo_24mp.jpg', True), ('jpeg_24mp_exif_turned', 'photo_24mp_turned.jpg', False),
             ('png_1920', 'picture_1920.png', False), ('bmp_1920', 'picture_1920.bmp', False)]
    print(f'median of {args.runs} runs, milliseconds; ratio = ours / theirs (below 1: ours is faster)')
    print(f'{"picture":22} {"bytes":>9} {"ours":>7} {"djpeg":>8} {"ratio":>6} {"djpeg-bmp":>8} '
          f'{"ratio":>6} {"Pillow":>8} {"ratio":>6}')
    # Each picture's tools run one after another, so a change in the machine's load between
    # pictures does not tilt the ratios.
    for name, file, with_djpeg in cases:
        path = os.path.join(folder, file)
        mine = ours_ms(args.build, folder, name, args.runs)
        stream = djpeg_ms(path, args.runs) if with_djpeg else None
        whole = djpeg_ms(path, args.runs, '-bmp') if with_djpeg else None
        # Pillow does not turn by EXIF on its own; that row is ours alone.
        pillow = pillow_ms(path, args.runs) if name != 'jpeg_24mp_exif_turned' else None
        print(f'{name:22} {os.path.getsize(path):>9} {mine:7.1f} {column(mine, stream)} '
              f'{column(mine, whole)} {column(mine, pillow)}')


if __name__ == '__main__':
    sys.exit(main())
