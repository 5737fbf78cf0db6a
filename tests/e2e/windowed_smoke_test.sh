#!/bin/sh
# The windowed game under a virtual display: 15 s of autoplay from the first scene with a screenshot
# every 3 s. Passes when the run ends normally and every picture is a PNG of the window's size that
# shows a real frame (many distinct colours).
#
#   windowed_smoke_test.sh GAME CHECKER [SCENE]
set -eu

game=$1
checker=$2
scene=${3:-}
width=1280
height=720
seconds=15
every=3
min_colours=64

work=$(mktemp -d "${TMPDIR:-/tmp}/tolva-windowed-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

set -- --autoplay --seconds "$seconds" --screenshot-dir "$work/shots" --screenshot-every "$every" \
    --data-dir "$work/data" --window "${width}x${height}" --seed 7 --stats
if [ -n "$scene" ]; then
    set -- "$@" --scene "$scene"
fi

# No sound card on a build machine: SDL's dummy driver keeps the sound path running all the same.
status=0
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} xvfb-run -a -s "-screen 0 1920x1080x24" "$game" "$@" \
    >"$work/out.txt" 2>"$work/err.txt" || status=$?
cat "$work/out.txt"
if [ "$status" -ne 0 ]; then
    echo "FAIL: the game exited with status $status"
    tail -n 40 "$work/err.txt"
    exit 1
fi

shots=$(find "$work/shots" -name '*.png' 2>/dev/null | sort)
count=$(printf '%s\n' "$shots" | grep -c '\.png$' || true)
expected=$((seconds / every))
if [ "$count" -lt "$expected" ]; then
    echo "FAIL: $count screenshots, expected $expected"
    tail -n 40 "$work/err.txt"
    exit 1
fi
# shellcheck disable=SC2086 # one argument per file; the names hold no spaces
"$checker" "$width" "$height" "$min_colours" $shots
