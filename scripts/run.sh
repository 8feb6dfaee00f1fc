#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo backend on 127.0.0.1:8080 (unless something
# already answers there) and opens the client against it. Extra arguments go to the client
# (for example: --start-route /apontamento).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_debian_packages
install_devserver_modules
install_fonts
configure_and_build build -DCMAKE_BUILD_TYPE=Debug

BASE_URL="${ORVANTO_BASE_URL:-http://127.0.0.1:8080}"
server_pid=""
if curl -s -o /dev/null --max-time 2 "$BASE_URL/graphql" -X POST -H 'Content-Type: application/json' -d '{"query":"{__typename}"}'; then
  say "Demo backend: already answering at $BASE_URL"
elif [ -f "$ROOT/devserver/server.js" ]; then
  mkdir -p "$ROOT/.cache"
  say "Demo backend: starting on 127.0.0.1:8080 (state in .cache/devserver.json, log in .cache/devserver.log)"
  node "$ROOT/devserver/server.js" --host 127.0.0.1 --port 8080 --data "$ROOT/.cache/devserver.json" \
    >"$ROOT/.cache/devserver.log" 2>&1 &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 50); do
    grep -q "listening on" "$ROOT/.cache/devserver.log" 2>/dev/null && break
    sleep 0.1
  done
fi

say "Opening Orvanto against $BASE_URL"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  say "No display: running under xvfb-run"
  xvfb-run -a -s "-screen 0 1600x1000x24" "$ROOT/build/src/orvanto" --base-url "$BASE_URL" "$@"
else
  "$ROOT/build/src/orvanto" --base-url "$BASE_URL" "$@"
fi
