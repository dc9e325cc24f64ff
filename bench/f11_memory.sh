#!/usr/bin/env bash
# Resident memory of the shipped game through a storm of fullscreen toggles, under Xvfb with a
# window manager (bare Xvfb ignores fullscreen requests).
# Usage: bench/f11_memory.sh [PRESSES] [BINARY]   (default 200, build/test/quillow/quillow; from the repo root)
set -euo pipefail
presses=${1:-200}
binary=${2:-build/test/quillow/quillow}
source "$(dirname "$0")/private_xvfb.sh"
evilwm -fn fixed >/dev/null 2>&1 &
pids+=($!)
"$binary" >"$tmp/out" 2>&1 &
game=$!
pids+=($game)
window=$(xdotool search --sync --onlyvisible --name '^Quillow - by Rennik for tessaline$' | head -1)
rss() { awk '/^VmRSS:/ { printf "%.0f MiB", $2 / 1024 }' "/proc/$game/status"; }
sleep 5
echo "in the intro: $(rss)"
press() { for _ in $(seq 1 "$1"); do xdotool key --window "$window" F11; sleep 0.12; done; }
press 2
sleep 5
echo "after 2 presses (there and back), settled: $(rss)"
press $((presses - 2))
echo "right after $presses presses: $(rss)"
sleep 5
echo "5 s later: $(rss)"
