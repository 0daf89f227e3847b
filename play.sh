#!/usr/bin/env bash
# Plays a title: ./play.sh [TITLE_FOLDER]   (default: the bundled sample title)
# Installs what the game needs when missing and builds it on first use.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
title=$(cd "${1:-$here/titles/sample}" && pwd)

"$here/scripts/deps.sh" play
if [[ ! -f "$here/build/CMakeCache.txt" ]]; then
    cmake -S "$here" -B "$here/build" -G Ninja -DBUILD_TESTING=OFF -DPUZZLE_BENCH=OFF >/dev/null
fi
cmake --build "$here/build" --target picture-puzzle DllImage
cd "$title"
exec "$here/build/bin/picture-puzzle"
