#!/usr/bin/env bash
# Start-up benchmark: time from process start to the first painted frame, and resident memory
# once the home page shows (2.6 s after the first frame: the splash waits 2 s). Runs the real
# executable under Xvfb RUNS times (default 5) and prints each run and the median.
# Budget: first frame < 300 ms, resident memory < 80 MB.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${ORVANTO_BIN:-$root/build/src/orvanto}"
runs="${RUNS:-5}"
data="$(mktemp -d)"
# One X server for all runs, so that only the client's own start is measured.
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$data"' EXIT
export DISPLAY="$display"
sleep 0.5

frames=(); rss=()
for i in $(seq 1 "$runs"); do
  log="$data/run$i.log"
  start_ns=$(date +%s%N)
  ORVANTO_DATA_DIR="$data" "$bin" --base-url http://127.0.0.1:9 --window-size 1440x900 \
    --quit-after 2600 >"$log" 2>&1 &
  pid=$!
  # Resident set while the home is shown, just before the client quits.
  sleep 2.5
  kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  wait "$pid" || true
  epoch=$(grep -o 'epoch [0-9]*' "$log" | awk '{print $2}')
  frame_ms=$(( epoch - start_ns / 1000000 ))
  frames+=("$frame_ms"); rss+=("$(( kb / 1024 ))")
  echo "run $i: first frame ${frame_ms} ms after launch ($(grep -o 'painted: [0-9]* ms after main' "$log")), RSS on home ${rss[-1]} MB"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "median: first frame $(median "${frames[@]}") ms (budget 300), RSS $(median "${rss[@]}") MB (budget 80)"
