#!/usr/bin/python3
"""What the running game costs, beside two references, in one run on private Xvfb displays.

Usage: bench/running_cost.py GAME_BINARY [--seconds N] [--audio-driver NAME]

Rows: the game on the sample title (MIDI music), the same title without music, a minimal SDL2
program that opens a window and waits for events (the floor), and Debian's sgt-fifteen (the
peer). Columns: time from exec to the first window mapped, resident memory once idle, CPU and
wakeups (context switches of every thread) per second while active and idle, the game thread's
wakeups while another window has the focus, and the game's CPU while the board scrambles.
The game plays its sound through SDL's "dummy" audio driver unless told otherwise (an empty
name lets SDL choose the machine's device): it mixes and synthesises in real time as a device
would, so runs compare across machines with and without a sound card. It reports; it never gates.
"""
import argparse
import ctypes
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TICKS = os.sysconf("SC_CLK_TCK")
MAP_NOTIFY = 19
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

FLOOR_SOURCE = r"""
#include <SDL.h>
int main(void) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Window* w = SDL_CreateWindow("floor", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    SDL_Event e;
    while (SDL_WaitEvent(&e) && e.type != SDL_QUIT) {}
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
"""


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("pad", ctypes.c_long * 24)]


class Display:
    """A private Xvfb and our own connection to it, which sees every top-level window mapped."""

    def __init__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
            pass_fds=[write], stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XDefaultRootWindow", "XConnectionNumber", "XPending", "XFlush"):
            getattr(self.x, name).argtypes = [ctypes.c_void_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        self.x.XCreateSimpleWindow.restype = ctypes.c_ulong
        self.x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + \
            [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
        self.x.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                          ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(self.name.encode())
        self.root = self.x.XDefaultRootWindow(self.display)
        self.x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)

    def wait_for_maps(self, count, timeout):
        """The monotonic times of the next count windows mapped."""
        times, end = [], time.monotonic() + timeout
        fd = self.x.XConnectionNumber(self.display)
        event = XEvent()
        while len(times) < count and time.monotonic() < end:
            while self.x.XPending(self.display) and len(times) < count:
                self.x.XNextEvent(self.display, ctypes.byref(event))
                if event.type == MAP_NOTIFY:
                    times.append(time.monotonic())
            select.select([fd], [], [], 0.05)
        return times

    def focus_elsewhere(self):
        """A window of our own takes the focus, so the program under test is inactive."""
        window = self.x.XCreateSimpleWindow(self.display, self.root, 0, 0, 50, 50, 0, 0, 0)
        self.x.XMapWindow(self.display, window)
        self.x.XFlush(self.display)
        time.sleep(0.3)
        self.x.XSetInputFocus(self.display, window, 1, 0)
        self.x.XFlush(self.display)

    def close(self):
        self.server.terminate()
        self.server.wait()


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def switches(pid, main_thread_only=False):
    tasks = [str(pid)] if main_thread_only else os.listdir(f"/proc/{pid}/task")
    total = 0
    for task in tasks:
        for line in open(f"/proc/{pid}/task/{task}/status"):
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                total += int(line.split()[1])
    return total


def rss_mib(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0.0


def rates(pid, seconds, main_thread_only=False):
    cpu, woken = cpu_seconds(pid), switches(pid, main_thread_only)
    time.sleep(seconds)
    return ((cpu_seconds(pid) - cpu) / seconds * 100,
            (switches(pid, main_thread_only) - woken) / seconds)


def measure(name, command, cwd, env, play_delay, settle, seconds, scramble):
    """play_delay: from the first window to play (the game's loading box stands 3 s)."""
    display = Display()
    row = {"name": name}
    try:
        started = time.monotonic()
        process = subprocess.Popen(command, cwd=cwd, env=dict(env, DISPLAY=display.name),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        maps = display.wait_for_maps(1, 30)
        if not maps:
            raise RuntimeError(f"{name}: no window")
        row["first window ms"] = (maps[0] - started) * 1000
        play = maps[0] + play_delay
        if scramble:
            # The board pauses a second when play starts, then scrambles for 3 to 5 s.
            time.sleep(max(0.0, play + 1.2 - time.monotonic()))
            row["scramble CPU %"] = rates(process.pid, 3, False)[0]
        time.sleep(max(0.0, play + settle - time.monotonic()))
        row["idle CPU %"], row["wakeups/s"] = rates(process.pid, seconds)
        row["RSS MiB"] = rss_mib(process.pid)
        display.focus_elsewhere()
        time.sleep(1)
        row["inactive: main thread wakeups/s"] = rates(process.pid, seconds, True)[1]
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    finally:
        display.close()
    return row


def build_floor(folder):
    source = os.path.join(folder, "floor.c")
    with open(source, "w") as out:
        out.write(FLOOR_SOURCE)
    flags = subprocess.check_output(["pkg-config", "--cflags", "--libs", "sdl2"], text=True).split()
    binary = os.path.join(folder, "floor")
    subprocess.check_call(["cc", "-O2", source, "-o", binary] + flags)
    return binary


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("game")
    parser.add_argument("--seconds", type=float, default=10)
    parser.add_argument("--audio-driver", default="dummy")
    args = parser.parse_args()
    game = os.path.abspath(args.game)
    peer = shutil.which("sgt-fifteen") or "/usr/games/sgt-fifteen"
    sample = os.path.join(HERE, "..", "titles", "sample")
    env = dict(os.environ)
    if args.audio_driver:
        env["SDL_AUDIODRIVER"] = args.audio_driver
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        silent = os.path.join(folder, "silent")
        shutil.copytree(sample, silent)
        settings = open(os.path.join(silent, "gsetup.ini")).read()
        for key in ("bckgmusic", "finalmusic"):
            settings = "\n".join(f"{key}=" if line.startswith(key + "=") else line
                                 for line in settings.splitlines())
        open(os.path.join(silent, "gsetup.ini"), "w").write(settings + "\n")
        env["XDG_DATA_HOME"] = os.path.join(folder, "data")
        rows.append(measure("game, sample title (MIDI)", [game], sample, env, 3, 7, args.seconds,
                            True))
        rows.append(measure("game, no music", [game], silent, env, 3, 7, args.seconds, True))
        rows.append(measure("SDL2 floor", [build_floor(folder)], folder, env, 0, 1, args.seconds,
                            False))
        if os.path.exists(peer):
            rows.append(measure("sgt-fifteen", [peer], folder, env, 0, 1, args.seconds, False))
        else:
            print("sgt-fifteen not found (apt-get install sgt-puzzles)", file=sys.stderr)
    columns = ["first window ms", "RSS MiB", "idle CPU %", "wakeups/s",
               "inactive: main thread wakeups/s", "scramble CPU %"]
    print("| | " + " | ".join(columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    for row in rows:
        cells = [f"{row[c]:.2f}" if c in row else "" for c in columns]
        print(f"| {row['name']} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
