#!/usr/bin/env bash
# Runs the real game on a private Xvfb display and checks one scenario.
# Usage: run_game.sh SCENARIO GAME_BINARY
set -Eeuo pipefail
scenario=$1
game=$(realpath "$2")
titles=$(cd "$(dirname "$0")/../titles" && pwd)
work=$(mktemp -d)
xvfb_pid=
game_pid=
wm_pid=
keep_on_failure= # set by scenarios whose screenshots explain a failure
failed=
last_error=
# A step that stops the script outside the checks still says where, so a failed run can be read.
trap 'last_error="line $LINENO: $BASH_COMMAND"' ERR

cleanup() {
    local status=$?
    ((status == 0)) || [[ -n "$failed" ]] || echo "FAIL: stopped at $last_error" >&2
    [[ -n "$game_pid" ]] && kill -9 "$game_pid" 2>/dev/null || true
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    if [[ -n "$failed" && -n "$keep_on_failure" ]]; then
        echo "screenshots kept in $work" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    failed=1
    exit 1
}

start_display() { # extra Xvfb options
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp "$@" 3>"$work/display" 2>/dev/null &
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
    cp "$titles/minimal/chelsea.png" "$1/"
    printf '[MAIN]\nname=E2E title\nimage=chelsea.png\nimage_w=150\nimage_h=150\nscr_cx=3\nscr_cy=3\nscr_blank_x=2\nscr_blank_y=2\n' >"$1/gsetup.ini"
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

# The pixels of a screen area as rrggbb lines, rows top to bottom.
area_pixels() { # image width height x y
    convert "$1" -crop "$2x$3+$4+$5" +repage -depth 8 txt:- | tail -n +2 |
        grep -o '#[0-9A-F]\{6\}' | tr -d '#'
}

# Checks that the area of the skin shows through where it is not magenta and the white root
# shows where it is: the window's shape is cut out of the corners.
check_corner() { # screenshot skin skin-x skin-y width height screen-x screen-y
    paste -d ' ' <(area_pixels "$2" "$5" "$6" "$3" "$4") <(area_pixels "$1" "$5" "$6" "$7" "$8") |
        awk '{ outside = ($1 == "FF00FF"); root = ($2 == "FFFFFF")
               if (outside != root) bad++; if (outside) cut++ }
             END { exit !(bad == 0 && cut > 0) }'
}

# Prints "left bottom" of the pixels of one colour in an area.
colour_bounds() { # image colour width height x y
    area_pixels "$1" "$3" "$4" "$5" "$6" | awk -v colour="$2" -v width="$3" '
        $1 == colour { x = (NR - 1) % width; y = int((NR - 1) / width)
                       if (left == "" || x < left) left = x; if (y > bottom) bottom = y }
        END { print left, bottom }'
}

# The mean colour of a 9 x 9 area around a point as "red green blue", 0 to 255.
mean_colour() { # image x y
    convert "$1" -crop "9x9+$(($2 - 4))+$(($3 - 4))" +repage -scale '1x1!' -depth 8 txt:- |
        tail -n 1 | grep -o '#[0-9A-F]\{6\}' | sed 's/#\(..\)\(..\)\(..\)/0x\1 0x\2 0x\3/' |
        { read -r r g b; echo $((r)) $((g)) $((b)); }
}

# How much bluer than red a point is; the background texture is blue, the coffee is not.
blueness() { # image x y
    local r g b
    read -r r g b < <(mean_colour "$@")
    echo $((b - r))
}

# Prints the board's screen rectangle "x y width height" for a frame window; the board is
# laid out in the client under the caption band the way the game lays it out.
board_rectangle() { # window id
    local geometry x y w h cw ch bw bh
    geometry=$(xdotool getwindowgeometry "$1")
    read -r x y < <(grep -o 'Position: [0-9]*,[0-9]*' <<<"$geometry" | tr -c '0-9\n' ' ')
    read -r w h < <(grep -o 'Geometry: [0-9]*x[0-9]*' <<<"$geometry" | tr -c '0-9\n' ' ')
    cw=$w
    ch=$((h - 29))
    ((cw > 600 && ch > 400)) || fail "a ${cw} x ${ch} client leaves the board size open"
    bw=$((cw - 216))
    bh=$((ch - 32))
    echo $((x + (cw - bw - 216) / 2 + 200)) $((y + 29 + (ch - bh - 32) / 2 + 16)) "$bw" "$bh"
}

# Starts the bundled sample title and waits until its board is painted; sets id, the board's
# rectangle bx by bw bh and its tile size tw th (four columns, three rows).
# Starts the bundled sample title and returns once its window shows the game.
start_sample() {
    cp -r "$(dirname "$0")/../../titles/sample" "$work/title"
    start_game "$work/title" "$game"
    id=$(wait_for_window "Picture Puzzle - Coffee Break")
    wait_until_playing "$id"
}

# Sets bx, by, bw, bh (the sample's board on screen) and tw, th (its 4 x 3 tiles).
measure_sample_board() {
    read -r bx by bw bh < <(board_rectangle "$id")
    tw=$((bw / 4))
    th=$((bh / 3))
}

# Counts the cells that show their own part of a picture scaled to the board. The inset skips
# the tiles' shaded edges; a cell from elsewhere in the picture differs by far more.
cells_at_home() { # screenshot picture board-x board-y tile-width tile-height columns rows
    local col row x y crop error count=0
    for ((row = 0; row < $8; row++)); do
        for ((col = 0; col < $7; col++)); do
            x=$((col * $5 + 10))
            y=$((row * $6 + 10))
            crop="$(($5 - 20))x$(($6 - 20))"
            error=$(compare -metric RMSE "$1[$crop+$(($3 + x))+$(($4 + y))]" "$2[$crop+$x+$y]" null: 2>&1 |
                grep -o '([0-9.e-]*)' | tr -d '()') || true
            awk -v e="$error" 'BEGIN { exit !(e != "" && e < 0.15) }' && count=$((count + 1))
        done
    done
    echo "$count"
}

# Prints "column row" of the cell whose centre is bluest: the blank shows the background.
bluest_cell() { # image board-x board-y tile-width tile-height columns rows
    local best=-999 col row blue found
    for ((row = 0; row < $7; row++)); do
        for ((col = 0; col < $6; col++)); do
            blue=$(blueness "$1" $(($2 + col * $4 + $4 / 2)) $(($3 + row * $5 + $5 / 2)))
            ((blue > best)) && { best=$blue; found="$col $row"; }
        done
    done
    echo "$found"
}

# Starts the window manager, for scenarios that play as a player would on a desktop.
# Starts openbox and waits until it manages the screen: a manager that comes up after the game's
# window has been mapped takes that window over and may move it.
start_window_manager() {
    openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
        kill -0 "$wm_pid" 2>/dev/null || fail "openbox ended at start"
        sleep 0.1
    done
    fail "openbox did not come up"
}

# Waits until a screen pixel shows none of the given colours, for up to a minute.
wait_for_pixel_other_than() { # x y colour...
    local colour
    for _ in $(seq 600); do
        colour=$(pixel "$1" "$2")
        [[ " ${*:3} " != *" $colour "* ]] && return 0
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended: $(cat "$work/stderr")"
        sleep 0.1
    done
    fail "the pixel at ($1, $2) stayed $colour"
}

# Waits until the game is in its loop: the caption band is painted only once the loading box
# has gone. The pixel is taken in the middle of the band, clear of the cut-out corners.
wait_until_playing() { # window id
    local X Y WIDTH
    for _ in $(seq 600); do
        X=-1 Y=-1 WIDTH=0
        eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null | grep -E '^(X|Y|WIDTH)=-?[0-9]+$')"
        ((X >= 0 && Y >= 0 && WIDTH > 0)) && break
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended while loading: $(cat "$work/stderr")"
        sleep 0.1
    done
    ((WIDTH > 0)) || fail "the window never came on screen: $(xdotool getwindowgeometry "$1" 2>&1)"
    wait_for_pixel_other_than $((X + WIDTH / 2)) $((Y + 2)) FFFFFF 000000
}

# Waits until the board stands still, for three screenshots half a second apart, with tiles away
# from home: the hold and the scramble are over. Leaves the last screenshot in scrambled.png.
wait_until_scrambled() { # picture board-x board-y tile-width tile-height columns rows
    local area="$(($4 * $6))x$(($5 * $7))+$2+$3" still=0
    for _ in $(seq 240); do
        import -window root "$work/shot.png"
        if [[ -f "$work/scrambled.png" ]] &&
            compare -metric AE "$work/shot.png[$area]" "$work/scrambled.png[$area]" null: 2>/dev/null; then
            still=$((still + 1))
        else
            still=0
        fi
        mv "$work/shot.png" "$work/scrambled.png"
        ((still >= 2)) && (($(cells_at_home "$work/scrambled.png" "$@") < 11)) && return 0
        sleep 0.5
    done
    fail "the board never stood still scrambled; see $work/scrambled.png"
}

dismiss_box_named() { # caption
    local id
    id=$(wait_for_window "$1")
    xdotool key --window "$id" Return
}

case "$scenario" in
frame-*) start_display -wr ;; # a white root shows through the window's cut-out corners
*) start_display ;;
esac
case "$scenario" in
window-shows-centred)
    make_title "$work/title"
    start_game "$work/title" "$game"
    id=$(wait_for_window "E2E title")
    # The frame shows at once; it is painted when the loading box has gone.
    wait_until_playing "$id"
    wait_for_pixel_other_than 640 700 000000 # the client's first frame
    geometry=$(xdotool getwindowgeometry "$id")
    # A 600 x 400 client under a 29-pixel caption band, centred in 1280 x 1024.
    grep -q "Position: 340,297" <<<"$geometry" || fail "wrong position: $geometry"
    grep -q "Geometry: 600x429" <<<"$geometry" || fail "wrong size: $geometry"
    [[ $(pixel 600 300) != 000000 ]] || fail "the caption band was not painted"
    kill -TERM "$game_pid"
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "closing ended with exit code $exit_code: $(cat "$work/stderr")"
    ;;
play-sample)
    # The bundled sample title, played: the picture, the scramble, one slide.
    keep_on_failure=1
    start_sample
    # The board stands whole for a second before the scramble, from its first frame on: the
    # screenshots are taken in a burst and judged afterwards, which a busy machine cannot delay.
    shots=0
    started=$(date +%s%N)
    while ((shots < 40 && $(date +%s%N) - started < 2500000000)); do
        shots=$((shots + 1))
        import -window root "$work/start-$shots.png"
    done
    measure_sample_board
    convert "$work/title/coffee.jpg" -resize "${bw}x${bh}!" "$work/picture.png"
    # Every tile at home; the twelfth cell is the blank.
    for ((shot = 1; shot <= shots; shot++)); do
        at_home=$(cells_at_home "$work/start-$shot.png" "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3)
        ((at_home == 11)) && break
    done
    ((at_home == 11)) || fail "no screenshot shows 11 cells of the picture at home at first; see $work/start-*.png"
    wait_until_scrambled "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3
    read -r blank_col blank_row < <(bluest_cell "$work/scrambled.png" "$bx" "$by" "$tw" "$th" 4 3)
    # A horizontal neighbour always exists in four columns.
    if ((blank_col > 0)); then tile_col=$((blank_col - 1)); else tile_col=1; fi
    tile_x=$((bx + tile_col * tw + tw / 2))
    blank_x=$((bx + blank_col * tw + tw / 2))
    row_y=$((by + blank_row * th + th / 2))
    xdotool mousemove "$tile_x" "$row_y" click 1
    # The tile glides; its cell shows the background once it has arrived.
    for _ in $(seq 100); do
        import -window root "$work/moved.png"
        ((($(blueness "$work/moved.png" "$tile_x" "$row_y")) > 40)) && break
        sleep 0.2
    done
    ((($(blueness "$work/moved.png" "$tile_x" "$row_y")) > 40)) ||
        fail "the pressed cell ($tile_col, $blank_row) does not show the background; see $work/moved.png"
    ((($(blueness "$work/moved.png" "$blank_x" "$row_y")) <= 40)) ||
        fail "the blank cell ($blank_col, $blank_row) still shows the background; see $work/moved.png"
    kill -TERM "$game_pid"
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "closing ended with exit code $exit_code: $(cat "$work/stderr")"
    ;;
frame-skin-caption-and-close)
    make_title "$work/title"
    cp "$(dirname "$0")/../../titles/sample/app.ico" "$work/title/"
    start_game "$work/title" "$game"
    id=$(wait_for_window "E2E title")
    wait_until_playing "$id"
    # The 600 x 429 frame at (340, 297); the skin's corner pieces against its four corners.
    import -window root "$work/screen.png"
    convert "$(dirname "$0")/../../resources/art/skin.bmp" "$work/skin.png"
    check_corner "$work/screen.png" "$work/skin.png" 0 16 20 29 340 297 ||
        fail "the top-left corner is not shaped by the skin"
    check_corner "$work/screen.png" "$work/skin.png" 28 16 44 29 896 297 ||
        fail "the top-right corner is not shaped by the skin"
    check_corner "$work/screen.png" "$work/skin.png" 0 45 25 25 340 701 ||
        fail "the bottom-left corner is not shaped by the skin"
    check_corner "$work/screen.png" "$work/skin.png" 47 45 25 25 915 701 ||
        fail "the bottom-right corner is not shaped by the skin"
    # The title from x 35, white over a black copy one pixel right and down.
    # Counted from x 30, clear of the cut-out corner and the icon.
    read -r white_left white_bottom < <(colour_bounds "$work/screen.png" FFFFFF 500 28 370 297)
    read -r black_left black_bottom < <(colour_bounds "$work/screen.png" 000000 500 28 370 297)
    ((white_left >= 5 && white_left <= 7)) || fail "the title starts at x $((30 + white_left))"
    ((black_left == white_left + 1 && black_bottom == white_bottom + 1)) ||
        fail "no shadow: white from ($white_left, $white_bottom), black from ($black_left, $black_bottom)"
    # The icon's light tiles at (7, 6), 16 x 16, where the band itself is dark.
    light=$(area_pixels "$work/screen.png" 16 16 347 303 | awk '{ if (substr($1, 1, 2) > "C0") n++ } END { print n + 0 }')
    ((light > 8)) || fail "no icon at (7, 6)"
    # A press and release on the close button ends the game normally.
    xdotool mousemove 923 312 click 1
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "the close button ended the game with exit code $exit_code: $(cat "$work/stderr")"
    ;;
frame-drag)
    # Dragging the caption band moves the window, under a window manager too.
    start_window_manager
    make_title "$work/title"
    start_game "$work/title" "$game"
    id=$(wait_for_window "E2E title")
    wait_until_playing "$id"
    before=$(xdotool getwindowgeometry "$id" | grep -o 'Position: [0-9]*,[0-9]*')
    read -r x y < <(tr -c '0-9\n' ' ' <<<"${before#Position: }")
    xdotool mousemove $((x + 200)) $((y + 14)) mousedown 1 sleep 0.2 \
        mousemove $((x + 250)) $((y + 54)) sleep 0.2 mousemove $((x + 300)) $((y + 104)) sleep 0.2 mouseup 1
    # The game follows the pointer as it reads its input; a busy machine may make it late.
    for _ in $(seq 100); do
        after=$(xdotool getwindowgeometry "$id" | grep -o 'Position: [0-9]*,[0-9]*')
        [[ $after == "Position: $((x + 100)),$((y + 90))" ]] && break
        sleep 0.1
    done
    [[ $after == "Position: $((x + 100)),$((y + 90))" ]] || fail "dragging from $before ended at $after"
    kill -TERM "$game_pid"
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "closing ended with exit code $exit_code: $(cat "$work/stderr")"
    ;;
wm-close-button | wm-terminate | wm-terminate-during-loading)
    # The ways a player closes the game on a desktop, under a window manager.
    start_window_manager
    make_title "$work/title"
    start_game "$work/title" "$game"
    id=$(wait_for_window "E2E title")
    if [[ $scenario == wm-close-button ]]; then
        wait_until_playing "$id"
        xdotool mousemove --window "$id" 583 15 click 1
    else
        [[ $scenario == wm-terminate ]] && wait_until_playing "$id"
        kill -TERM "$game_pid"
    fi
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
quick-second-press)
    # Two presses a second and 8 pixels apart, which SDL takes for a double-click (its
    # double-click time stretched to 3 s here, so that a busy machine cannot pull them apart),
    # both slide tiles. The first, 4 pixels inside the tile two cells from the blank in its row,
    # slides that tile and the one between; after the glide the second, 4 pixels across the
    # border, slides the first tile back. The blank then lies between its old cell and the cell
    # the first press freed, so a lost press of either kind shows. (xdotool's click --repeat
    # would press twice at one point, which the first press always leaves blank.)
    keep_on_failure=1
    export SDL_MOUSE_DOUBLE_CLICK_TIME=3000
    start_sample
    measure_sample_board
    convert "$work/title/coffee.jpg" -resize "${bw}x${bh}!" "$work/picture.png"
    wait_until_scrambled "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3
    read -r blank_col row < <(bluest_cell "$work/scrambled.png" "$bx" "$by" "$tw" "$th" 4 3)
    if ((blank_col >= 2)); then
        far_col=$((blank_col - 2))
        border=$((bx + (far_col + 1) * tw))
        inward=-4
    else
        far_col=$((blank_col + 2))
        border=$((bx + far_col * tw))
        inward=4
    fi
    near_col=$(((far_col + blank_col) / 2))
    row_y=$((by + row * th + th / 2))
    xdotool mousemove $((border + inward)) "$row_y" click 1 sleep 1 \
        mousemove $((border - inward)) "$row_y" click 1
    blue_at() { blueness "$work/pressed.png" $((bx + $1 * tw + tw / 2)) "$row_y"; }
    # The second glide ends within a second of the press; a machine that is busy takes longer.
    for _ in $(seq 50); do
        import -window root "$work/pressed.png"
        (($(blue_at "$near_col") > 40)) && break
        sleep 0.1
    done
    (($(blue_at "$far_col") <= 40)) ||
        fail "the second press was lost: the blank is at ($far_col, $row); see $work/pressed.png"
    (($(blue_at "$blank_col") <= 40)) ||
        fail "no press counted: the blank is still at ($blank_col, $row); see $work/pressed.png"
    (($(blue_at "$near_col") > 40)) ||
        fail "the blank is not at ($near_col, $row); see $work/scrambled.png and $work/pressed.png"
    kill -TERM "$game_pid"
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "closing ended with exit code $exit_code: $(cat "$work/stderr")"
    ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "PASS: $scenario"
