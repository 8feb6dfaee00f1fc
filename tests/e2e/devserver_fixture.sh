#!/usr/bin/env bash
# CTest fixture: starts the demo backend (test mode, a free port) for the end-to-end tests and
# stops it afterwards. The address goes to DIR/url, the log to DIR/devserver.log.
#   devserver_fixture.sh start DEVSERVER_DIR DIR
#   devserver_fixture.sh stop  DEVSERVER_DIR DIR
set -euo pipefail
action="$1"; devserver="$2"; dir="$3"
mkdir -p "$dir"
case "$action" in
  start)
    if [ -f "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
      kill "$(cat "$dir/pid")" 2>/dev/null || true
    fi
    rm -f "$dir/url"
    node "$devserver/server.js" --host 127.0.0.1 --port 0 --test-mode >"$dir/devserver.log" 2>&1 &
    echo $! >"$dir/pid"
    for _ in $(seq 1 100); do
      url=$(grep -o 'devserver listening on http://[0-9.:]*' "$dir/devserver.log" 2>/dev/null | awk '{print $4}' || true)
      if [ -n "$url" ]; then echo "$url" >"$dir/url"; echo "demo backend at $url"; exit 0; fi
      kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
      sleep 0.1
    done
    echo "the demo backend did not start:" >&2
    cat "$dir/devserver.log" >&2
    exit 1
    ;;
  stop)
    if [ -f "$dir/pid" ]; then kill "$(cat "$dir/pid")" 2>/dev/null || true; rm -f "$dir/pid"; fi
    ;;
esac
