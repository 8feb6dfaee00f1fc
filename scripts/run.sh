#!/usr/bin/env bash
# Installs what is missing, builds, starts the demo backend on 127.0.0.1:8080 (unless something
# already answers there) and opens the client against it. Extra arguments go to the client
# (for example: --start-route /apontamento).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_debian_packages
install_devserver_modules
install_fonts

# Only the application is built, optimised, without the test suite: the first look at the client
# does not wait for some 480 test programs. An application build that is already there is used
# instead (ninja rebuilds only what changed, nothing when it is up to date): build-release (this
# script's own, shared with the benchmarks), else test.sh's build-app, else a development build.
app_dir=""
for d in build-release build-app build; do
  if [ -f "$ROOT/$d/build.ninja" ]; then app_dir=$d; break; fi
done
if [ -z "$app_dir" ] || [ "$app_dir" = build-release ]; then
  app_dir=build-release
  configure build-release -DCMAKE_BUILD_TYPE=Release -DORVANTO_BUILD_TESTS=OFF
  say "Client: Release build in build-release/ (the application only, no tests)"
else
  say "Client: the existing build in $app_dir/ (the application only)"
fi
say "Building the client (the first time takes a few minutes; then only what changed)"
cmake --build "$ROOT/$app_dir" --target orvanto --parallel "$(nproc 2>/dev/null || echo 2)"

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
  xvfb-run -a -s "-screen 0 1600x1000x24" "$ROOT/$app_dir/src/orvanto" --base-url "$BASE_URL" "$@"
else
  "$ROOT/$app_dir/src/orvanto" --base-url "$BASE_URL" "$@"
fi
