#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the installed game: it plays the
# installed sample title on a private Xvfb display, opens the installed help page with F1 and
# quits with Ctrl+Q; its desktop entry and metainfo pass the desktop's validators; the Debian
# package holds the files where the desktop looks for them and depends on real packages.
# Nothing outside its temporary folder changes.
# Usage: install_test.sh BUILD_DIR
set -Eeuo pipefail
build=$(realpath "$1")
app_id=io.github.picturepuzzle.PicturePuzzle
work=$(mktemp -d)
xvfb_pid=
game_pid=
failed=
last_error=
trap 'last_error="line $LINENO: $BASH_COMMAND"' ERR

cleanup() {
    local status=$?
    ((status == 0)) || [[ -n "$failed" ]] || echo "FAIL: stopped at $last_error" >&2
    [[ -n "$game_pid" ]] && kill -9 "$game_pid" 2>/dev/null || true
    if [[ -n "$xvfb_pid" ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    failed=1
    exit 1
}

# ---- cmake --install into a prefix of the test's own ----------------------------------------
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
datadir=$prefix/share
for file in bin/picture-puzzle share/picture-puzzle/sample/gsetup.ini \
    share/picture-puzzle/help/index.html share/applications/$app_id.desktop \
    share/metainfo/$app_id.metainfo.xml share/icons/hicolor/scalable/apps/$app_id.svg \
    share/man/man6/picture-puzzle.6.gz; do
    [[ -f $prefix/$file ]] || fail "cmake --install did not put $file"
done
for size in 16 32 48 64 128 256; do
    icon=$datadir/icons/hicolor/${size}x$size/apps/$app_id.png
    [[ $(identify -format '%wx%h' "$icon" 2>/dev/null) == "${size}x$size" ]] ||
        fail "the ${size}px icon is missing or not ${size}x$size"
done
# The game's own libraries: the image library and the printing module.
for library in DllImage.dll printing.so; do
    found=$(find "$prefix" -name "$library")
    [[ $found == "$prefix"/lib*/picture-puzzle/$library ]] || fail "$library is at '$found'"
    [[ ! -e $prefix/bin/$library ]] || fail "$library lies beside the executable"
done

desktop-file-validate "$datadir/applications/$app_id.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --strict "$datadir/metainfo/$app_id.metainfo.xml" >"$work/as.log" ||
    fail "appstreamcli validate: $(cat "$work/as.log")"
zgrep -q '^\.SH KEYS' "$datadir/man/man6/picture-puzzle.6.gz" || fail "the manual page lists no keys"

# ---- the installed game plays the installed sample title ------------------------------------
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || fail "Xvfb did not start"
export DISPLAY=":$(cat "$work/display")"
export XDG_DATA_HOME=$work/data

# A stand-in opener on PATH notes what the game asks it to open.
mkdir "$work/tools"
printf '#!/bin/sh\nprintf "%%s\\n" "$1" >>"%s"\n' "$work/opened" >"$work/tools/xdg-open"
chmod +x "$work/tools/xdg-open"

# Started from a folder that holds no title: --sample finds the installed one.
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" &&
    PATH=$work/tools:$PATH exec "$prefix/bin/picture-puzzle" --sample 2>"$work/stderr") &
game_pid=$!

# The first frames: the window shows the coffee picture, warm where the screen around it is
# blue, over a good share of the window.
window=
for _ in $(seq 200); do
    window=$(xwininfo -root -tree 2>/dev/null |
        awk 'index($0, "\"Picture Puzzle - Coffee Break\":") {print $1; exit}')
    [[ -n "$window" ]] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended at start: $(cat "$work/stderr")"
    sleep 0.1
done
[[ -n "$window" ]] || fail "no game window: $(cat "$work/stderr")"
warm=0
for _ in $(seq 100); do
    import -window "$window" "$work/shot.png" 2>/dev/null || true
    warm=$(convert "$work/shot.png" -resize 160x -fx 'r > b + 0.08' -format '%[fx:int(100 * mean)]' info: 2>/dev/null || echo 0)
    ((warm >= 25)) && break
    sleep 0.1
done
((warm >= 25)) || fail "the window never showed the sample picture ($warm% warm pixels)"

# Keys reach the game through the real keyboard: F1 opens the installed help page, Ctrl+Q
# closes the game as its close button does.
xdotool key F1
for _ in $(seq 100); do
    [[ -s "$work/opened" ]] && break
    sleep 0.1
done
[[ $(cat "$work/opened" 2>/dev/null) == "$datadir/picture-puzzle/help/index.html" ]] ||
    fail "F1 opened '$(cat "$work/opened" 2>/dev/null)', not the installed help page"
xdotool key ctrl+q
exit_code=
for _ in $(seq 100); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
        exit_code=0
        wait "$game_pid" || exit_code=$?
        game_pid=
        break
    fi
    sleep 0.1
done
[[ -n "$exit_code" ]] || fail "Ctrl+Q did not close the game"
((exit_code == 0)) || fail "the game ended with $exit_code: $(cat "$work/stderr")"

# ---- the Debian package ---------------------------------------------------------------------
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
deb=$(find "$work/deb" -maxdepth 1 -name '*.deb')
[[ -f $deb ]] || fail "cpack made no .deb"
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for file in ./usr/bin/picture-puzzle ./usr/share/applications/$app_id.desktop \
    ./usr/share/metainfo/$app_id.metainfo.xml ./usr/share/icons/hicolor/48x48/apps/$app_id.png \
    ./usr/share/icons/hicolor/scalable/apps/$app_id.svg ./usr/share/man/man6/picture-puzzle.6.gz \
    ./usr/share/picture-puzzle/sample/gsetup.ini ./usr/share/picture-puzzle/help/index.html; do
    grep -qxF "$file" "$work/contents" || fail "the package lacks $file"
done
for library in 'DllImage\.dll' 'printing\.so'; do
    grep -qE "^\./usr/lib/.*picture-puzzle/$library\$" "$work/contents" ||
        fail "the package lacks $library"
done

# The package unpacked (never installed on this machine) is laid out as cmake --install lays it.
dpkg -x "$deb" "$work/unpacked"
[[ -x $work/unpacked/usr/bin/picture-puzzle ]] || fail "the unpacked package has no executable"

depends=$(dpkg-deb -f "$deb" Depends)
[[ -n "$depends" ]] || fail "the package has no Depends"
# dpkg-shlibdeps saw both the executable's and the image library's libraries.
for needed in libc6 libsdl2-2.0-0 libsdl2-mixer-2.0-0 libjpeg62-turbo libwebp7 fonts-liberation2; do
    grep -qE "(^|[ ,|])$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
for name in $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/:any//' | tr -d ' '); do
    [[ $(dpkg-query -W -f='${Status}' "$name" 2>/dev/null) == "install ok installed" ]] ||
        apt-cache show "$name" >/dev/null 2>&1 || fail "Depends names $name, which is no package"
done
echo "PASS: $warm% of the window warm; Depends: $depends"
