#!/usr/bin/env bash
# Zorvan side by side with the tools users pick instead, on generated Shift-JIS corpora, in one run.
#
#   bench/compare.sh            # everything (about 10 to 20 minutes on 2 cores)
#   bench/compare.sh --quick    # the 16 MB corpus only, one run per measurement
#
# It installs the peers it lacks from Debian (ripgrep, hyperfine, libre2-dev; as root only), builds a
# release zorvan-batch and reference_replace into build/compare, generates every corpus with the shared
# generator into a fresh temporary folder (removed at the end), and prints:
#   - replace: MB/s of zorvan-batch replace --regex and of GNU sed -E -i, perl -pi and an RE2 longest-match
#     job on 16 MB and 128 MB CR LF texts, the ratios against sed (target 2x) and RE2 (target 5x), the
#     128 MB / 16 MB throughput (target at least 0.8), peak memory against the file size (target at most
#     3x), and whether Zorvan's output is byte-identical to the straightforward search's (reference_replace);
#   - find --count against grep -c (target at least 1x) and ripgrep -c with Shift-JIS decoding (2x);
#   - plain mode against regex mode on the literals (target at least 1x);
#   - 10,000 files of 4 KB in a folder tree against find | xargs sed -i (target 3x);
#   - linearity: a.*z on 10 MB without line ends and without z against a literal search (at most 3x), and
#     the pathological (a|b)*a(a|b)... with K = 16 and K = 20 (time, memory, checked output), with perl.
# Times are the best of ZORVAN_COMPARE_RUNS runs (default 3), each on a fresh copy of the file; the copy
# and a sync after it are not timed. Tools compared in one row take turns run by run. ZORVAN_CORPUS_SCRIPT names the generator, ZORVAN_COMPARE_BUILD the build folder.
set -euo pipefail

REPO=$(cd "$(dirname "$0")/.." && pwd)
GEN=${ZORVAN_CORPUS_SCRIPT:-$REPO/bench/gen_corpus.py}
BUILD=${ZORVAN_COMPARE_BUILD:-$REPO/build/compare}
RUNS=${ZORVAN_COMPARE_RUNS:-3}
QUICK=0
[[ "${1:-}" == "--quick" ]] && QUICK=1 && RUNS=1
export LC_ALL=C

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zorvan-compare-XXXXXX")
trap 'rm -rf "$WORK"' EXIT

say() { printf '%s\n' "$*" >&2; }

# --- peers -------------------------------------------------------------------------------------------
need=()
command -v rg >/dev/null || need+=(ripgrep)
command -v hyperfine >/dev/null || need+=(hyperfine)
[[ -f /usr/include/re2/re2.h ]] || need+=(libre2-dev)
if ((${#need[@]})) && [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null; then
  say "installing ${need[*]} ..."
  (apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}") >/dev/null 2>&1 ||
    say "could not install ${need[*]}; their columns stay empty"
fi

# --- builds ------------------------------------------------------------------------------------------
say "building zorvan-batch and reference_replace (Release) in $BUILD ..."
cmake -S "$REPO" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_GUI=OFF -DBUILD_BENCH=ON >/dev/null
cmake --build "$BUILD" --target zorvan-batch reference_replace -j2 >/dev/null
Z="$BUILD/cli/zorvan-batch"
REF="$BUILD/bench/reference_replace"
RE2JOB=""
if [[ -f /usr/include/re2/re2.h ]] &&
  g++ -O2 -std=c++17 -o "$WORK/re2_job" "$REPO/bench/re2_job.cc" -lre2 2>/dev/null; then
  RE2JOB="$WORK/re2_job"
fi
RG=$(command -v rg || true)

# --- corpora -----------------------------------------------------------------------------------------
say "generating corpora in $WORK ..."
python3 "$GEN" --size 16M --eol crlf --out "$WORK/c16.txt" >/dev/null
((QUICK)) || python3 "$GEN" --size 128M --eol crlf --out "$WORK/c128.txt" >/dev/null
python3 "$GEN" --kind ab --size 16M --eol crlf --out "$WORK/ab16.txt" >/dev/null
((QUICK)) || python3 "$GEN" --files 10000 --file-size 4K --eol crlf --out "$WORK/tree0" >/dev/null
# 10 MB of letters a to y: no z and no line end.
python3 -c "
import random, sys
r = random.Random(932)
sys.stdout.buffer.write(bytes(r.choice(b'abcdefghijklmnopqrstuvwxy') for _ in range(10 * 1024 * 1024)))
" >"$WORK/az10.txt"

# --- helpers -----------------------------------------------------------------------------------------
now() { date +%s.%N; }
# best PREPARE COMMAND...: runs PREPARE and a sync (both untimed) and COMMAND RUNS times; prints the best
# wall time (s). The sync puts the copy PREPARE made on the disk first: else a tool that flushes (zorvan
# does, at the end of a replacement) would pay for writing the copy, and one that does not would not.
# The output goes to a file: GNU grep stops at the first match when its output is /dev/null, so grep -c
# would not count at all.
best() {
  local prep=$1 b="" t0 t1
  shift
  for ((r = 0; r < RUNS; r++)); do
    eval "$prep"
    sync
    t0=$(now)
    "$@" >"$WORK/best.out" 2>&1 || true
    t1=$(now)
    b=$(awk -v a="$t0" -v z="$t1" -v c="$b" 'BEGIN { d = z - a; if (c == "" || d < c) c = d; printf "%.4f", c }')
  done
  echo "$b"
}
# best_each PREPARE NAME...: like best, for several commands measured against each other, each named by an
# array that holds it; sets BEST[NAME] to each one's best wall time (s). The commands take turns within each
# round rather than running all their tries one after the other, so that a stretch in which the machine is
# slower (other guests of the host, the disk's write-back) falls on all of them alike.
declare -A BEST=()
best_each() {
  local prep=$1 name t0 t1 r
  shift
  for name in "$@"; do BEST[$name]=""; done
  for ((r = 0; r < RUNS; r++)); do
    for name in "$@"; do
      local -n command=$name
      eval "$prep"
      sync
      t0=$(now)
      "${command[@]}" >"$WORK/best.out" 2>&1 || true
      t1=$(now)
      unset -n command
      BEST[$name]=$(awk -v a="$t0" -v z="$t1" -v c="${BEST[$name]}" \
        'BEGIN { d = z - a; if (c == "" || d < c) c = d; printf "%.4f", c }')
    done
  done
}
# peak PREPARE COMMAND...: the peak resident memory of one run, in KB.
peak() {
  local prep=$1
  shift
  eval "$prep"
  sync
  /usr/bin/time -o "$WORK/time.out" -f %M "$@" >/dev/null 2>&1 || true
  tail -1 "$WORK/time.out"
}
mbs() { awk -v s="$1" -v t="$2" 'BEGIN { if (t == "" || t <= 0) print "-"; else printf "%.0f", s / 1048576 / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }
size_of() { stat -c %s "$1"; }

# Patterns: name, code page 932 bytes (for sed, perl, grep, RE2), UTF-8 (for zorvan-batch and ripgrep).
JA_SJIS=$(printf '\x92\x75\x8A\xB7')
JA_UTF8='置換'
NAMES=("literal ASCII" "literal Japanese" "[0-9]+" "5-word alternation" 'C:.*\.txt')
SJIS=("error" "$JA_SJIS" "[0-9]+" "error|server|backup|data|system" 'C:.*\.txt')
UTF8=("error" "$JA_UTF8" "[0-9]+" "error|server|backup|data|system" 'C:.*\.txt')
PERL_SJIS=("error" "$JA_SJIS" "[0-9]+" "error|server|backup|data|system" 'C:.*\.txt')

# --- replace -----------------------------------------------------------------------------------------
replace_table() {
  local corpus=$1 label=$2 size
  size=$(size_of "$corpus")
  printf '\n## replace, %s (%s bytes, CR LF), MB/s (best of %s)\n\n' "$label" "$size" "$RUNS"
  printf '| pattern | zorvan | sed -E -i | perl -pi | RE2 job | vs sed (>=2) | vs RE2 (>=5) | peak/size (<=3) | output = reference |\n'
  printf '|---|---|---|---|---|---|---|---|---|\n'
  local i
  for i in "${!NAMES[@]}"; do
    local w="$WORK/w.txt" prep="cp '$corpus' '$WORK/w.txt'"
    local tz ts tp tr pk same
    local -a run_z=("$Z" replace --regex --no-backup "${UTF8[$i]}" '[&]' "$w")
    local -a run_sed=(sed -E -i "s/${SJIS[$i]}/[&]/g" "$w")
    local -a run_perl=(perl -pi -e "s/${PERL_SJIS[$i]}/[\$&]/g" "$w")
    local -a run_re2=("$RE2JOB" "${SJIS[$i]}" '[\0]' "$w")
    if [[ -n "$RE2JOB" ]]; then
      best_each "$prep" run_z run_sed run_perl run_re2
      tr=${BEST[run_re2]}
    else
      best_each "$prep" run_z run_sed run_perl
      tr="-"
    fi
    tz=${BEST[run_z]}
    ts=${BEST[run_sed]}
    tp=${BEST[run_perl]}
    pk=$(peak "$prep" "$Z" replace --regex --no-backup "${UTF8[$i]}" '[&]' "$w")
    eval "$prep"
    "$Z" replace --regex --no-backup "${UTF8[$i]}" '[&]' "$w" >/dev/null
    "$REF" reference "${SJIS[$i]}" '[&]' "$corpus" "$WORK/ref.txt" 2>/dev/null
    if cmp -s "$w" "$WORK/ref.txt"; then same=yes; else same=NO; fi
    local mz ms mp mr
    mz=$(mbs "$size" "$tz")
    ms=$(mbs "$size" "$ts")
    mp=$(mbs "$size" "$tp")
    mr=$(mbs "$size" "$tr")
    printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "${NAMES[$i]}" "$mz" "$ms" "$mp" "$mr" \
      "$(ratio "$mz" "$ms")" "$(ratio "$mz" "$mr")" "$(awk -v k="$pk" -v s="$size" 'BEGIN { printf "%.2f", k * 1024 / s }')" "$same"
    echo "$mz" >"$WORK/z_${label// /_}_$i"
  done
}

replace_table "$WORK/c16.txt" "16 MB"
if ((!QUICK)); then
  replace_table "$WORK/c128.txt" "128 MB"
  printf '\n## linear in the size: 128 MB throughput / 16 MB throughput (>= 0.8)\n\n| pattern | ratio |\n|---|---|\n'
  for i in "${!NAMES[@]}"; do
    printf '| %s | %s |\n' "${NAMES[$i]}" "$(ratio "$(cat "$WORK/z_128_MB_$i")" "$(cat "$WORK/z_16_MB_$i")")"
  done
fi

# --- find --count ------------------------------------------------------------------------------------
size=$(size_of "$WORK/c16.txt")
printf '\n## search only, 16 MB, MB/s: zorvan-batch find --regex --count, grep -c, ripgrep -c -E sjis\n\n'
printf '| pattern | zorvan | grep -c | rg -c sjis | vs grep (>=1) | vs rg (>=2) |\n|---|---|---|---|---|---|\n'
for i in "${!NAMES[@]}"; do
  find_z=("$Z" find --regex --count "${UTF8[$i]}" "$WORK/c16.txt")
  find_grep=(grep -c -E "${SJIS[$i]}" "$WORK/c16.txt")
  find_rg=("$RG" -c -E sjis "${UTF8[$i]}" "$WORK/c16.txt")
  if [[ -n "$RG" ]]; then
    best_each ":" find_z find_grep find_rg
    trg=${BEST[find_rg]}
  else
    best_each ":" find_z find_grep
    trg="-"
  fi
  tz=${BEST[find_z]}
  tg=${BEST[find_grep]}
  mz=$(mbs "$size" "$tz")
  mg=$(mbs "$size" "$tg")
  mrg=$(mbs "$size" "$trg")
  printf '| %s | %s | %s | %s | %s | %s |\n' "${NAMES[$i]}" "$mz" "$mg" "$mrg" "$(ratio "$mz" "$mg")" "$(ratio "$mz" "$mrg")"
done

# --- plain against regex -----------------------------------------------------------------------------
printf '\n## plain mode against regex mode on the literals, 16 MB, MB/s (plain >= regex)\n\n'
printf '| pattern | plain | regex | plain / regex | plain output = regex output |\n|---|---|---|---|---|\n'
for i in 0 1; do
  prep="cp '$WORK/c16.txt' '$WORK/w.txt'"
  tpl=$(best "$prep" "$Z" replace --no-backup "${UTF8[$i]}" '[x]' "$WORK/w.txt")
  trx=$(best "$prep" "$Z" replace --regex --no-backup "${UTF8[$i]}" '[x]' "$WORK/w.txt")
  eval "$prep"
  "$Z" replace --no-backup "${UTF8[$i]}" '[x]' "$WORK/w.txt" >/dev/null
  cp "$WORK/w.txt" "$WORK/plain.txt"
  eval "$prep"
  "$Z" replace --regex --no-backup "${UTF8[$i]}" '[x]' "$WORK/w.txt" >/dev/null
  if cmp -s "$WORK/w.txt" "$WORK/plain.txt"; then same=yes; else same=NO; fi
  mp=$(mbs "$size" "$tpl")
  mr=$(mbs "$size" "$trx")
  printf '| %s | %s | %s | %s | %s |\n' "${NAMES[$i]}" "$mp" "$mr" "$(ratio "$mp" "$mr")" "$same"
done

# --- many small files --------------------------------------------------------------------------------
if ((!QUICK)); then
  printf '\n## 10,000 files of 4 KB in a folder tree, pattern error, seconds\n\n'
  prep="rm -rf '$WORK/tree'; cp -r '$WORK/tree0' '$WORK/tree'; sync"
  tree_z=("$Z" replace --regex --no-backup error '[&]' "$WORK/tree")
  tree_sed=(bash -c "find '$WORK/tree' -type f -print0 | xargs -0 sed -i -E 's/error/[&]/g'")
  best_each "$prep" tree_z tree_sed
  tz=${BEST[tree_z]}
  ts=${BEST[tree_sed]}
  printf '| zorvan | find \\| xargs sed -i | zorvan faster by (>=3) |\n|---|---|---|\n| %s | %s | %s |\n' \
    "$tz" "$ts" "$(ratio "$ts" "$tz")"
  rm -rf "$WORK/tree" "$WORK/tree0"
fi

# --- linearity ---------------------------------------------------------------------------------------
printf '\n## linear on every input\n\n'
tl=$(best ":" "$Z" find --regex --count 'z' "$WORK/az10.txt")
ta=$(best ":" "$Z" find --regex --count 'a.*z' "$WORK/az10.txt")
printf '| 10 MB, no line end, no z | literal z | a.*z | a.*z / literal (<=3) |\n|---|---|---|---|\n'
printf '| find --regex --count, seconds | %s | %s | %s |\n' "$tl" "$ta" "$(ratio "$ta" "$tl")"

size=$(size_of "$WORK/ab16.txt")
printf '\n| (a|b)*a + K x (a|b) on 16 MB of a/b runs | zorvan s | zorvan peak MB | output = reference | perl -pi s |\n|---|---|---|---|---|\n'
for k in 16 20; do
  pat="(a|b)*a"
  for ((g = 0; g < k; g++)); do pat+="(a|b)"; done
  prep="cp '$WORK/ab16.txt' '$WORK/w.txt'"
  tz=$(best "$prep" "$Z" replace --regex --no-backup "$pat" '[&]' "$WORK/w.txt")
  pk=$(peak "$prep" "$Z" replace --regex --no-backup "$pat" '[&]' "$WORK/w.txt")
  eval "$prep"
  "$Z" replace --regex --no-backup "$pat" '[&]' "$WORK/w.txt" >/dev/null
  "$REF" reference "$pat" '[&]' "$WORK/ab16.txt" "$WORK/ref.txt" 2>/dev/null
  if cmp -s "$WORK/w.txt" "$WORK/ref.txt"; then same=yes; else same=NO; fi
  tp=$(RUNS=1 best "$prep" timeout 120 perl -pi -e "s/$pat/[\$&]/g" "$WORK/w.txt")
  printf '| K = %s | %s | %s | %s | %s |\n' "$k" "$tz" "$((pk / 1024))" "$same" "$tp"
done
printf '\n(peers: %s; GNU sed is left out of the pathological rows: it needs more than a minute there)\n' \
  "$(sed --version | head -1), $(perl -e 'print "perl $^V"'), $([[ -n "$RE2JOB" ]] && echo "RE2 $(dpkg-query -W -f '${Version}' libre2-dev 2>/dev/null)" || echo "no RE2"), $([[ -n "$RG" ]] && "$RG" --version | sed -n 1p || echo "no ripgrep")"
