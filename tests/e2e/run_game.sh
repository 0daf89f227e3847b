#!/usr/bin/env bash
# Runs the real game on a private Xvfb display and checks one scenario.
# Usage: run_game.sh SCENARIO GAME_BINARY
set -euo pipefail
scenario=$1
game=$(realpath "$2")
work=$(mktemp -d)
xvfb_pid=
game_pid=

cleanup() {
    [[ -n "$game_pid" ]] && kill -9 "$game_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        sleep 0.1
    done
    [[ -s "$work/display" ]] || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
}

make_title() { # folder
    mkdir -p "$1"
    printf '[MAIN]\nname=E2E title\nimage_w=150\nimage_h=150\nscr_cx=3\nscr_cy=3\n' >"$1/gsetup.ini"
}

start_game() { # folder binary
    (cd "$1" && exec "$2" 2>"$work/stderr") &
    game_pid=$!
}

# Finds a window by its exact name with xwininfo, which also sees the toolkit's message boxes.
wait_for_window() { # name → prints the window id
    local id
    for _ in $(seq 150); do
        id=$(xwininfo -root -tree 2>/dev/null |
            awk -v name="$1" 'index($0, "\"" name "\":") {print $1; exit}')
        [[ -n "$id" ]] && { echo "$id"; return 0; }
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended before showing '$1': $(cat "$work/stderr")"
        sleep 0.1
    done
    fail "no window named '$1'"
}

# Waits for the game in this shell (its parent) and sets exit_code.
wait_for_exit() {
    exit_code=0
    wait "$game_pid" || exit_code=$?
    game_pid=
}

# The colour of a screen pixel as rrggbb.
pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | grep -o '#[0-9A-F]\{6\}' | tr -d '#'
}

dismiss_box_named() { # caption
    local id
    id=$(wait_for_window "$1")
    xdotool key --window "$id" Return
}

start_display
case "$scenario" in
window-shows-centred)
    make_title "$work/title"
    start_game "$work/title" "$game"
    id=$(wait_for_window "E2E title")
    # The frame shows at once; it is painted when the loading box has gone.
    for _ in $(seq 100); do
        [[ $(pixel 600 300) != 000000 ]] && break
        sleep 0.1
    done
    geometry=$(xdotool getwindowgeometry "$id")
    # A 600 x 400 client under a 29-pixel caption band, centred in 1280 x 1024.
    grep -q "Position: 340,297" <<<"$geometry" || fail "wrong position: $geometry"
    grep -q "Geometry: 600x429" <<<"$geometry" || fail "wrong size: $geometry"
    import -window root "$work/screen.png"
    [[ $(pixel 640 700) == 000000 ]] || fail "the client area is not the black back buffer"
    [[ $(pixel 600 300) != 000000 ]] || fail "the caption band was not painted"
    kill -TERM "$game_pid"
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "closing ended with exit code $exit_code: $(cat "$work/stderr")"
    ;;
terminate-during-loading)
    # A termination request while the game is still being built closes it once it can.
    make_title "$work/title"
    start_game "$work/title" "$game"
    wait_for_window "E2E title" >/dev/null
    kill -TERM "$game_pid"
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "a termination request ended the game with exit code $exit_code: $(cat "$work/stderr")"
    ;;
missing-settings)
    mkdir -p "$work/empty"
    start_game "$work/empty" "$game"
    dismiss_box_named "Error"
    wait_for_exit
    [[ $exit_code == 1 ]] || fail "exit code is $exit_code, not 1"
    grep -q "gsetup_read_int: key image_w not found" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
    ;;
missing-codec)
    # The executable alone, with no image library beside it or in the title folder.
    mkdir -p "$work/alone"
    cp "$game" "$work/alone/"
    make_title "$work/title"
    start_game "$work/title" "$work/alone/$(basename "$game")"
    dismiss_box_named "Dll missing"
    wait_for_exit
    [[ $exit_code == 1 ]] || fail "exit code is $exit_code, not 1"
    grep -q "DllImage.dll not found" "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
    ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "PASS: $scenario"
