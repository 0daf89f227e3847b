#!/usr/bin/env bash
# Runs the real game on a private Xvfb display and checks one scenario.
# Usage: [E2E_KEEP=1] run_game.sh SCENARIO GAME_BINARY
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
# The game's own files (the wallpaper) go to the scenario's folder, not the user's.
export XDG_DATA_HOME=$work/data
last_error=
# A step that stops the script outside the checks still says where, so a failed run can be read.
trap 'last_error="line $LINENO: $BASH_COMMAND"' ERR

cleanup() {
    local status=$?
    ((status == 0)) || [[ -n "$failed" ]] || echo "FAIL: stopped at $last_error" >&2
    [[ -n "$game_pid" ]] && kill -9 "$game_pid" 2>/dev/null || true
    [[ -n "$wm_pid" ]] && kill "$wm_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    # E2E_KEEP=1 keeps a passing scenario's screenshots too, to look at.
    if [[ (-n "$failed" || -n "${E2E_KEEP:-}") && -n "$keep_on_failure" ]]; then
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

# Waits for the game to end after what happened to it, at most 10 s; then as wait_for_exit.
wait_for_exit_after() { # what happened
    for _ in $(seq 100); do
        kill -0 "$game_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$game_pid" 2>/dev/null && fail "the game still runs 10 s after $1"
    wait_for_exit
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

# The board stands whole for a second before the scramble, from its first frame on: the
# screenshots are taken in a burst and judged afterwards, which a busy machine cannot delay.
# Every tile at home, the twelfth cell the blank. Measures the 4 x 3 board (measure_sample_board)
# and leaves the picture at the board's size in $work/picture.png.
expect_whole_board_at_start() { # picture file
    local shots=0 started shot at_home=0
    started=$(date +%s%N)
    while ((shots < 40 && $(date +%s%N) - started < 2500000000)); do
        shots=$((shots + 1))
        import -window root "$work/start-$shots.png"
    done
    measure_sample_board
    convert "$1" -resize "${bw}x${bh}!" "$work/picture.png"
    for ((shot = 1; shot <= shots; shot++)); do
        at_home=$(cells_at_home "$work/start-$shot.png" "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3)
        ((at_home == 11)) && break
    done
    ((at_home == 11)) || fail "no screenshot shows 11 cells of the picture at home at first; see $work/start-*.png"
}

# Prints "x y width height" of the client area on the screen for a frame window.
client_rectangle() { # window id
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(X|Y|WIDTH|HEIGHT)=-?[0-9]+$')"
    echo "$X" $((Y + 29)) "$WIDTH" $((HEIGHT - 29))
}

# Counts the pixels of an area for which an awk condition on r, g and b (0 to 255) holds.
count_pixels() { # image width height x y condition
    area_pixels "$1" "$2" "$3" "$4" "$5" | awk '
        function digit(c) { return index("0123456789ABCDEF", c) - 1 }
        function byte(s) { return digit(substr(s, 1, 1)) * 16 + digit(substr(s, 2, 1)) }
        { r = byte(substr($1, 1, 2)); g = byte(substr($1, 3, 2)); b = byte(substr($1, 5, 2))
          if ('"$6"') n++ }
        END { print n + 0 }'
}

# How far an area of a screenshot is from a reference picture of its size (0: the same, 1: as
# far as can be).
rmse_of_area() { # image width height x y reference
    { compare -metric RMSE "$1[$2x$3+$4+$5]" "$6" null: 2>&1 || true; } | grep -o '([0-9.e-]*)' | tr -d '()'
}

# Whether the game's message, its half-transparent pale box, stands over the 8 x 8 area at a
# screen point of a screenshot; the reference shows what lies behind, from its own point on.
# The message's own shadow lies under it from 10 pixels in: the area is its top-left corner.
message_over() { # screenshot screen-x screen-y reference reference-x reference-y
    "$(dirname "$0")/message_over.py" "$1" "$2" "$3" 8 8 "$4" "$5" "$6"
}

# Waits until the game's message stands over the 8 x 8 area at a screen point.
wait_for_message() { # screen-x screen-y reference reference-x reference-y
    for _ in $(seq 200); do
        import -window root "$work/message.png"
        message_over "$work/message.png" "$@" && return 0
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended: $(cat "$work/stderr")"
        sleep 0.1
    done
    fail "no message stood at ($1, $2)"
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

# The sample title with a 1 x 1 grid whose one cell is the blank: the scramble finds no move, so
# the board counts as solved once the scramble's time is up, and the closing music and text,
# Print and Wallpaper follow without play.
make_title_solved_at_once() { # folder
    cp -r "$(dirname "$0")/../../titles/sample" "$1"
    sed -i 's/^scr_cx=.*/scr_cx=1/; s/^scr_cy=.*/scr_cy=1/; s/^\(scr_blank_[xy]=\).*/\10/' "$1/gsetup.ini"
}

# Waits until Print is unlocked, a white caption at client (82, 96): the puzzle is solved and the
# completion's message stands.
wait_until_solved() { # window id
    local cx cy cw ch
    read -r cx cy cw ch < <(client_rectangle "$1")
    for _ in $(seq 300); do
        import -window root "$work/solved.png"
        (($(count_pixels "$work/solved.png" 36 24 $((cx + 82)) $((cy + 96)) 'r > 235 && g > 235 && b > 235') > 5)) && return 0
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended: $(cat "$work/stderr")"
        sleep 0.1
    done
    fail "the puzzle never counted as solved; see $work/solved.png"
}

# Closes the completion's message with Return and waits until it has gone: the whole picture
# shows again where the message's corner stood.
close_completion() { # window id
    local cx cy cw ch bx by bw bh mx my
    read -r cx cy cw ch < <(client_rectangle "$1")
    read -r bx by bw bh < <(board_rectangle "$1")
    convert "$work/title/coffee.jpg" -resize "${bw}x${bh}!" "$work/picture.png"
    mx=$((cx + (cw - 400) / 2))
    my=$((cy + (ch - 300) / 2))
    wait_for_message $((mx + 1)) $((my + 1)) "$work/picture.png" $((mx + 1 - bx)) $((my + 1 - by))
    xdotool key Return
    for _ in $(seq 100); do
        import -window root "$work/closed.png"
        message_over "$work/closed.png" $((mx + 1)) $((my + 1)) "$work/picture.png" $((mx + 1 - bx)) $((my + 1 - by)) ||
            return 0
        sleep 0.1
    done
    fail "Return left the completion's message standing; see $work/closed.png"
}

# Opens the page set-up with Ctrl+P once the puzzle is solved, and gives it the keyboard; sets
# dialog to its window id.
open_page_setup() { # window id
    local dx dy dw
    xdotool key ctrl+p
    dialog=$(wait_for_window "Page Setup")
    read -r dx dy dw < <(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ {x = $NF}
        /Absolute upper-left Y/ {y = $NF} /Width:/ {print x, y, $NF}')
    xdotool mousemove $((dx + dw - 20)) $((dy + 10)) click 1
    for _ in $(seq 100); do
        [[ $(xdotool getwindowfocus 2>/dev/null) == "$((dialog))" ]] && return 0
        sleep 0.05
    done
    fail "the page set-up never took the keyboard"
}

# Brings a fresh game to a phase; the game runs in the title at $work/title, with its PDFs and
# wallpapers going to $HOME and $XDG_DATA_HOME.
reach_phase() { # phase
    local id blank_col row
    case $1 in
    loading)
        start_game "$work/title" "$game"
        wait_for_window "Picture Puzzle - Coffee Break" >/dev/null
        ;;
    error-box)
        start_game "$work/title" "$game"
        wait_for_window "Error" >/dev/null
        ;;
    scramble)
        start_game "$work/title" "$game"
        id=$(wait_for_window "Picture Puzzle - Coffee Break")
        wait_until_playing "$id"
        measure_sample_board
        convert "$work/title/coffee.jpg" -resize "${bw}x${bh}!" "$work/picture.png"
        # The scramble lasts at least 3 s from the first screenshot with tiles away from home.
        for _ in $(seq 200); do
            import -window root "$work/scrambling.png"
            (($(cells_at_home "$work/scrambling.png" "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3) < 11)) && return 0
            sleep 0.05
        done
        fail "the scramble never began; see $work/scrambling.png"
        ;;
    play | glide | message)
        start_game "$work/title" "$game"
        id=$(wait_for_window "Picture Puzzle - Coffee Break")
        wait_until_playing "$id"
        measure_sample_board
        convert "$work/title/coffee.jpg" -resize "${bw}x${bh}!" "$work/picture.png"
        wait_until_scrambled "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3
        if [[ $1 == glide ]]; then
            # The tile left or right of the blank, pressed: the signal comes as it glides.
            read -r blank_col row < <(bluest_cell "$work/scrambled.png" "$bx" "$by" "$tw" "$th" 4 3)
            ((blank_col > 0)) && blank_col=$((blank_col - 1)) || blank_col=1
            xdotool mousemove $((bx + blank_col * tw + tw / 2)) $((by + row * th + th / 2)) click 1
        elif [[ $1 == message ]]; then
            # Print before the puzzle is solved: the game's message, in a modal run of the loop.
            read -r cx cy cw ch < <(client_rectangle "$id")
            xdotool key ctrl+p
            wait_for_message $((cx + (cw - 300) / 2 + 1)) $((cy + (ch - 200) / 2 + 1)) "$work/scrambled.png" \
                $((cx + (cw - 300) / 2 + 1)) $((cy + (ch - 200) / 2 + 1))
        fi
        ;;
    completion | page-setup | printing | wallpaper)
        start_game "$work/title" "$game"
        id=$(wait_for_window "Picture Puzzle - Coffee Break")
        wait_until_playing "$id"
        wait_until_solved "$id"
        [[ $1 == completion ]] && return 0
        close_completion "$id"
        if [[ $1 == wallpaper ]]; then
            xdotool key ctrl+b
            for _ in $(seq 200); do
                [[ -s $work/tool.pid ]] && return 0
                sleep 0.05
            done
            fail "the wallpaper tool never ran: $(cat "$work/stderr")"
        fi
        open_page_setup "$id"
        if [[ $1 == printing ]]; then
            xdotool key Return
            wait_for_window "Printing" >/dev/null
        fi
        ;;
    esac
}

# SIGTERM and SIGINT close the game as its close button does, whatever it is doing: status 0
# within a few seconds, no signal death, nothing said, and nothing left behind (no PDF or part of
# one, no copy of the wallpaper, no tool still running).
signal_at_phase() { # phase
    local signal started files
    keep_on_failure=1
    export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config LC_ALL=C
    # Music plays, on a mixer thread of its own, as on a desktop with a sound card.
    export SDL_AUDIODRIVER=dummy
    # The wallpaper goes to a GNOME desktop whose settings tool never answers.
    export XDG_CURRENT_DESKTOP=GNOME PATH=$work/tools:$PATH
    mkdir -p "$work/tools"
    printf '#!/bin/sh\necho $$ >"%s/tool.pid"\nexec sleep 600\n' "$work" >"$work/tools/gsettings"
    chmod +x "$work/tools/gsettings"
    # A picture large enough that writing its PDF takes a while.
    [[ $1 == printing ]] && convert "$(dirname "$0")/../../titles/sample/coffee.jpg" -resize 3600x2400 \
        -attenuate 0.3 +noise Gaussian "$work/large.jpg"
    for signal in TERM INT; do
        rm -rf "$work/title" "$HOME" "$XDG_DATA_HOME" "$work/tool.pid"
        mkdir -p "$HOME"
        case $1 in
        completion | page-setup | wallpaper) make_title_solved_at_once "$work/title" ;;
        printing)
            make_title_solved_at_once "$work/title"
            cp "$work/large.jpg" "$work/title/coffee.jpg"
            ;;
        error-box)
            # A title without its settings: the fatal message's box, which the toolkit shows
            # from a process of its own.
            cp -r "$(dirname "$0")/../../titles/sample" "$work/title"
            rm "$work/title/gsetup.ini"
            ;;
        *) cp -r "$(dirname "$0")/../../titles/sample" "$work/title" ;;
        esac
        files=$(cd "$work/title" && find . | sort)
        reach_phase "$1"
        started=$(date +%s%N)
        kill -"$signal" "$game_pid"
        wait_for_exit_after "SIG$signal during $1"
        echo "SIG$signal during $1: ended in $((($(date +%s%N) - started) / 1000000)) ms"
        [[ $exit_code == 0 ]] || fail "SIG$signal during $1 ended the game with exit code $exit_code: $(cat "$work/stderr")"
        if [[ $1 == error-box ]]; then
            [[ $(cat "$work/stderr") == "Error: gsetup_read_int: key image_w not found" ]] ||
                fail "SIG$signal during $1: the game said $(cat "$work/stderr")"
            for _ in $(seq 100); do
                xwininfo -root -tree | grep -q '"Error":' || break
                sleep 0.1
            done
            ! xwininfo -root -tree | grep -q '"Error":' || fail "SIG$signal during $1: the box outlived the game"
        else
            [[ ! -s $work/stderr ]] || fail "SIG$signal during $1: the game said $(cat "$work/stderr")"
        fi
        [[ $(cd "$work/title" && find . | sort) == "$files" ]] || fail "SIG$signal during $1 left files in the title"
        [[ -z $(find "$HOME" -type f) ]] || fail "SIG$signal during $1 left $(find "$HOME" -type f)"
        if [[ $1 == wallpaper ]]; then
            ! kill -0 "$(cat "$work/tool.pid")" 2>/dev/null || fail "SIG$signal during $1 left the tool running"
            [[ -z $(find "$XDG_DATA_HOME" -name 'rovazav-*') ]] ||
                fail "SIG$signal during $1 left a copy of the wallpaper: $(find "$XDG_DATA_HOME" -name 'rovazav-*')"
        fi
    done
}

# The display going away ends the game with one line saying so and status 1: never a hang, a
# signal or a core dump, with the audio thread running (the dummy driver has one).
display_gone() { # phase: loading or play
    local started lines
    export SDL_AUDIODRIVER=dummy
    cp -r "$(dirname "$0")/../../titles/sample" "$work/title"
    start_game "$work/title" "$game"
    id=$(wait_for_window "Picture Puzzle - Coffee Break")
    [[ $1 == play ]] && wait_until_playing "$id"
    started=$(date +%s%N)
    kill -KILL "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
    wait_for_exit_after "its display went"
    echo "display gone during $1: ended in $((($(date +%s%N) - started) / 1000000)) ms"
    [[ $exit_code == 1 ]] || fail "the game ended with status $exit_code: $(cat "$work/stderr")"
    lines=$(wc -l <"$work/stderr")
    [[ $lines == 1 ]] && grep -q '^picture-puzzle: the connection to the display .* was lost' "$work/stderr" ||
        fail "standard error is not the one line saying the display was lost: $(cat "$work/stderr")"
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
    expect_whole_board_at_start "$work/title/coffee.jpg"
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
terminate-during-error-box)
    # A termination request while a fatal message box stands ends the game as it does elsewhere,
    # and the box with it (the toolkit shows it from a process of its own).
    mkdir -p "$work/empty"
    start_game "$work/empty" "$game"
    wait_for_window "Error" >/dev/null
    kill -TERM "$game_pid"
    wait_for_exit_after SIGTERM
    [[ $exit_code == 0 ]] || fail "a termination request ended the game with exit code $exit_code: $(cat "$work/stderr")"
    for _ in $(seq 100); do
        xwininfo -root -tree | grep -q '"Error":' || break
        sleep 0.1
    done
    ! xwininfo -root -tree | grep -q '"Error":' || fail "the box outlived the game"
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
panels)
    # The sample title's left strip as a player sees it: the menu with a lit button, the goal
    # picture, a panel being dragged, and the message a disabled button gives.
    keep_on_failure=1
    start_sample
    read -r cx cy cw ch < <(client_rectangle "$id")
    convert "$work/title/coffee.jpg" -resize '160x106!' "$work/thumbnail.png"
    # The 600 x 400 picture makes a 174 x 152 panel at client ((200 - 174) / 2, 180); its
    # thumbnail lies 7 and 23 pixels in.
    wait_for_pixel_other_than $((cx + 13 + 87)) $((cy + 180 + 60)) 000000
    import -window root "$work/goal-picture.png"
    thumbnail=$(rmse_of_area "$work/goal-picture.png" 160 106 $((cx + 20)) $((cy + 203)) "$work/thumbnail.png")
    awk -v e="$thumbnail" 'BEGIN { exit !(e < 0.1) }' ||
        fail "the goal picture does not show the picture (RMSE $thumbnail); see $work/goal-picture.png"
    # Scramble, the first button, at client (64, 48) and 71 x 24, lights under the pointer.
    xdotool mousemove $((cx + 64 + 35)) $((cy + 48 + 12))
    for _ in $(seq 50); do
        import -window root "$work/menu-lit.png"
        (($(count_pixels "$work/menu-lit.png" 71 24 $((cx + 64)) $((cy + 48)) 'r > 200 && g > 150 && g < 230 && b < 100') > 20)) && break
        sleep 0.1
    done
    (($(count_pixels "$work/menu-lit.png" 71 24 $((cx + 64)) $((cy + 48)) 'r > 200 && g > 150 && g < 230 && b < 100') > 20)) ||
        fail "Scramble did not turn gold under the pointer; see $work/menu-lit.png"
    # The goal picture dragged by its title bar, (+40, +30), and shot while still held.
    xdotool mousemove $((cx + 100)) $((cy + 185)) mousedown 1 sleep 0.1 \
        mousemove $((cx + 120)) $((cy + 200)) sleep 0.1 mousemove $((cx + 140)) $((cy + 215))
    for _ in $(seq 50); do
        import -window root "$work/panel-dragged.png"
        moved=$(rmse_of_area "$work/panel-dragged.png" 160 106 $((cx + 60)) $((cy + 233)) "$work/thumbnail.png")
        awk -v e="$moved" 'BEGIN { exit !(e < 0.1) }' && break
        sleep 0.1
    done
    xdotool mouseup 1
    awk -v e="$moved" 'BEGIN { exit !(e < 0.1) }' ||
        fail "the goal picture did not follow the pointer (RMSE $moved); see $work/panel-dragged.png"
    # Print, disabled until the puzzle is solved, at client (82, 96): a 300 x 200 message
    # centred on the client, over the board once it stands still, until OK (at 130, 166 in it)
    # is pressed.
    measure_sample_board
    convert "$work/title/coffee.jpg" -resize "${bw}x${bh}!" "$work/picture.png"
    wait_until_scrambled "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3
    import -window root "$work/before-print.png"
    xdotool mousemove $((cx + 82 + 18)) $((cy + 96 + 12)) click 1
    mx=$((cx + (cw - 300) / 2))
    my=$((cy + (ch - 200) / 2))
    wait_for_message $((mx + 1)) $((my + 1)) "$work/before-print.png" $((mx + 1)) $((my + 1))
    sleep 0.3
    import -window root "$work/disabled-message.png"
    xdotool mousemove $((mx + 150)) $((my + 178)) click 1
    for _ in $(seq 50); do
        import -window root "$work/after-ok.png"
        message_over "$work/after-ok.png" $((mx + 1)) $((my + 1)) "$work/before-print.png" $((mx + 1)) $((my + 1)) || break
        sleep 0.1
    done
    message_over "$work/after-ok.png" $((mx + 1)) $((my + 1)) "$work/before-print.png" $((mx + 1)) $((my + 1)) &&
        fail "OK did not close the message; see $work/after-ok.png"
    kill -TERM "$game_pid"
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "closing ended with exit code $exit_code: $(cat "$work/stderr")"
    ;;
sample-solved | long-message | print-metric | print-inches)
    # The sample title played to the end with the mouse; the long message is the sample with a
    # closing text far taller than the message's box, which then scrolls. The print scenarios
    # open the page set-up in a metric locale (C) and in one that measures in inches (en_US,
    # built for the scenario), keeping the PDF in a home folder of their own.
    keep_on_failure=1
    if [[ $scenario == print-* ]]; then
        export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
        mkdir -p "$HOME"
        if [[ $scenario == print-inches ]]; then
            mkdir -p "$work/locale"
            localedef -i en_US -c -f UTF-8 "$work/locale/en_US.UTF-8" 2>/dev/null ||
                [[ -d $work/locale/en_US.UTF-8 ]] || fail "could not build the en_US locale"
            export LOCPATH=$work/locale LC_ALL=en_US.UTF-8
        else
            export LC_ALL=C
        fi
    fi
    cp -r "$(dirname "$0")/../../titles/sample" "$work/title"
    if [[ $scenario == long-message ]]; then
        for line in $(seq 40); do
            echo "Line $line of a closing text much longer than the box it is shown in."
        done >"$work/title/final.txt"
    fi
    start_game "$work/title" "$game"
    id=$(wait_for_window "Picture Puzzle - Coffee Break")
    wait_until_playing "$id"
    measure_sample_board
    read -r cx cy cw ch < <(client_rectangle "$id")
    convert "$work/title/coffee.jpg" -resize "${bw}x${bh}!" "$work/picture.png"
    wait_until_scrambled "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3
    presses=$("$(dirname "$0")/play_to_the_end.py" "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3 3 2) ||
        fail "could not play the board to the end"
    # The completion: 400 x 300, centred on the client.
    mx=$((cx + (cw - 400) / 2))
    my=$((cy + (ch - 300) / 2))
    # The whole picture lies behind it.
    wait_for_message $((mx + 1)) $((my + 1)) "$work/picture.png" $((mx + 1 - bx)) $((my + 1 - by))
    sleep 0.5
    import -window root "$work/completion.png"
    # Print and Wallpaper are unlocked: white captions, no longer grey.
    (($(count_pixels "$work/completion.png" 36 24 $((cx + 82)) $((cy + 96)) 'r > 235 && g > 235 && b > 235') > 5)) ||
        fail "Print is still disabled after $presses presses; see $work/completion.png"
    if [[ $scenario == long-message ]]; then
        # The text crawls: its box differs a few seconds on.
        for _ in $(seq 100); do
            import -window root "$work/completion-later.png"
            changed=$(compare -metric AE "$work/completion.png[340x220+$((mx + 30))+$((my + 30))]" \
                "$work/completion-later.png[340x220+$((mx + 30))+$((my + 30))]" null: 2>&1 || true)
            ((${changed%%.*} > 200)) && break
            sleep 0.1
        done
        ((${changed%%.*} > 200)) || fail "the long text did not scroll; see $work/completion*.png"
    fi
    xdotool mousemove $((mx + 200)) $((my + 278)) click 1
    if [[ $scenario == print-* ]]; then
        # Print, at client (82, 96): the page set-up, its sample page showing the picture.
        sleep 0.5
        xdotool mousemove $((cx + 82 + 18)) $((cy + 96 + 12)) click 1
        dialog=$(wait_for_window "Page Setup")
        sleep 1
        import -window "$dialog" "$work/page-setup.png"
        read -r dw dh < <(identify -format '%w %h\n' "$work/page-setup.png")
        # The picture's browns and creams in the sample page, on the dialog's left.
        coloured=$(count_pixels "$work/page-setup.png" $((dw / 2)) "$dh" 0 0 'r - b > 40 || b - r > 40')
        ((coloured > 1000)) || fail "no picture in the sample page ($coloured pixels); see $work/page-setup.png"
        # The keys go where the focus is: a click on the dialog's face gives it the focus.
        read -r dx dy < <(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ {x = $NF}
            /Absolute upper-left Y/ {print x, $NF}')
        xdotool mousemove $((dx + dw - 20)) $((dy + 10)) click 1
        # Keys typed before the click has given the dialog the focus would go elsewhere.
        for _ in $(seq 100); do
            [[ $(xdotool getwindowfocus 2>/dev/null) == "$((dialog))" ]] && break
            sleep 0.05
        done
        [[ $(xdotool getwindowfocus 2>/dev/null) == "$((dialog))" ]] ||
            fail "the page set-up never took the keyboard; see $work/page-setup.png"
        if [[ $scenario == print-metric ]]; then
            # From the printer list, four Tabs reach the left margin and select it: 40 mm typed
            # there, then OK saves a one-page PDF in the home folder with the picture 40 mm in.
            xdotool key Tab Tab Tab Tab
            xdotool type 40
            xdotool key Return
            for _ in $(seq 100); do
                [[ -s $HOME/RovAzav.pdf ]] && break
                sleep 0.1
            done
            pages=$(pdfinfo "$HOME/RovAzav.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
            [[ $pages == 1 ]] || fail "no one-page PDF in the home folder; see $work/page-setup.png"
            # Four pixels a millimetre: the picture from 160 to 800 across the 840 of A4.
            pdftoppm -r 101.6 -singlefile -png "$HOME/RovAzav.pdf" "$work/printed"
            box=$(convert "$work/printed.png" -fuzz 2% -format '%@' info:)
            left=${box#*+}
            left=${left%%+*}
            width=${box%%x*}
            ((left >= 158 && left <= 162 && width >= 638 && width <= 642)) ||
                fail "the picture is printed at $box, not 40 mm in; see $work/printed.png"
        else
            xdotool key Escape
            sleep 1
            [[ ! -e $HOME/RovAzav.pdf ]] || fail "Cancel saved a PDF"
        fi
    fi
    if [[ $scenario == sample-solved ]]; then
        # Wallpaper, at client (62, 120), on a bare X display: the root window's background,
        # the picture fitted to the 1280 x 1024 screen (1200 x 800, twice its size) and centred,
        # still there once the game has gone.
        wx=$((cx + (cw - 300) / 2))
        wy=$((cy + (ch - 200) / 2))
        import -window root "$work/before-wallpaper.png"
        xdotool mousemove $((cx + 62 + 20)) $((cy + 120 + 12)) click 1
        wait_for_message $((wx + 1)) $((wy + 1)) "$work/before-wallpaper.png" $((wx + 1)) $((wy + 1))
        sleep 0.3
        import -window root "$work/wallpaper-message.png"
        xdotool mousemove $((wx + 150)) $((wy + 178)) click 1
    fi
    kill -TERM "$game_pid"
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "closing ended with exit code $exit_code: $(cat "$work/stderr")"
    if [[ $scenario == sample-solved ]]; then
        wallpaper="$XDG_DATA_HOME/picture-puzzle/rovazav.bmp"
        [[ -f $wallpaper ]] || fail "no wallpaper file; see $work/wallpaper-message.png"
        import -window root "$work/root.png"
        on_root=$(rmse_of_area "$work/root.png" 1200 800 40 112 "$wallpaper")
        awk -v e="$on_root" 'BEGIN { exit !(e < 0.02) }' ||
            fail "the root window does not show the wallpaper (RMSE $on_root); see $work/root.png"
    fi
    ;;
photo-keyboard)
    # A photo named on the command line, solved with the arrow keys alone; Return closes the
    # closing message and Ctrl+Q ends the game.
    keep_on_failure=1
    export XDG_CACHE_HOME=$work/cache
    mkdir -p "$work/pictures"
    # Twice the photo's size, so that the board, and not the least client, sets the window.
    convert "$titles/minimal/chelsea.png" -resize 902x600 "$work/pictures/chelsea.png"
    (cd "$work" && exec "$game" pictures/chelsea.png 2>"$work/stderr") &
    game_pid=$!
    id=$(wait_for_window "chelsea")
    wait_until_playing "$id"
    measure_sample_board # a 3:2 photo gets 4 x 3 tiles too
    read -r cx cy cw ch < <(client_rectangle "$id")
    convert "$work/pictures/chelsea.png" -resize "${bw}x${bh}!" "$work/picture.png"
    wait_until_scrambled "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3
    import -window root "$work/scrambled-photo.png"
    presses=$("$(dirname "$0")/play_to_the_end.py" "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3 3 2 keys) ||
        fail "could not play the photo to the end with the keys"
    # Solved: Print is unlocked (a white caption at client (82, 96)) under the time message.
    for _ in $(seq 100); do
        import -window root "$work/solved.png"
        (($(count_pixels "$work/solved.png" 36 24 $((cx + 82)) $((cy + 96)) 'r > 235 && g > 235 && b > 235') > 5)) && break
        sleep 0.1
    done
    (($(count_pixels "$work/solved.png" 36 24 $((cx + 82)) $((cy + 96)) 'r > 235 && g > 235 && b > 235') > 5)) ||
        fail "not solved after $presses keys; see $work/solved.png"
    xdotool key Return
    # The message gone, the whole photo shows on the board.
    for _ in $(seq 50); do
        import -window root "$work/closed.png"
        at_home=$(cells_at_home "$work/closed.png" "$work/picture.png" "$bx" "$by" "$tw" "$th" 4 3)
        ((at_home >= 11)) && break
        sleep 0.1
    done
    ((at_home >= 11)) || fail "Return left the message standing ($at_home cells show); see $work/closed.png"
    xdotool key ctrl+q
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "Ctrl+Q ended the game with exit code $exit_code: $(cat "$work/stderr")"
    ;;
play-picture)
    # A photo named on the command line plays at once, as a title made in the cache folder.
    keep_on_failure=1
    export XDG_CACHE_HOME=$work/cache
    mkdir -p "$work/pictures"
    cp "$(dirname "$0")/../../titles/sample/coffee.jpg" "$work/pictures/"
    (cd "$work" && exec "$game" pictures/coffee.jpg 2>"$work/stderr") &
    game_pid=$!
    id=$(wait_for_window "coffee")
    wait_until_playing "$id"
    expect_whole_board_at_start "$work/pictures/coffee.jpg" # 4 x 3 cells for a 3:2 picture
    [[ "$(ls -A "$work/pictures")" == coffee.jpg ]] || fail "files beside the photo: $(ls -A "$work/pictures")"
    ls -d "$XDG_CACHE_HOME"/picture-puzzle/photo-* >/dev/null || fail "no title in the cache folder"
    kill -TERM "$game_pid"
    wait_for_exit
    [[ $exit_code == 0 ]] || fail "closing ended with exit code $exit_code: $(cat "$work/stderr")"
    ;;
signal-during-*) signal_at_phase "${scenario#signal-during-}" ;;
display-gone-*) display_gone "${scenario#display-gone-}" ;;
*) fail "unknown scenario $scenario" ;;
esac
echo "PASS: $scenario"
