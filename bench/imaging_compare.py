#!/usr/bin/python3
"""Times our Lanczos-3 resizing and mask blurring (bench_imaging_filters) against Pillow, libvips
and OpenCV on the same inputs in one run, and prints each one's median and our ratio to it.

Everything runs on one thread: OpenCV with setNumThreads(1), libvips with --vips-concurrency=1.
libvips is timed by its own report of the evaluation ("done in"), which leaves out process start
but takes in reading its memory-mapped input and writing its output file; the others are timed
around the call, with the input already in memory.

Not every tool does the same work, so read the ratios with the notes the table prints:
- Pillow's and libvips's Lanczos-3 widen the filter when shrinking, as ours does; OpenCV has no
  Lanczos-3 and its INTER_LANCZOS4 keeps 8 x 8 taps whatever the scale (far fewer taps than a
  true 6x shrink needs). libvips's resize enlarges through an affine interpolator, not its
  Lanczos-3 reduce kernel.
- Pillow's GaussianBlur is a cascade of box blurs whose cost does not grow with sigma; OpenCV's
  GaussianBlur reaches 3 sigma each side, libvips's gaussblur down to 1/255 of the peak here, as
  ours does.

The inputs are made once with ImageMagick into the build folder: the shared test pictures scaled
to 6000 x 4000 (with Gaussian noise, for a photograph's detail), 1920 x 1280 and 320 x 240, as raw
B, G, R bytes; a 1400 x 1000 mask holding a white 1000 x 700 rectangle on black, and 1400 x 1000
bytes of ImageMagick's random noise, as raw grey bytes.
Usage: bench/imaging_compare.py [--build DIR] [--pictures DIR] [--runs N]"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import time

import cv2
import numpy
from PIL import Image, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# name in bench_imaging_filters, input file, its size, the size wanted
RESIZES = [
    ('shrink_6000x4000_to_1000x667', 'photo_6000x4000.bgr', (6000, 4000), (1000, 667)),
    ('shrink_1920x1280_to_1100x733', 'picture_1920x1280.bgr', (1920, 1280), (1100, 733)),
    ('enlarge_320x240_to_960x720', 'picture_320x240.bgr', (320, 240), (960, 720)),
]
# name in bench_imaging_filters, input file (MASK_SIZE), sigma
BLURS = [
    ('mask_sigma3', 'mask_1400x1000.gray', 3.0),
    ('mask_sigma10', 'mask_1400x1000.gray', 10.0),
    ('noise_sigma3', 'noise_1400x1000.gray', 3.0),
    ('noise_sigma10', 'noise_1400x1000.gray', 10.0),
]
MASK_SIZE = (1400, 1000)


def make_inputs(pictures, folder):
    """Makes each input once, as raw bytes for us, Pillow and OpenCV and in libvips's own format,
    which it reads memory-mapped, so that loading costs it next to nothing."""
    os.makedirs(folder, exist_ok=True)

    def convert(name, arguments, raw_format, size, bands):
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            subprocess.run(['convert', *arguments, '-depth', '8', f'{raw_format}:{path}'], check=True)
        if not os.path.exists(path + '.v'):
            subprocess.run(['vips', 'rawload', path, path + '.v', str(size[0]), str(size[1]), str(bands)],
                           check=True)

    picture = lambda file: os.path.join(pictures, file)
    convert('photo_6000x4000.bgr', [picture('astronaut.png'), '-resize', '6000x4000!', '-attenuate', '0.6',
                                    '+noise', 'Gaussian'], 'BGR', (6000, 4000), 3)
    convert('picture_1920x1280.bgr', [picture('coffee.png'), '-resize', '1920x1280!'], 'BGR', (1920, 1280), 3)
    convert('picture_320x240.bgr', [picture('chelsea.png'), '-resize', '320x240!'], 'BGR', (320, 240), 3)
    convert('mask_1400x1000.gray', ['-size', '1400x1000', 'xc:black', '-fill', 'white', '-draw',
                                    'rectangle 200,150 1199,849'], 'GRAY', MASK_SIZE, 1)
    convert('noise_1400x1000.gray', ['-size', '1400x1000', '-seed', '7', 'xc:', '+noise', 'Random',
                                     '-colorspace', 'Gray'], 'GRAY', MASK_SIZE, 1)


def median_ms(action, runs):
    action()
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        action()
        times.append((time.perf_counter() - start) * 1000)
    return statistics.median(times)


def raw_array(path, width, height, bands):
    data = numpy.fromfile(path, dtype=numpy.uint8)
    return data.reshape((height, width, bands) if bands > 1 else (height, width))


def pillow_resize_ms(path, size, wanted, runs):
    image = Image.frombytes('RGB', size, open(path, 'rb').read())
    return median_ms(lambda: image.resize(wanted, Image.LANCZOS), runs)


def pillow_blur_ms(path, sigma, runs):
    image = Image.frombytes('L', MASK_SIZE, open(path, 'rb').read())
    return median_ms(lambda: image.filter(ImageFilter.GaussianBlur(sigma)), runs)


def opencv_resize_ms(path, size, wanted, runs):
    pixels = raw_array(path, *size, 3)
    return median_ms(lambda: cv2.resize(pixels, wanted, interpolation=cv2.INTER_LANCZOS4), runs)


def opencv_blur_ms(path, sigma, runs):
    mask = raw_array(path, *MASK_SIZE, 1)
    return median_ms(lambda: cv2.GaussianBlur(mask, (0, 0), sigma, borderType=cv2.BORDER_REPLICATE), runs)


def vips_ms(arguments, runs, folder):
    output = os.path.join(folder, 'vips_out.v')
    times = []
    for _ in range(runs + 1):
        result = subprocess.run(['vips', '--vips-concurrency=1', '--vips-progress', *arguments[:2], output,
                                 *arguments[2:]], check=True, capture_output=True, text=True)
        times.append(float(re.findall(r'done in ([0-9.]+)s', result.stdout + result.stderr)[-1]) * 1000)
    return statistics.median(times[1:])


def vips_resize_ms(path, size, wanted, runs, folder):
    if wanted[0] < size[0]:
        shrinks = [repr(size[0] / wanted[0]), repr(size[1] / wanted[1])]
        return vips_ms(['reduce', path + '.v', *shrinks, '--kernel', 'lanczos3', '--gap', '0'], runs, folder)
    return vips_ms(['resize', path + '.v', repr(wanted[0] / size[0]), '--kernel', 'lanczos3'], runs, folder)


def vips_blur_ms(path, sigma, runs, folder):
    return vips_ms(['gaussblur', path + '.v', repr(sigma), '--min-ampl', '0.0039', '--precision', 'integer'],
                   runs, folder)


def ours_ms(build, folder, runs):
    result = subprocess.run(
        [os.path.join(build, 'bin', 'bench_imaging_filters'), '--benchmark_format=json',
         f'--benchmark_repetitions={runs}', '--benchmark_report_aggregates_only=true'],
        env=dict(os.environ, IMAGING_BENCH_DIR=folder), check=True, capture_output=True, text=True)
    times = {}
    for entry in json.loads(result.stdout)['benchmarks']:
        if entry.get('aggregate_name') == 'median':
            times[entry['run_name'].split('/')[1]] = entry['real_time']
    return times


def column(ours, other):
    return f'{other:9.2f} {ours / other:6.2f}'


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--build', default=os.path.join(ROOT, 'build-filters'))
    parser.add_argument('--pictures', default=os.path.join(ROOT, '..', 'shared', 'pictures'))
    parser.add_argument('--runs', type=int, default=9)
    args = parser.parse_args()
    folder = os.path.join(args.build, 'bench-imaging-inputs')
    make_inputs(args.pictures, folder)
    cv2.setNumThreads(1)

    ours = ours_ms(args.build, folder, args.runs)
    print(f'median of {args.runs} runs, milliseconds, one thread; ratio = ours / theirs (below 1: ours is faster)')
    print(f'{"case":30} {"ours":>8} {"portable":>9} {"Pillow":>9} {"ratio":>6} {"libvips":>9} {"ratio":>6} '
          f'{"OpenCV":>9} {"ratio":>6}')
    for name, file, size, wanted in RESIZES:
        path = os.path.join(folder, file)
        mine = ours[name]
        print(f'{name:30} {mine:8.2f} {ours.get("portable_" + name, float("nan")):9.2f} '
              f'{column(mine, pillow_resize_ms(path, size, wanted, args.runs))} '
              f'{column(mine, vips_resize_ms(path, size, wanted, args.runs, folder))} '
              f'{column(mine, opencv_resize_ms(path, size, wanted, args.runs))}')
    for name, file, sigma in BLURS:
        path = os.path.join(folder, file)
        mine = ours[name]
        print(f'{name:30} {mine:8.2f} {ours.get("portable_" + name, float("nan")):9.2f} '
              f'{column(mine, pillow_blur_ms(path, sigma, args.runs))} '
              f'{column(mine, vips_blur_ms(path, sigma, args.runs, folder))} '
              f'{column(mine, opencv_blur_ms(path, sigma, args.runs))}')
    print('OpenCV resizes with INTER_LANCZOS4 (8 x 8 taps at any scale); libvips enlarges by interpolation;')
    print('Pillow blurs with box passes; our blur times include copying the mask back before each run.')


if __name__ == '__main__':
    sys.exit(main())
