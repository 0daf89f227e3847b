#!/usr/bin/python3
"""Plays a scrambled board on the screen to the end, as a player would, with the real mouse or,
given "keys", with the arrow keys alone.

Usage: play_to_the_end.py PICTURE BOARD_X BOARD_Y TILE_W TILE_H COLUMNS ROWS BLANK_COL BLANK_ROW [keys]

PICTURE is the title's picture scaled to the board. The board is read from screenshots of the
root window: each cell is matched against the picture's pieces, the blank is the cell that
matches none. A search finds slides that bring every tile home; the next press waits until the
board stands still again, since the game ignores presses while tiles glide.
"""
import ctypes
import heapq
import subprocess
import sys
import time

from PIL import Image, ImageChops, ImageStat


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage, as far as reading its pixels needs."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Reads the root window's pixels straight from the X server: a screenshot program takes
    far longer to start than the game takes to move a tile."""

    def __init__(self):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("no X display")
        self.root = self.x.XDefaultRootWindow(self.display)

    def grab(self, box):
        """The box (left, top, right, bottom) of the root window."""
        width, height = box[2] - box[0], box[3] - box[1]
        all_planes, z_pixmap = 0xFFFFFFFF, 2
        image = self.x.XGetImage(self.display, self.root, box[0], box[1], width, height,
                                 all_planes, z_pixmap)
        if not image:
            raise SystemExit("could not read the screen")
        try:
            header = image.contents
            if header.bits_per_pixel != 32:
                raise SystemExit(f"a {header.bits_per_pixel}-bit screen is not read here")
            pixels = ctypes.string_at(header.data, header.bytes_per_line * height)
            return Image.frombuffer("RGB", (width, height), pixels, "raw", "BGRX",
                                    header.bytes_per_line, 1)
        finally:
            self.x.XFree(image.contents.data)
            self.x.XFree(image)


def inset_box(x, y, w, h):
    """The middle of a cell, clear of the tiles' shaded edges and shadows."""
    return (x + 10, y + 10, x + w - 10, y + h - 10)


def difference(a, b):
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).rms) / 3


def read_board(shot, picture, geometry):
    """From a look at the board: cell index -> home index of the tile in it, None for the
    blank; None when the cells do not show every piece once."""
    tw, th, columns, rows, blank_home = geometry
    pieces = {}
    for home in range(columns * rows):
        if home == blank_home:
            continue
        hx, hy = home % columns * tw, home // columns * th
        pieces[home] = picture.crop(inset_box(hx, hy, tw, th))
    cells = {}
    for cell in range(columns * rows):
        cx, cy = cell % columns * tw, cell // columns * th
        seen = shot.crop(inset_box(cx, cy, tw, th))
        scores = sorted((difference(seen, piece), home) for home, piece in pieces.items())
        cells[cell] = scores[0]
    # The blank shows the background: it is the cell that matches its best piece worst.
    blank = max(cells, key=lambda cell: cells[cell][0])
    board = [None if cell == blank else cells[cell][1] for cell in range(columns * rows)]
    if sorted(h for h in board if h is not None) != sorted(pieces):
        return None
    return board


def solve(board, columns, rows, blank_home):
    """Cells to slide into the blank, one after another, that bring every tile home (weighted
    A*)."""
    goal = tuple(None if i == blank_home else i for i in range(columns * rows))

    def distance(state):
        return sum(abs(i % columns - h % columns) + abs(i // columns - h // columns)
                   for i, h in enumerate(state) if h is not None)

    start = tuple(board)
    pushed = 0 # breaks ties before the states, which do not order
    frontier = [(2 * distance(start), pushed, 0, start)]
    came_from = {start: None}
    while frontier:
        _, _, cost, state = heapq.heappop(frontier)
        if state == goal:
            break
        blank = state.index(None)
        bc, br = blank % columns, blank // columns
        for dc, dr in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            c, r = bc + dc, br + dr
            if not (0 <= c < columns and 0 <= r < rows):
                continue
            pressed = r * columns + c
            nxt = list(state)
            nxt[blank], nxt[pressed] = nxt[pressed], None
            nxt = tuple(nxt)
            if nxt not in came_from:
                came_from[nxt] = (state, pressed)
                pushed += 1
                heapq.heappush(frontier, (cost + 1 + 2 * distance(nxt), pushed, cost + 1, nxt))
    moves = []
    state = goal
    while came_from[state] is not None:
        state, pressed = came_from[state]
        moves.append(pressed)
    return moves[::-1]


def runs(moves, blank):
    """One press for each run of moves of the blank in one direction: the game slides every
    tile between the pressed one and the blank at once."""
    presses = []
    step = None
    for pressed in moves:
        if presses and pressed - blank == step:
            presses[-1] = pressed
        else:
            presses.append(pressed)
        step = pressed - blank
        blank = pressed
    return presses


def arrow_key(cell, blank, columns):
    """The arrow that slides the tile in cell into the blank beside it."""
    return {1: "Left", -1: "Right", columns: "Up", -columns: "Down"}[cell - blank]


def wait_until_still(screen, box, timeout=20):
    """The board once two looks at it a tenth of a second apart find it alike."""
    previous = None
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        shot = screen.grab(box)
        if previous is not None and ImageChops.difference(shot, previous).getbbox() is None:
            return shot
        previous = shot
        time.sleep(0.1)
    raise SystemExit("the board never stood still")


def read_still_board(screen, box, picture, geometry, attempts=20):
    """The board standing still, and what it shows. A machine that stalls the game mid-glide
    can make two looks alike with a tile between cells: read again."""
    for _ in range(attempts):
        shot = wait_until_still(screen, box)
        board = read_board(shot, picture, geometry)
        if board is not None:
            return shot, board
        time.sleep(0.3)
    raise SystemExit("could not read the board")


def wait_until_changed(screen, box, before, timeout=20):
    """Returns once the board no longer looks as it did before a press."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if ImageChops.difference(screen.grab(box), before).getbbox() is not None:
            return
        time.sleep(0.05)
    raise SystemExit("a press changed nothing")


def main():
    picture = Image.open(sys.argv[1]).convert("RGB")
    bx, by, tw, th, columns, rows, blank_col, blank_row = map(int, sys.argv[2:10])
    with_keys = sys.argv[10:] == ["keys"]
    blank_home = blank_row * columns + blank_col
    geometry = (tw, th, columns, rows, blank_home)
    box = (bx, by, bx + tw * columns, by + th * rows)
    screen = Screen()
    if with_keys:
        # With no window manager the keyboard goes to the window under the pointer.
        subprocess.run(["xdotool", "mousemove", str(bx + tw * columns // 2),
                        str(by + th * rows // 2)], check=True)
    presses = 0
    started = time.monotonic()
    # The board is read afresh before every press, so a press the game dropped (it ignores
    # presses while tiles glide) only costs a new plan. The last press is not followed by a
    # reading: the closing message may by then stand over the board.
    while True:
        shot, board = read_still_board(screen, box, picture, geometry)
        moves = solve(board, columns, rows, blank_home)
        plan = moves if with_keys else runs(moves, board.index(None))
        if not plan:
            break
        pressed = plan[0]
        if with_keys:
            key = arrow_key(pressed, board.index(None), columns)
            subprocess.run(["xdotool", "key", key], check=True)
        else:
            x = bx + pressed % columns * tw + tw // 2
            y = by + pressed // columns * th + th // 2
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)
        presses += 1
        wait_until_changed(screen, box, shot)
        if len(plan) == 1:
            break
    print(f"{presses} presses in {time.monotonic() - started:.1f} s", file=sys.stderr)
    print(presses)


if __name__ == "__main__":
    main()
