#!/bin/sh
# Peak memory of `zorvan-batch find` on one file, with no matches and with millions of them: the matches
# are written as they are found, so the two figures must stay close whatever the number of matches.
#
#   bench/find_memory.sh [PROGRAM] [SIZE_MB]     (defaults: build/release/cli/zorvan-batch, 30)
set -eu
program=${1:-build/release/cli/zorvan-batch}
size_mb=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# LF lines of 63 characters: "." matches every one of them, and --offsets --raw maps each offset back.
python3 -c "
import sys
line = b'abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz\n'
sys.stdout.buffer.write(line * ($size_mb * 1024 * 1024 // len(line)))" > "$work/text.txt"
# Lines in UTF-8 with Japanese words, searched through code page 932 (--encoding auto). Each ends in 。,
# whose last byte has a lead byte's value: only the cuts of UTF-8 text keep the pieces small.
python3 -c "
import sys
line = 'ソフト表示 abcdefghijklmnopqrstuvwxyz0123456789 ｿﾌﾄ。\n'.encode()
sys.stdout.buffer.write(line * ($size_mb * 1024 * 1024 // len(line)))" > "$work/utf8.txt"
# Short lines, as in the case where the old line table of --raw --count grew large (now --count).
python3 -c "
import sys
sys.stdout.buffer.write(b'ab\n' * ($size_mb * 1024 * 1024 // 3))" > "$work/short.txt"

measure() {
  /usr/bin/time -f '%M' -o "$work/rss" "$program" find "$@" > /dev/null
  printf '%8s KiB  find %s\n' "$(cat "$work/rss")" "$*"
}
echo "${size_mb} MB, peak resident memory:"
measure --regex zzz "$work/text.txt"
measure --regex . "$work/text.txt"
measure --regex --offsets . "$work/text.txt"
measure --regex --offsets --raw . "$work/text.txt"
measure a "$work/text.txt"
measure --encoding auto 表 "$work/utf8.txt"
measure --encoding auto --offsets --raw 表 "$work/utf8.txt"
measure --encoding auto --regex --offsets . "$work/utf8.txt"
measure --regex --count . "$work/short.txt"
measure --regex --offsets --raw . "$work/short.txt"
