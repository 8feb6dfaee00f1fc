#!/usr/bin/env bash
# Spreadsheet benchmark (see README.md): builds bench_planilha in a Release tree, installs
# Debian's python3-openpyxl for the comparison when it is missing, and runs it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"
python=/usr/bin/python3; [ -x "$python" ] || python=python3
if ! "$python" -c 'import openpyxl' 2>/dev/null; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "installing python3-openpyxl for the comparison"
  $sudo apt-get install -y -qq python3-openpyxl >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANTO_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target bench_planilha
# The machine's load beside the figures: time budgets are judged by cpu time, which a busy
# machine inflates less than wall time.
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
"$build/bench/bench_planilha" --openpyxl "$@" || status=$?
echo "load after:  $(cut -d' ' -f1-3 /proc/loadavg)"
exit $status
