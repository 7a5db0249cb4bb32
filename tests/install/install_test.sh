#!/usr/bin/env bash
# Installs the program as a user or a distribution would, runs the installed
# copy headless from where it landed, and checks that it shows the same menu,
# pictures and all, as the build tree's program. One case a run:
#   install_test.sh moved         BUILD SOURCE  cmake --install to a prefix, then the prefix moved
#   install_test.sh package-build BUILD SOURCE  the program built as a Debian package's (games layout,
#                                               dpkg-buildflags), and its .deb; the next two use it
#   install_test.sh games-layout  BUILD SOURCE  that build installed with Debian's folders for games
#   install_test.sh deb           BUILD SOURCE  its .deb: lintian, hardening, then installed, run and
#                                               removed in a scratch root
#   install_test.sh metadata      BUILD SOURCE  desktop entry, AppStream file, manual page, licences
set -euo pipefail
case_name=$1
build=$(cd "$2" && pwd)
source=$(cd "$3" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/plinkhaven-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# Where the packaged build lives (package-build makes it, later cases use it).
package_build=$build/install-test-package

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Shows the menu for a few frames and saves it: PROGRAM OUT.png
shoot_menu() {
  local program=$1 out=$2 card
  card=$(mktemp -d "$scratch/card-XXXXXX")
  printf '0 point 320 240\n6 shot menu.png\n' >"$scratch/menu.script"
  "$program" --headless --seed 1 --sd "$card" --frames 8 --script "$scratch/menu.script" \
    --screenshot-dir "$card" 2>"$scratch/stderr.txt" || fail "$program ended with status $?: $(cat "$scratch/stderr.txt")"
  # Finding the shipped pictures is silent; a missing folder is reported here.
  [ ! -s "$scratch/stderr.txt" ] || fail "$program said: $(cat "$scratch/stderr.txt")"
  mv "$card/menu.png" "$out"
}

# The installed program shows exactly the build tree's menu: PROGRAM
same_menu_as_build() {
  [ -f "$scratch/expected.png" ] || shoot_menu "$build/plinkhaven" "$scratch/expected.png"
  shoot_menu "$1" "$scratch/shown.png"
  cmp -s "$scratch/expected.png" "$scratch/shown.png" || fail "$1 shows another menu than $build/plinkhaven"
  # A menu without its pictures would be a near-empty PNG: make sure the reference is not one.
  [ "$(stat -c %s "$scratch/expected.png")" -gt 50000 ] || fail "the build tree's menu has no pictures"
}

case $case_name in
moved)
  cmake --install "$build" --prefix "$scratch/first/usr" >/dev/null
  [ -f "$scratch/first/usr/share/plinkhaven/data/target.png" ] || fail "no pictures under share/plinkhaven/data"
  same_menu_as_build "$scratch/first/usr/bin/plinkhaven"
  mv "$scratch/first" "$scratch/second"
  same_menu_as_build "$scratch/second/usr/bin/plinkhaven"
  # With nothing shipped anywhere, one line names where the program looked, and the game still runs.
  mkdir -p "$scratch/bare/bin" "$scratch/bare/card"
  cp "$build/plinkhaven" "$scratch/bare/bin/"
  "$scratch/bare/bin/plinkhaven" --headless --sd "$scratch/bare/card" --frames 3 2>"$scratch/bare.txt" ||
    fail "without pictures the program ended with status $?"
  [ "$(wc -l <"$scratch/bare.txt")" -eq 1 ] || fail "expected one line, got: $(cat "$scratch/bare.txt")"
  grep -q "no shipped pictures in $scratch/bare/share/plinkhaven/data or $scratch/bare/bin/data" \
    "$scratch/bare.txt" || fail "the message does not name where it looked: $(cat "$scratch/bare.txt")"
  ;;

package-build)
  # Built as a distribution builds a package: Release, Debian's folders for
  # games and dpkg-buildflags' hardening. Kept in the build folder, so that later
  # runs only rebuild what changed; the compiler cache serves the rest.
  launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt")
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  ccompiler=$(sed -n 's/^CMAKE_C_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  cmake -S "$source" -B "$package_build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games -DPLINKHAVEN_DEBIAN_BUILDFLAGS=ON \
    -DPLINKHAVEN_TESTS=OFF -DPLINKHAVEN_BENCH=OFF -DPLINKHAVEN_WERROR=ON \
    -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_C_COMPILER="$ccompiler" \
    ${launcher:+-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher -DCMAKE_C_COMPILER_LAUNCHER=$launcher} >"$scratch/log.txt" 2>&1 ||
    fail "configuring the package build: $(tail -n 20 "$scratch/log.txt")"
  cmake --build "$package_build" -j"$(nproc)" >"$scratch/log.txt" 2>&1 || fail "the package build: $(tail -n 40 "$scratch/log.txt")"
  rm -rf "$package_build/deb"
  (cd "$package_build" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$package_build/deb") >"$scratch/log.txt" 2>&1 ||
    fail "cpack: $(tail -n 20 "$scratch/log.txt")"
  ls "$package_build"/deb/plinkhaven_*.deb >/dev/null || fail "cpack made no package"
  # A second package a second later is the same, byte for byte: its dates are
  # the changelog's, not the clock's.
  sleep 1
  rm -rf "$package_build/deb-again"
  (cd "$package_build" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$package_build/deb-again") >"$scratch/log.txt" 2>&1 ||
    fail "cpack again: $(tail -n 20 "$scratch/log.txt")"
  for deb in "$package_build"/deb/plinkhaven_*.deb; do
    cmp -s "$deb" "$package_build/deb-again/${deb##*/}" || fail "the package differs when built again: ${deb##*/}"
  done
  ;;

games-layout)
  DESTDIR="$scratch/root" cmake --install "$package_build" >/dev/null
  root=$scratch/root/usr
  for file in games/plinkhaven share/games/plinkhaven/data/target.png share/applications/io.github.plinkhaven.Plinkhaven.desktop \
    share/metainfo/io.github.plinkhaven.Plinkhaven.metainfo.xml share/icons/hicolor/16x16/apps/plinkhaven.png \
    share/man/man6/plinkhaven.6.gz share/doc/plinkhaven/copyright share/doc/plinkhaven/changelog.Debian.gz \
    share/doc/plinkhaven/README.md.gz; do
    [ -f "$root/$file" ] || fail "the games layout has no $file"
  done
  # The installed copyright file holds every licence's text, line for line.
  copyright=$root/share/doc/plinkhaven/copyright
  for text in LICENSE LICENSES/CC0-1.0.txt; do
    while IFS= read -r line; do
      line=$(echo "$line" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
      [ -z "$line" ] || grep -qF -- "$line" "$copyright" || fail "the installed copyright lacks $text's line: $line"
    done <"$source/$text"
  done
  grep -q 'names not containing either the words "Bitstream"' "$copyright" || fail "the installed copyright lacks the font's licence"
  ! grep -q '^ See ' "$copyright" || fail "the installed copyright points at files it should hold: $(grep '^ See ' "$copyright")"
  same_menu_as_build "$root/games/plinkhaven"
  mv "$scratch/root" "$scratch/moved"
  same_menu_as_build "$scratch/moved/usr/games/plinkhaven"
  ;;

deb)
  deb=$(ls "$package_build"/deb/plinkhaven_*.deb)
  # What a distribution's checker says: no error and no warning (informational
  # tags are shown, not counted).
  status=0
  lintian --pedantic --display-info --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 || status=$?
  [ "$status" = 0 ] || fail "lintian (status $status): $(cat "$scratch/lintian.txt")"
  cat "$scratch/lintian.txt"
  [ "$(dpkg-deb -f "$deb" Package)" = plinkhaven ] || fail "package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$package_build/CMakeCache.txt")-1" ] ||
    fail "version $(dpkg-deb -f "$deb" Version)"
  # The maintainer is the build's one setting, in the package and its changelog alike.
  maintainer=$(sed -n 's/^PLINKHAVEN_MAINTAINER:[A-Z]*=//p' "$package_build/CMakeCache.txt")
  [[ $maintainer == *" <"*"@"*">" ]] || fail "the maintainer setting has no address: $maintainer"
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
  depends=$(dpkg-deb -f "$deb" Depends)
  for library in libsdl2 libpng16 libfreetype6 libstdc++6; do
    [[ $depends == *"$library"* ]] || fail "Depends lacks $library: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "section"
  # A summary and a few lines that a package manager shows as they are.
  description=$(dpkg-deb -f "$deb" Description)
  [ "$(echo "$description" | wc -l)" -ge 3 ] || fail "description: $description"
  ! echo "$description" | grep -qE '^ ?;|.{81}' || fail "description has a stray list separator or a long line: $description"
  # The packaged program as shipped: hardened as Debian's flags make it (bookworm's
  # dpkg-buildflags has no control-flow protection to give; a newer one's is checked
  # by lintian's own hardening tags), and stripped of the compiler's notes.
  mkdir "$scratch/contents"
  dpkg-deb -x "$deb" "$scratch/contents"
  program=$scratch/contents/usr/games/plinkhaven
  hardening-check --nocfprotection "$program" >"$scratch/hardening.txt" 2>&1 ||
    fail "hardening-check: $(cat "$scratch/hardening.txt")"
  ! objdump -h "$program" | grep -q '\.comment' || fail "the program keeps a .comment section"
  zcat "$scratch/contents/usr/share/doc/plinkhaven/changelog.Debian.gz" >"$scratch/changelog"
  head -n1 "$scratch/changelog" | grep -q "^plinkhaven ($(dpkg-deb -f "$deb" Version)) " ||
    fail "the changelog's first entry is not this version: $(head -n1 "$scratch/changelog")"
  grep -q "^ -- $maintainer  " "$scratch/changelog" || fail "the changelog is not signed by $maintainer"
  # Nothing runs at install or removal, so removal takes exactly the files the package brought.
  mkdir "$scratch/control"
  dpkg-deb -e "$deb" "$scratch/control"
  for script in preinst postinst prerm postrm; do
    [ ! -e "$scratch/control/$script" ] || fail "the package has a $script"
  done
  # Installed for real into a scratch root with its own package database, run, removed.
  root=$scratch/root
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  touch "$root/var/lib/dpkg/status"
  # (The scratch database knows none of the libraries the package depends on.)
  dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless -i "$deb" >/dev/null 2>&1 ||
    fail "dpkg could not install $deb"
  exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/io.github.plinkhaven.Plinkhaven.desktop")
  [ -x "$root/usr/games/${exec_line%% *}" ] || fail "the desktop entry starts '$exec_line', which the package lacks"
  icon=$(sed -n 's/^Icon=//p' "$root/usr/share/applications/io.github.plinkhaven.Plinkhaven.desktop")
  for size in 16 32 48 64 128 256; do
    [ -f "$root/usr/share/icons/hicolor/${size}x$size/apps/$icon.png" ] || fail "no $size px icon"
  done
  [ -f "$root/usr/share/doc/plinkhaven/copyright" ] || fail "no copyright file"
  same_menu_as_build "$root/usr/games/plinkhaven"
  dpkg --root="$root" --force-not-root --force-script-chrootless -r plinkhaven >/dev/null
  left=$(cd "$root" && find . -path ./var/lib/dpkg -prune -o ! -type d -print)
  [ -z "$left" ] || fail "removing the package left: $left"
  [ -z "$(cd "$root" && find usr -mindepth 1 2>/dev/null)" ] || fail "removing the package left folders under usr"
  ;;

metadata)
  desktop-file-validate "$source/data/io.github.plinkhaven.Plinkhaven.desktop" || fail "desktop entry"
  # Valid offline and online: whatever it names on the network (screenshots)
  # must exist, so a file with none passes both ways.
  for net in --no-net ""; do
    appstreamcli validate $net "$source/data/io.github.plinkhaven.Plinkhaven.metainfo.xml" >"$scratch/as.txt" 2>&1 ||
      fail "AppStream file (validate $net): $(cat "$scratch/as.txt")"
  done
  # The dock ties the window to its launcher by the window's class, which SDL
  # takes from the program's name (the window test reads it from a real window).
  [ "$(sed -n 's/^StartupWMClass=//p' "$source/data/io.github.plinkhaven.Plinkhaven.desktop")" = plinkhaven ] ||
    fail "the desktop entry's StartupWMClass is not the window's class, plinkhaven"
  # The manual page formats without a warning and names every option of --help.
  LC_ALL=C.UTF-8 groff -man -ww -z "$source/docs/plinkhaven.6" 2>"$scratch/groff.txt"
  [ ! -s "$scratch/groff.txt" ] || fail "manual page: $(cat "$scratch/groff.txt")"
  options=$("$build/plinkhaven" --help | sed -n 's/^  \(-[a-zA-Z], \)\{0,1\}\(--[a-z-]*\).*/\2/p')
  [ "$(echo "$options" | wc -l)" -ge 10 ] || fail "could not read the options from --help"
  for option in $options; do
    grep -q -- "${option//-/\\\\-}" "$source/docs/plinkhaven.6" || fail "the manual page lacks $option"
  done
  # Every picture, sound and the font are under a licence of their own in COPYRIGHT,
  # not the code's catch-all; every licence named there has its text.
  patterns=$(awk '/^Files:/ { sub(/^Files: */, ""); if ($0 != "*") print }' "$source/COPYRIGHT")
  while IFS= read -r file; do
    covered=no
    for pattern in $patterns; do
      # shellcheck disable=SC2053
      [[ $file == $pattern ]] && covered=yes
    done
    [ $covered = yes ] || fail "$file has no licence of its own in COPYRIGHT"
  done < <(cd "$source" && find data homemenu docs -name '*.png' -o -name '*.ttf' -o -name '*.s16' | sort)
  for text in LICENSE LICENSES/CC0-1.0.txt data/font-LICENSE.txt; do
    [ -s "$source/$text" ] || fail "no $text"
  done
  grep -q '^License: MIT' "$source/COPYRIGHT" && grep -q '^License: CC0-1.0' "$source/COPYRIGHT" || fail "licences"
  ;;

*)
  fail "unknown case $case_name"
  ;;
esac
echo "ok: $case_name"
