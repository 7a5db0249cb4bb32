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

# The deb-src entries, derived only from the machine's own package sources
# (ETC/sources.list, ETC/sources.list.d/*.list and *.sources; ETC is /etc/apt):
# one deb822 stanza for each enabled "deb" entry of this release (suites named
# CODENAME or CODENAME-something, so another vendor's repository, whose source
# packages we neither need nor know to exist, is left out). Prints nothing when
# there is no such entry.
#   plinkhaven_web_src_stanzas ETC CODENAME
plinkhaven_web_src_stanzas() {
  local etc=$1 codename=$2 files=() f
  [ -f "$etc/sources.list" ] && files+=("$etc/sources.list")
  for f in "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v codename="$codename" '
    function ours(suite) { return suite == codename || index(suite, codename "-") == 1 }
    # One entry: TYPES URI SUITES(space separated) COMPONENTS SIGNED-BY
    function entry(types, uris, suites, components, signed,    t, u, s, nt, nu, ns, i, j, kept) {
      if (" " types " " !~ / deb /) return
      ns = split(suites, s, " ")
      kept = ""
      for (i = 1; i <= ns; i++) if (ours(s[i])) kept = kept (kept == "" ? "" : " ") s[i]
      if (kept == "" || components == "") return
      nu = split(uris, u, " ")
      for (j = 1; j <= nu; j++) {
        stanza = "Types: deb-src\nURIs: " u[j] "\nSuites: " kept "\nComponents: " components
        if (signed != "") stanza = stanza "\nSigned-By: " signed
        if (!(stanza in seen)) { seen[stanza] = 1; order[++count] = stanza }
      }
    }
    function flush() {
      if (enabled != "no") entry(types, uris, suites, components, signed)
      types = uris = suites = components = signed = enabled = ""
    }
    FNR == 1 { flush(); deb822 = FILENAME ~ /\.sources$/ }
    # One-line format: deb [options] URI SUITE COMPONENT...
    !deb822 {
      sub(/#.*/, "")
      if ($1 != "deb") next
      signed = ""; i = 2
      if ($2 ~ /^\[/) {
        options = ""
        for (; i <= NF; i++) { options = options " " $i; if ($i ~ /\]$/) { i++; break } }
        if (match(options, /signed-by=[^] ]+/)) signed = substr(options, RSTART + 10, RLENGTH - 10)
      }
      uri = $i; suite = $(i + 1); components = ""
      for (k = i + 2; k <= NF; k++) components = components (components == "" ? "" : " ") $k
      entry("deb", uri, suite, components, signed)
      signed = ""
      next
    }
    # deb822: stanzas of "Field: value" separated by blank lines.
    /^[ \t]*$/ { flush(); next }
    /^#/ { next }
    /^[ \t]/ { next }
    {
      field = tolower($0); sub(/:.*/, "", field)
      value = $0; sub(/^[^:]*:[ \t]*/, "", value); sub(/[ \t]+$/, "", value)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "components") components = value
      else if (field == "signed-by") signed = value
      else if (field == "enabled") enabled = tolower(value)
    }
    END {
      flush()
      for (i = 1; i <= count; i++) printf "%s%s\n", (i > 1 ? "\n" : ""), order[i]
    }
  ' "${files[@]}"
}

# Whether apt already has an enabled deb-src entry (a commented-out line is none).
plinkhaven_web_has_deb_src() {
  local etc=$1 f
  for f in "$etc/sources.list" "$etc"/sources.list.d/*.list; do
    [ -f "$f" ] && grep -qE '^[[:space:]]*deb-src[[:space:]]' "$f" && return 0
  done
  for f in "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk '/^[ \t]*$/ { if (src && enabled != "no") found = 1; src = 0; enabled = ""; next }
      tolower($0) ~ /^types:.*deb-src/ { src = 1 }
      tolower($0) ~ /^enabled:/ { enabled = tolower($2) }
      END { if (src && enabled != "no") found = 1; exit !found }' "$f" && return 0
  done
  return 1
}

# Adds deb-src entries for the archive this machine already uses.
plinkhaven_web_add_deb_src() {
  local etc=${PLINKHAVEN_APT_ETC:-/etc/apt}
  local list=$etc/sources.list.d/plinkhaven-src.sources
  plinkhaven_web_has_deb_src "$etc" && return 0
  local codename stanzas
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  stanzas=$(plinkhaven_web_src_stanzas "$etc" "$codename")
  if [ -z "$stanzas" ]; then
    echo "apt has no package source for this release ($codename) in $etc/sources.list or" >&2
    echo "$etc/sources.list.d/, so there is nothing to fetch Debian's source packages from." >&2
    echo "Add the archive you install packages from (with a deb-src entry) and run apt-get update." >&2
    exit 1
  fi
  if [ "$(id -u)" != 0 ]; then
    echo "No deb-src entry for apt. As root, add these to $list and run apt-get update:" >&2
    echo "$stanzas" >&2
    exit 1
  fi
  echo "Adding deb-src entries beside the machine's own package sources:"
  echo "$stanzas"
  echo "$stanzas" >"$list"
  apt-get update -qq
}

# The version of a fetched source package, from its .dsc file.
plinkhaven_web_version() {
  local dsc
  dsc=$(ls "$plinkhaven_web_cache/src/$1"_*.dsc 2>/dev/null | sort -V | tail -n1)
  [ -n "$dsc" ] && sed -n 's/^Version: //p' "$dsc" | head -n1
}

# Fetches one source package into the cache, the newest version apt knows of that
# the archive really serves: an archive may list a security update's source in its
# index and still answer 404 for its files, and the version before it is then
# the one to build. Each try downloads into a scratch folder, so a half-fetched
# version never stands beside a whole one; a try that reports success but leaves
# no .dsc counts as failed.
#   plinkhaven_web_fetch_one PACKAGE
plinkhaven_web_fetch_one() {
  local p=$1 versions v scratch
  versions=$(apt-cache showsrc "$p" 2>/dev/null | sed -n 's/^Version: //p' | sort -u -rV)
  if [ -z "$versions" ]; then
    echo "apt knows no source package $p (is there a deb-src entry and has apt-get update run?)" >&2
    return 1
  fi
  for v in $versions; do
    scratch=$(mktemp -d "$plinkhaven_web_cache/fetch.XXXXXX")
    if (cd "$scratch" && apt-get source --download-only -qq "$p=$v" >/dev/null 2>"$scratch.err"); then
      if compgen -G "$scratch/*.dsc" >/dev/null && mv "$scratch"/* "$plinkhaven_web_cache/src/"; then
        rm -rf "$scratch" "$scratch.err"
        return 0
      fi
      echo "apt-get source reported $p $v fetched but left no source package" >&2
    else
      echo "apt-get source could not fetch $p $v: $(grep -m1 '^E:' "$scratch.err" || tail -n1 "$scratch.err")" >&2
    fi
    rm -rf "$scratch" "$scratch.err"
  done
  return 1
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
  for p in $missing; do
    plinkhaven_web_fetch_one "$p" || {
      echo "apt-get source could not fetch any version of $p" >&2
      exit 1
    }
    echo "  $p $(plinkhaven_web_version "$p")"
  done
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
