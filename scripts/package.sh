#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it: the expected files are
# in it, and the packaged executable, unpacked on its own, prints its version and starts
# offscreen. Usage: scripts/package.sh [BUILD_DIR]   (default: build)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build="$ROOT/${1:-build}"
out="$build/package"
rm -rf "$out"
mkdir -p "$out"

say "Package: cpack (DEB)"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb="$(ls "$out"/orvanto_*.deb)"
echo "package: $deb"

list="$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')"
for f in /usr/bin/orvanto \
         /usr/share/applications/orvanto.desktop \
         /usr/share/icons/hicolor/scalable/apps/orvanto.svg \
         /usr/share/orvanto/fonts/Lexend_400Regular.ttf \
         /usr/share/orvanto/fonts/MaterialIcons-Regular.ttf \
         /usr/share/orvanto/fonts/MaterialIcons-Regular.json; do
  if ! grep -qx "$f" <<<"$list"; then
    echo "package: $f is missing from $deb" >&2
    exit 1
  fi
done
depends="$(dpkg-deb -f "$deb" Depends)"
for d in libqt6widgets6 libqt6sql6-sqlite libssl3 qt6-translations-l10n; do
  grep -q "$d" <<<"$depends" || { echo "package: Depends lacks $d: $depends" >&2; exit 1; }
done

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
expected="orvanto $(dpkg-deb -f "$deb" Version)"
got="$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/orvanto" --version)"
if [ "$got" != "$expected" ]; then
  echo "package: --version printed \"$got\", expected \"$expected\"" >&2
  exit 1
fi
"$root/usr/bin/orvanto" --help | grep -q "^SINOPSE" || { echo "package: --help has no synopsis" >&2; exit 1; }
# Starts for real (offscreen, its own data folder, no server) and quits after the first frame,
# with Qt's dialogs in Portuguese (the catalogue of the package it depends on was found).
ORVANTO_DATA_DIR="$root/dados" QT_QPA_PLATFORM=offscreen ORVANTO_BASE_URL=http://127.0.0.1:9 \
  ORVANTO_LOG_FILE="$root/log.txt" timeout 60 "$root/usr/bin/orvanto" --quit-after 200
if grep -q "TRADUCAO" "$root/log.txt"; then
  echo "package: Qt's Portuguese catalogue was not found: $(grep TRADUCAO "$root/log.txt")" >&2
  exit 1
fi
echo "package: ok ($got, $(wc -l <<<"$list") entries)"
