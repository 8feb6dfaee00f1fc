#!/usr/bin/env bash
# Dashboard benchmark: against the demo backend on loopback, the time from the home's first
# frame to the three statistics cards filled with data (the client logs it), and the resident
# memory once they are. Runs the real executable under Xvfb RUNS times (default 5), each on a
# fresh demo backend start, and prints each run and the median.
# Budget: cards filled within 300 ms of the home's first frame; resident memory <= 60 MB.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${ORVANTO_BIN:-$root/build/src/orvanto}"
runs="${RUNS:-5}"
work="$(mktemp -d)"
display=":$(( 90 + RANDOM % 100 ))"
Xvfb "$display" -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
server=""
cleanup() { [ -n "$server" ] && kill "$server" 2>/dev/null; kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
export DISPLAY="$display"
sleep 0.5

fills=(); rss=()
for i in $(seq 1 "$runs"); do
  # A fresh demo backend on a free port.
  node "$root/devserver/server.js" --port 0 --quiet >"$work/server$i.log" 2>&1 &
  server=$!
  url=""
  for _ in $(seq 1 100); do
    url=$(grep -o 'http://[0-9.:]*' "$work/server$i.log" 2>/dev/null | head -1 || true)
    [ -n "$url" ] && break
    sleep 0.05
  done
  [ -n "$url" ] || { echo "the demo backend did not start" >&2; cat "$work/server$i.log" >&2; exit 1; }

  log="$work/run$i.log"
  ORVANTO_DATA_DIR="$work" "$bin" --base-url "$url" --start-route /dashboard --window-size 1440x900 \
    --quit-after 5000 >"$log" 2>&1 &
  pid=$!
  # Wait for the cards, then read the resident set with them loaded.
  for _ in $(seq 1 100); do
    grep -q 'cards filled' "$log" && break
    sleep 0.05
  done
  sleep 0.5
  kb=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=""
  fill=$(grep -o 'cards filled: [0-9]*' "$log" | awk '{print $3}')
  [ -n "$fill" ] || { echo "run $i: the cards were not filled" >&2; cat "$log" >&2; exit 1; }
  fills+=("$fill"); rss+=("$(( kb / 1024 ))")
  echo "run $i: cards filled ${fill} ms after the home's first frame, RSS with the cards ${rss[-1]} MB"
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
fill=$(median "${fills[@]}"); mem=$(median "${rss[@]}")
echo "median: cards filled ${fill} ms (budget 300), RSS ${mem} MB (budget 60)"
[ "$fill" -le 300 ] && [ "$mem" -le 60 ]
