# Sourced by the bench scripts: a private Xvfb (1920 x 1080) for the shipped game, with dummy
# audio, and a temporary folder; both go when the script ends, with whatever PIDs the script
# adds to `pids`.
tmp=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$tmp"' EXIT
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$tmp/display" 2>/dev/null &
pids+=($!)
while [[ ! -s $tmp/display ]]; do sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display") SDL_AUDIODRIVER=dummy
