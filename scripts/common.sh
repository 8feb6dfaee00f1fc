# Shared by the project's scripts: paths, messages and the dependency installer.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
say() { printf '\033[1;34m==>\033[0m %s\n' "$*"; }

# Debian packages the build, the tests and the screenshots need.
DEB_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-websockets-dev qt6-pdf-dev qt6-httpserver-dev
  libqt6sql6-sqlite qcoro-qt6-dev libzip-dev libexpat1-dev libsimdjson-dev libqt6opengl6-dev
  libxkbcommon-dev
  xvfb xauth curl openssl dpkg-dev
  qt6-translations-l10n # Qt's own dialogs in Portuguese
  # The user journeys: Debian's python3 with pyatspi, the session and accessibility buses, keys
  # typed into the display, and a PDF's text read back.
  python3 python3-pyatspi at-spi2-core dbus dbus-x11 xdotool poppler-utils
)

install_debian_packages() {
  local missing=()
  for p in "${DEB_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ! command -v node >/dev/null 2>&1; then missing+=(nodejs npm); fi
  if [ ${#missing[@]} -eq 0 ]; then
    say "Debian packages: all present"
    return
  fi
  say "Debian packages: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

install_devserver_modules() {
  if [ ! -f "$ROOT/devserver/package.json" ]; then return; fi
  if [ -d "$ROOT/devserver/node_modules" ] && [ "$ROOT/devserver/node_modules/.package-lock.json" -nt "$ROOT/devserver/package-lock.json" ]; then
    say "Demo backend modules: already installed"
    return
  fi
  say "Demo backend modules: npm ci"
  (cd "$ROOT/devserver" && npm ci --no-audit --no-fund --silent)
}

install_fonts() {
  say "Fonts: Lexend and Material Icons"
  "$ROOT/scripts/fetch-fonts.sh"
}

# ccache must be told that precompiled headers are safe to cache.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export CCACHE_DIR="${CCACHE_DIR:-$ROOT/.cache/ccache}"
# Paths below the checkout are hashed relative to it, so other checkouts share the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"

# configure BUILD_DIR [cmake options...]
configure() {
  local dir="$1"; shift
  if [ ! -f "$ROOT/$dir/build.ninja" ]; then
    say "Configuring $dir"
    cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@"
  else
    cmake -S "$ROOT" -B "$ROOT/$dir" "$@" >/dev/null
  fi
}

# configure_and_build BUILD_DIR [cmake options...]
configure_and_build() {
  configure "$@"
  say "Building $1"
  cmake --build "$ROOT/$1" --parallel "$(nproc 2>/dev/null || echo 2)"
}
