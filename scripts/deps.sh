#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its benchmarks need, when missing.
# Usage: scripts/deps.sh [play|test]
set -euo pipefail

play_packages=(
    build-essential cmake ninja-build pkg-config
    libsdl2-dev libx11-dev libx11-xcb-dev libsdl2-mixer-dev libfluidsynth-dev timgm6mb-soundfont libfreetype-dev libfontconfig-dev fonts-liberation2
    libjpeg62-turbo-dev libpng-dev libgif-dev libwebp-dev
    libcairo2-dev libcups2-dev
)
test_packages=(
    "${play_packages[@]}"
    python3 googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
    xvfb xdotool imagemagick x11-utils xfonts-base openbox
    libjpeg-turbo-progs python3-pil libvips-tools python3-opencv
    cups-daemon cups-client poppler-utils locales
    desktop-file-utils appstream dpkg-dev file
)

case "${1:-test}" in
    play) wanted=("${play_packages[@]}") ;;
    test) wanted=("${test_packages[@]}") ;;
    *) echo "usage: $0 [play|test]" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
