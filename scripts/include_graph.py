#!/usr/bin/env python3
"""Prints which layer of the program includes which, and fails on an include against the order.

Usage: scripts/include_graph.py [SOURCE_ROOT]

The layers, from the top: the shell (app/) -> game -> ui, sound, print (side by side) ->
compositor -> the shell's small library (app/settings, app/codec_binding, app/shell_values) ->
imaging -> platform. A layer includes its own headers and those of the layers below it, never
one above it or beside it. The image library (codec/) stands apart: it sees only its own files
and the picture record, and only the shell's binding of it sees it. Outside platform/ and codec/
no file includes a header of SDL, X11, FreeType, fontconfig, CUPS, cairo or the codecs. The SDL
backend sees the platform's core only through its seam, platform/core/backend.h.
"""
import collections
import pathlib
import re
import sys

RANKS = {
    "platform": 0,
    "imaging": 1,
    "app-library": 2,
    "compositor": 3,
    "ui": 4,
    "sound": 4,
    "print": 4,
    "game": 5,
    "app": 6,
}
APP_LIBRARY = {"settings", "codec_binding", "shell_values"}
# What the image library may see of the program, and who may see the library.
CODEC_MAY_INCLUDE = {"imaging/image.h"}
CODEC_SEEN_BY = {"app-library"}
BACKEND_SEAM = "platform/core/backend.h"
FOREIGN_HEADERS = re.compile(
    r"(SDL|X11/|cups/|ft2build|freetype|fontconfig/|cairo|jpeglib|png\.h|gif_lib|webp/)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def layer_of(path):
    """The layer a file belongs to, from its path relative to the source root."""
    parts = pathlib.PurePosixPath(path).parts
    if len(parts) < 2:
        return None
    folder = parts[0]
    if folder == "app" and pathlib.PurePosixPath(path).stem in APP_LIBRARY:
        return "app-library"
    if folder in RANKS or folder == "codec":
        return folder
    return None


def allowed(source, target, header):
    if source == target:
        return True
    if source == "codec":
        return header in CODEC_MAY_INCLUDE
    if target == "codec":
        return source in CODEC_SEEN_BY
    return RANKS[target] < RANKS[source]


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    edges = collections.Counter()
    wrong_edges = set()
    faults = []
    for path in sorted(root.glob("*/**/*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        source = layer_of(relative)
        if source is None:
            continue
        for kind, header in INCLUDE.findall(path.read_text(errors="replace")):
            if kind == "<":
                if source not in ("platform", "codec") and FOREIGN_HEADERS.match(header):
                    faults.append(f"{relative}: <{header}> is reached only through platform/")
                continue
            if relative.startswith("platform/sdl/") and header.startswith("platform/core/") \
                    and header != BACKEND_SEAM:
                faults.append(f"{relative}: the backend reaches past its seam to {header}")
            target = layer_of(header)
            if target is None:
                continue
            edges[(source, target)] += 1
            if not allowed(source, target, header):
                wrong_edges.add((source, target))
                faults.append(f"{relative}: {source} includes {header} ({target})")

    ranks = sorted(set(RANKS.values()), reverse=True)
    order = [", ".join(layer for layer in RANKS if RANKS[layer] == rank) for rank in ranks]
    print("layers, top first: " + " > ".join(order) + "; codec apart")
    by_rank = sorted(edges.items(), key=lambda edge: (-RANKS.get(edge[0][0], -1), edge[0]))
    for (source, target), count in by_rank:
        if source != target:
            mark = "  <-- against the order" if (source, target) in wrong_edges else ""
            print(f"  {source:12} -> {target:12} {count:3} includes{mark}")
    if faults:
        print("\nIncludes against the layer order:", file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    print("no include goes against the order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
