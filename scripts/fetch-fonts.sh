#!/usr/bin/env bash
# Fetches the typefaces the client draws with into assets/fonts (not committed):
#   - Lexend (SIL Open Font License), from the npm package @expo-google-fonts/lexend;
#   - Material Icons (Apache 2.0), from the npm package material-design-icons-iconfont.
# Idempotent: does nothing when the files are already there.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dest="$root/assets/fonts"
mkdir -p "$dest"

need=0
for f in Lexend_400Regular.ttf Lexend_500Medium.ttf Lexend_600SemiBold.ttf Lexend_700Bold.ttf \
         MaterialIcons-Regular.ttf MaterialIcons-Regular.json; do
  [ -s "$dest/$f" ] || need=1
done
if [ "$need" = 0 ]; then
  echo "fonts: already in assets/fonts"
  exit 0
fi

echo "fonts: fetching Lexend and Material Icons from the npm registry"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
( cd "$tmp" && npm pack --silent @expo-google-fonts/lexend@0.4.1 material-design-icons-iconfont@6.7.0 >/dev/null )
tar -xzf "$tmp"/expo-google-fonts-lexend-*.tgz -C "$tmp"
for w in 300Light 400Regular 500Medium 600SemiBold 700Bold; do
  cp "$tmp/package/$w/Lexend_$w.ttf" "$dest/"
done
rm -rf "$tmp/package"
tar -xzf "$tmp"/material-design-icons-iconfont-*.tgz -C "$tmp"
cp "$tmp/package/dist/fonts/MaterialIcons-Regular.ttf" "$tmp/package/dist/fonts/MaterialIcons-Regular.json" "$dest/"
cp "$tmp/package/LICENSE" "$dest/MaterialIcons-LICENSE.txt"
echo "fonts: installed into assets/fonts"
