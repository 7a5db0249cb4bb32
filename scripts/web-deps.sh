# Sourced by scripts/web: zlib, libpng and FreeType built for WebAssembly from
# Debian's own source packages, kept outside the clone so that rebuilds and CI on
# the same machine reuse them. A fresh machine builds them once (a few minutes).
#
# The cache folder is keyed by the source package versions and the compiler's
# version; a change of either builds a new set beside the old one.
#
#   plinkhaven_web_deps   sets PLINKHAVEN_WEB_PREFIX to the installed libraries

plinkhaven_web_cache=${PLINKHAVEN_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/plinkhaven/web}
plinkhaven_web_sources="zlib libpng1.6 freetype"
# Raised whenever the way they are built below changes.
plinkhaven_web_recipe=2

# Debian's Emscripten needs Node's acorn, which Debian keeps outside Node's own
# search path when Node does not come from Debian.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Emscripten keeps its compiled system libraries in a cache of its own; the
# package's is read-only for anyone but root, so a user's goes under theirs.
if [ "$(id -u)" != 0 ] && [ -z "${EM_CACHE:-}" ]; then
  export EM_CACHE="$plinkhaven_web_cache/emscripten-cache"
fi

# The deb-src entry for the archive this machine already uses.
plinkhaven_web_add_deb_src() {
  local list=/etc/apt/sources.list.d/plinkhaven-src.sources
  if grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  local suite uri
  uri=$(grep -hs "^URIs:" /etc/apt/sources.list.d/debian.sources | head -n1 | awk '{print $2}')
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  if [ -z "$uri" ]; then
    uri=$(grep -hs "^deb " /etc/apt/sources.list | grep -v security | head -n1 | awk '{print $2}')
  fi
  [ -n "$uri" ] || uri=http://deb.debian.org/debian
  if [ "$(id -u)" != 0 ]; then
    echo "No deb-src entry for apt. As root, add one for $uri $suite and run apt-get update." >&2
    exit 1
  fi
  echo "Adding a deb-src entry for $uri $suite"
  printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$suite" "$suite" >"$list"
  apt-get update -qq
}

# The version of a fetched source package, from its .dsc file.
plinkhaven_web_version() {
  local dsc
  dsc=$(ls "$plinkhaven_web_cache/src/$1"_*.dsc 2>/dev/null | sort -V | tail -n1)
  [ -n "$dsc" ] && sed -n 's/^Version: //p' "$dsc" | head -n1
}

plinkhaven_web_fetch() {
  local missing="" p
  for p in $plinkhaven_web_sources; do
    [ -n "$(plinkhaven_web_version "$p")" ] || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  plinkhaven_web_add_deb_src
  mkdir -p "$plinkhaven_web_cache/src"
  echo "Fetching Debian's sources of:$missing"
  (cd "$plinkhaven_web_cache/src" && apt-get source --download-only -qq $missing) || {
    echo "apt-get source could not fetch:$missing" >&2
    exit 1
  }
}

plinkhaven_web_deps() {
  plinkhaven_web_fetch
  local emcc_version key p
  emcc_version=$(emcc -dumpversion)
  key="r$plinkhaven_web_recipe-emcc-$emcc_version"
  for p in $plinkhaven_web_sources; do
    key="$key-$p-$(plinkhaven_web_version "$p")"
  done
  key=$(echo "$key" | tr -c 'A-Za-z0-9.+_\n-' '_')
  PLINKHAVEN_WEB_PREFIX="$plinkhaven_web_cache/deps/$key"
  export PLINKHAVEN_WEB_PREFIX
  if [ -f "$PLINKHAVEN_WEB_PREFIX/.complete" ]; then
    return 0
  fi
  echo "Building zlib, libpng and FreeType for the web into $PLINKHAVEN_WEB_PREFIX (once)"
  local started work
  started=$(date +%s)
  work=$(mktemp -d "$plinkhaven_web_cache/work.XXXXXX")
  rm -rf "$PLINKHAVEN_WEB_PREFIX"
  mkdir -p "$PLINKHAVEN_WEB_PREFIX"
  local errexit=0 status=0
  case $- in *e*) errexit=1 ;; esac
  set +e
  (
    set -e
    cd "$work"
    for p in $plinkhaven_web_sources; do
      dpkg-source --no-check -x "$plinkhaven_web_cache/src/${p}_$(plinkhaven_web_version "$p" | sed 's/^[0-9]*://').dsc" "$p" >/dev/null
    done
    mkdir -p "$PLINKHAVEN_WEB_PREFIX/include" "$PLINKHAVEN_WEB_PREFIX/lib"
    # zlib's own CMake script wants Windows files that Debian's source leaves out;
    # its sources are plain C, compiled here directly.
    (cd zlib && for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
      inftrees trees uncompr zutil; do emcc -O2 -DHAVE_UNISTD_H -c "$c.c" -o "$c.o"; done &&
      emar rcs "$PLINKHAVEN_WEB_PREFIX/lib/libz.a" ./*.o && cp zlib.h zconf.h "$PLINKHAVEN_WEB_PREFIX/include/") >build.log 2>&1
    mkdir -p "$PLINKHAVEN_WEB_PREFIX/lib/pkgconfig"
    printf 'prefix=%s\nlibdir=${prefix}/lib\nincludedir=${prefix}/include\n\nName: zlib\nDescription: zlib compression library\nVersion: %s\nLibs: -L${libdir} -lz\nCflags: -I${includedir}\n' \
      "$PLINKHAVEN_WEB_PREFIX" "$(plinkhaven_web_version zlib)" >"$PLINKHAVEN_WEB_PREFIX/lib/pkgconfig/zlib.pc"
    local common=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PLINKHAVEN_WEB_PREFIX"
      -DCMAKE_PREFIX_PATH="$PLINKHAVEN_WEB_PREFIX" -DCMAKE_FIND_ROOT_PATH="$PLINKHAVEN_WEB_PREFIX"
      -DCMAKE_POLICY_DEFAULT_CMP0074=NEW -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS=-O2)
    emcmake cmake -S libpng1.6 -B png-build "${common[@]}" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
      -DPNG_TOOLS=OFF -DZLIB_ROOT="$PLINKHAVEN_WEB_PREFIX" -DZLIB_LIBRARY="$PLINKHAVEN_WEB_PREFIX/lib/libz.a" \
      -DZLIB_INCLUDE_DIR="$PLINKHAVEN_WEB_PREFIX/include" -DPNG_HARDWARE_OPTIMIZATIONS=OFF >>build.log 2>&1
    cmake --build png-build -j"$(nproc)" >>build.log 2>&1
    cmake --install png-build >>build.log 2>&1
    # FreeType's compressed-font support uses the zlib above, not a copy of its own
    # whose symbols would clash with it.
    emcmake cmake -S freetype -B ft-build "${common[@]}" -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON -DFT_REQUIRE_ZLIB=ON \
      -DZLIB_LIBRARY="$PLINKHAVEN_WEB_PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PLINKHAVEN_WEB_PREFIX/include" >>build.log 2>&1
    cmake --build ft-build -j"$(nproc)" >>build.log 2>&1
    cmake --install ft-build >>build.log 2>&1
  )
  status=$?
  [ "$errexit" = 1 ] && set -e
  if [ "$status" != 0 ]; then
    echo "Building the web libraries failed; the log is in $work/build.log" >&2
    exit 1
  fi
  rm -rf "$work"
  echo "built in $(($(date +%s) - started)) s" >"$PLINKHAVEN_WEB_PREFIX/.complete"
  echo "Web libraries built in $(($(date +%s) - started)) s"
}
