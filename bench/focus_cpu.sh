#!/usr/bin/env bash
# Main-thread CPU use of the shipped game resting in the focus scene, under Xvfb.
# Usage: bench/focus_cpu.sh [BINARY]   (default build/test/quillow/quillow; run from the repo root)
set -euo pipefail
binary=${1:-build/test/quillow/quillow}
source "$(dirname "$0")/private_xvfb.sh"
"$binary" >"$tmp/out" 2>&1 &
game=$!
pids+=($game)
xdotool search --sync --onlyvisible --name '^Quillow - by Rennik for tessaline$' >/dev/null
sleep 11
xdotool keydown 65; sleep 0.1; xdotool keyup 65
sleep 6  # the fade to white and into the focus scene
ticks() { awk '{print $14 + $15}' "/proc/$game/task/$game/stat"; }
before=$(ticks); start=$(date +%s.%N)
sleep 10
after=$(ticks); end=$(date +%s.%N)
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" \
  'BEGIN { printf "main thread CPU in the focus scene: %.0f %% of one core\n", 100 * t / hz / (e - s) }'
grep 'Think FPS' "$tmp/out" | tail -3
