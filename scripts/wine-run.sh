#!/usr/bin/env bash
# Runs a Windows program under Wine the way the tests need it: scripts/wine-run.sh PROGRAM.exe [ARG]...
#
# Wine takes its ANSI code page and the console's from the Unix locale, so a glibc ja_JP.UTF-8 locale is
# generated into a private folder (no system locale is changed) and the program runs in a private Wine
# prefix. Both live in ZORVAN_WINE_HOME (default: build/wine in the repository) and are made on the first
# run; concurrent first runs wait for each other. The program's exit status is passed on.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
home="${ZORVAN_WINE_HOME:-$here/build/wine}"
mkdir -p "$home"

export LOCPATH="$home/locale"
export WINEPREFIX="$home/prefix"
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts and no menu entries for the prefix.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY

wine_program="$(command -v wine64 || command -v wine || true)"
if [ -z "$wine_program" ] && [ -x /usr/lib/wine/wine64 ]; then wine_program=/usr/lib/wine/wine64; fi
if [ -z "$wine_program" ]; then
  echo "wine-run.sh: Wine is not installed (scripts/setup-windows.sh installs it)" >&2
  exit 127
fi

if [ ! -e "$home/ready" ]; then
  exec 9>"$home/lock"
  flock 9
  if [ ! -e "$home/ready" ]; then
    if [ ! -e "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ]; then
      mkdir -p "$LOCPATH"
      # localedef warns about things that do not matter here and may exit 1 although the locale is usable.
      localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8" >/dev/null 2>&1 || true
      [ -e "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ] || { echo "wine-run.sh: localedef failed" >&2; exit 1; }
    fi
    LC_ALL=ja_JP.UTF-8 "$wine_program" wineboot --init >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
    touch "$home/ready"
  fi
  exec 9>&-
fi

# One server for many runs: starting Wine's own services costs seconds, and services started by a test would
# inherit its output and keep the test runner waiting for them. So a new server (kept for a minute after its
# last program ends) gets its services from a start whose output goes nowhere. Runs that begin together
# (ninja lists two test programs at once) wait for that start: one that went ahead would start the services
# itself, with its own output. The lock's descriptor is closed for Wine, whose services outlive the run.
exec 8>"$home/server.lock"
flock 8
if wineserver -p 60 </dev/null >/dev/null 2>&1 8>&-; then
  LC_ALL=ja_JP.UTF-8 "$wine_program" cmd /c exit </dev/null >/dev/null 2>&1 8>&- || true
fi
exec 8>&-

LC_ALL=ja_JP.UTF-8 exec "$wine_program" "$@"
