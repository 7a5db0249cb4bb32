#!/usr/bin/env bash
# The web libraries' deb-src entries come only from the machine's own package
# sources: each case lays out an apt folder and names the stanzas expected from
# it (or none). The archive names here are placeholders under .test, which no
# real archive uses.
set -euo pipefail
source=$(cd "$1" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/plinkhaven-sources-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
# shellcheck source=../../scripts/web-deps.sh
. "$source/scripts/web-deps.sh"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

key=/usr/share/keyrings/archive.gpg
# name | file in sources.list.d (or sources.list) | its content | expected stanzas
declare -a names files contents expected has_src
add() { names+=("$1"); files+=("$2"); contents+=("$3"); expected+=("$4"); has_src+=("$5"); }

add "deb822, another vendor's suite left out" sources.list.d/vendor.sources "Types: deb
URIs: http://archive.test/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: $key

Types: deb
URIs: https://vendor.test/node
Suites: nodistro
Components: main" "Types: deb-src
URIs: http://archive.test/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: $key" no

add "one-line format with options and comments" sources.list "# deb-src http://archive.test/debian bookworm main
deb [arch=amd64 signed-by=$key] http://archive.test/debian bookworm main # the archive
deb http://security.test/debian-security bookworm-security main
deb https://vendor.test/apt cloud-sdk-bookworm main" "Types: deb-src
URIs: http://archive.test/debian
Suites: bookworm
Components: main
Signed-By: $key

Types: deb-src
URIs: http://security.test/debian-security
Suites: bookworm-security
Components: main" no

add "a disabled stanza and another release give nothing" sources.list.d/off.sources "Types: deb
URIs: http://archive.test/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://archive.test/debian
Suites: trixie
Components: main" "" no

add "two addresses in one stanza" sources.list.d/two.sources "Types: deb
URIs: http://one.test/debian http://two.test/debian
Suites: bookworm
Components: main" "Types: deb-src
URIs: http://one.test/debian
Suites: bookworm
Components: main

Types: deb-src
URIs: http://two.test/debian
Suites: bookworm
Components: main" no

add "an enabled deb-src stanza is kept as it is" sources.list.d/src.sources "Types: deb deb-src
URIs: http://archive.test/debian
Suites: bookworm
Components: main" "Types: deb-src
URIs: http://archive.test/debian
Suites: bookworm
Components: main" yes

add "an active deb-src line" sources.list "deb-src http://archive.test/debian bookworm main" "" yes
add "a disabled file is not read" sources.list.d/old.list.disabled "deb http://archive.test/debian bookworm main" "" no
add "no sources at all" "" "" "" no

for i in "${!names[@]}"; do
  etc=$scratch/case$i
  mkdir -p "$etc/sources.list.d"
  if [ -n "${files[i]}" ]; then
    printf '%s\n' "${contents[i]}" >"$etc/${files[i]}"
  fi
  got=$(plinkhaven_web_src_stanzas "$etc" bookworm)
  [ "$got" = "${expected[i]}" ] || fail "${names[i]}: expected
${expected[i]:-(nothing)}
got
${got:-(nothing)}"
  if plinkhaven_web_has_deb_src "$etc"; then has=yes; else has=no; fi
  [ "$has" = "${has_src[i]}" ] || fail "${names[i]}: has a deb-src entry: expected ${has_src[i]}, got $has"
done

# With no source of its own, adding the entries stops with a clear message and writes nothing.
mkdir -p "$scratch/empty/sources.list.d"
status=0
(PLINKHAVEN_APT_ETC=$scratch/empty plinkhaven_web_add_deb_src) >"$scratch/out.txt" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "no sources: adding deb-src entries succeeded"
grep -q "apt has no package source" "$scratch/out.txt" || fail "no sources: the message was: $(cat "$scratch/out.txt")"
[ -z "$(ls -A "$scratch/empty/sources.list.d")" ] || fail "no sources: something was written"

# Fetching: an archive whose index lists a version it cannot serve (a security
# update's source answering 404). A stand-in apt on PATH serves the versions in
# SERVED; "half" writes the .dsc and then fails, as a download cut off midway does;
# "empty" reports success and writes nothing.
fake=$scratch/fake-apt
mkdir -p "$fake"
cat >"$fake/apt-cache" <<'APT'
#!/usr/bin/env bash
[ "$1" = showsrc ] || exit 1
for v in $LISTED; do printf 'Package: %s\nVersion: %s\n\n' "$2" "$v"; done
APT
cat >"$fake/apt-get" <<'APT'
#!/usr/bin/env bash
wanted=${*: -1}
p=${wanted%%=*} v=${wanted#*=}
case " $SERVED " in *" $v "*) ;; *)
  [ "$v" = "$HALF" ] && printf 'Version: %s\n' "$v" >"${p}_${v#*:}.dsc"
  echo "E: Failed to fetch ${p}_${v#*:}.dsc  404  Not Found" >&2
  exit 100 ;;
esac
[ "$v" = "$EMPTY" ] && exit 0
printf 'Version: %s\n' "$v" >"${p}_${v#*:}.dsc"
echo source >"${p}_${v%%-*}.orig.tar.xz"
APT
chmod +x "$fake/apt-cache" "$fake/apt-get"
# case | versions the index lists | versions served | half-fetched | the version expected (none: fails)
# [| the version apt reports fetched without writing a file]
fetch_case() {
  local name=$1 listed=$2 served=$3 half=$4 want=$5 empty=${6:-} status=0 got
  local cache=$scratch/fetch-$((++fetches))
  mkdir -p "$cache/src"
  (export PATH=$fake:$PATH LISTED=$listed SERVED=$served HALF=$half EMPTY=$empty
    plinkhaven_web_cache=$cache plinkhaven_web_fetch_one zlib) >"$cache.out" 2>&1 || status=$?
  got=$(plinkhaven_web_cache=$cache plinkhaven_web_version zlib) || true
  if [ -z "$want" ]; then
    [ "$status" -ne 0 ] || fail "$name: fetching succeeded"
    [ -z "$(ls -A "$cache/src")" ] || fail "$name: left $(ls "$cache/src")"
  else
    [ "$status" -eq 0 ] || fail "$name: fetching failed: $(cat "$cache.out")"
    [ "$got" = "$want" ] || fail "$name: fetched '$got', expected '$want'"
    [ "$(ls "$cache/src"/*.dsc | wc -l)" -eq 1 ] || fail "$name: more than one version kept: $(ls "$cache/src")"
  fi
  [ -z "$(ls -d "$cache"/fetch.* 2>/dev/null)" ] || fail "$name: a scratch folder was left"
}
fetches=0
fetch_case "the newest is served" "1:1.2.13-1 1:1.2.13-1+deb12u1" "1:1.2.13-1 1:1.2.13-1+deb12u1" "" "1:1.2.13-1+deb12u1"
fetch_case "the newest answers 404" "1:1.2.13-1+deb12u1 1:1.2.13-1" "1:1.2.13-1" "" "1:1.2.13-1"
fetch_case "a half-fetched newest leaves nothing" "1:1.2.13-1+deb12u2 1:1.2.13-1" "1:1.2.13-1" \
  "1:1.2.13-1+deb12u2" "1:1.2.13-1"
fetch_case "no version is served" "1:1.2.13-1+deb12u1 1:1.2.13-1" "" "1:1.2.13-1" ""
fetch_case "apt knows none" "" "" "" ""
fetch_case "a newest fetched as nothing is passed over" "1:1.2.13-1+deb12u1 1:1.2.13-1" \
  "1:1.2.13-1+deb12u1 1:1.2.13-1" "" "1:1.2.13-1" "1:1.2.13-1+deb12u1"
fetch_case "the only version fetched as nothing fails" "1:1.2.13-1" "1:1.2.13-1" "" "" "1:1.2.13-1"
grep -q "left no source package" "$scratch/fetch-7.out" || fail "the empty fetch was not reported: $(cat "$scratch/fetch-7.out")"
grep -q "404" "$scratch/fetch-2.out" || fail "the 404 was not reported: $(cat "$scratch/fetch-2.out")"

if [ "$failures" -eq 0 ]; then
  echo "ok: ${#names[@]} source layouts, $fetches fetches"
fi
exit $((failures > 0))
