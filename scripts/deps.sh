# Shared by scripts/play and scripts/test: makes sure Debian's packages for the
# project are installed. As root it installs them; otherwise it prints the line
# to run and stops.

# What building and running the game needs.
plinkhaven_game_packages="build-essential cmake pkg-config libpng-dev zlib1g-dev libfreetype-dev libsdl2-dev"
# What the tests and benchmarks need on top: the test and benchmark libraries,
# the format checker, a virtual display with its tools, valgrind, and the
# checkers of the desktop entry, the AppStream file and the manual page, what
# cpack needs for the .deb (file, dpkg-shlibdeps) and Debian's checkers of it
# (lintian; hardening-check from devscripts), and a compiler cache.
plinkhaven_test_packages="libgtest-dev libgmock-dev libbenchmark-dev clang-format xvfb xdotool xauth x11-apps \
x11-utils openbox valgrind python3 desktop-file-utils appstream groff-base file dpkg-dev lintian devscripts ccache strace"

# Only for redrawing the pictures with data/art/generate.py (the PNGs are
# committed, so no build needs them): plinkhaven_install $plinkhaven_art_packages
plinkhaven_art_packages="python3-cairo python3-numpy fonts-dejavu-core"

plinkhaven_missing() {
  local missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo "$missing"
}

# Installs the game's packages and any named.
plinkhaven_install() {
  local missing
  missing=$(plinkhaven_missing $plinkhaven_game_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq $missing >/dev/null || {
      echo "apt-get could not install:$missing" >&2
      exit 1
    }
  else
    echo "Missing packages. Run:" >&2
    echo "  sudo apt-get install -y$missing" >&2
    exit 1
  fi
}

# Node.js and npm for the browser tests' tools. Any node of 18 or later will do,
# so one that is already there (from Debian or elsewhere) is kept.
plinkhaven_install_node() {
  if command -v node >/dev/null && command -v npm >/dev/null; then
    return 0
  fi
  plinkhaven_install nodejs npm
}
