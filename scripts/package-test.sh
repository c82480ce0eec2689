#!/usr/bin/env bash
# Tests the Debian packages as a user gets them: builds them and checks them with lintian (scripts/package.sh),
# installs them with apt on this machine, runs the installed programs (the window
# under Xvfb with a file argument, with a screenshot; zorvan-batch --version; a replacement in a Shift-JIS
# file; the manual pages and the bash completion), and removes them again, also when a step fails.
#   scripts/package-test.sh [FOLDER]   the packages, lintian's report and the screenshot go to FOLDER
#                                      (default build/release/packages)
set -euo pipefail
cd "$(dirname "$0")/.."
here="$PWD"
out="${1:-$here/build/release/packages}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"

# What this test uses beyond scripts/package.sh: Xvfb, xwininfo (x11-utils) and netpbm for the screenshot.
scripts/install-packages.sh xvfb xauth x11-utils netpbm
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"

step() { printf '\n== %s\n' "$*"; }
fail() { echo "package-test: $*" >&2; exit 1; }

step "Building and checking the packages (scripts/package.sh)"
scripts/package.sh "$out"
debs=("$out"/zorvan_*.deb "$out"/zorvan-batch_*.deb)

step "Installing with apt"
cleanup() {
  step "Removing the packages"
  [ -n "${window_pid:-}" ] && kill "$window_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get purge -y -qq zorvan zorvan-batch >/dev/null 2>&1 || true
  rm -rf "${work:-}"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${debs[@]}" >/dev/null
dpkg-query -W zorvan zorvan-batch

work="$(mktemp -d)"
chmod 700 "$work"
export XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"

step "zorvan-batch --version, zorvan --version"
expected_version="$(sed -n 's/^set(ZORVAN_VERSION "\(.*\)")$/\1/p' CMakeLists.txt)"
[ "$(command -v zorvan-batch)" = /usr/bin/zorvan-batch ] || fail "zorvan-batch is not /usr/bin/zorvan-batch"
zorvan-batch --version
[ "$(zorvan-batch --version)" = "zorvan-batch $expected_version" ] || fail "zorvan-batch --version is wrong"
[ "$(zorvan --version)" = "zorvan $expected_version" ] || fail "zorvan --version is wrong"

step "A replacement in a Shift-JIS file"
mkdir -p "$work/notes"
printf 'ソフト表示\r\nC:\\data\\表.txt\r\n' | iconv -t CP932 > "$work/notes/memo.txt"
cp "$work/notes/memo.txt" "$work/original.txt"
(cd "$work" && zorvan-batch replace --ext txt --regex '表(示)?' '[&]' notes)
got="$(iconv -f CP932 "$work/notes/memo.txt")"
want="$(printf 'ソフト[表示]\r\nC:\\data\\[表].txt\r\n')"
[ "$got" = "$want" ] || fail "the replaced file holds: $got"
cmp "$work/notes/memo.txt.bak" "$work/original.txt" || fail "the backup is not the original"
echo "$got" | tr -d '\r'

step "Manual pages and bash completion"
if grep -rqs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/; then
  echo "this system installs no manual pages (dpkg path-exclude): not looked up"
else
  for page in zorvan zorvan-batch; do
    LC_ALL=C.UTF-8 man -w "$page"
    LC_ALL=C.UTF-8 man -L ja -w "$page"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -L ja "$page" 2>&1 | head -n 3
  done
fi
bash -c 'source /usr/share/bash-completion/completions/zorvan-batch
         COMP_WORDS=(zorvan-batch re); COMP_CWORD=1; _zorvan_batch; printf "completes re to: %s\n" "${COMPREPLY[*]}"'
desktop-file-validate /usr/share/applications/org.example.zorvan.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.example.zorvan.metainfo.xml
ls /usr/share/icons/hicolor/*/apps/zorvan.*

step "The window under Xvfb with a file argument"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 800x600x24 -fbdir "$work" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.2; done
(cd "$work" && exec zorvan notes/memo.txt) &
window_pid=$!
mapped=""
for _ in $(seq 100); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"Zorvan"'; then mapped=1; break; fi
  kill -0 "$window_pid" 2>/dev/null || fail "zorvan ended before it showed its window"
  sleep 0.2
done
[ -n "$mapped" ] || fail "zorvan showed no window within 20 seconds"
sleep 2  # let it paint
kill -0 "$window_pid" 2>/dev/null || fail "zorvan ended after showing its window"
xwdtopnm "$work/Xvfb_screen0" 2>/dev/null | pnmtopng > "$out/screenshot.png"
echo "screenshot: $out/screenshot.png"
kill "$window_pid"
wait "$window_pid" 2>/dev/null || true
window_pid=""

trap - EXIT
cleanup
if dpkg -s zorvan >/dev/null 2>&1 || dpkg -s zorvan-batch >/dev/null 2>&1 || [ -e /usr/bin/zorvan ] || [ -e /usr/bin/zorvan-batch ]; then
  fail "the packages were not removed"
fi
echo "package test passed"
