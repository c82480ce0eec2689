#!/usr/bin/env bash
# Builds the engine's fuzz targets with clang-14 and runs each, starting from the seed corpus in
# fuzz/corpus/<target>/ and using the tokens of fuzz/regex.dict; prints one line of figures per target
# and exits non-zero when any target found a crash, a hang, a leak or ran out of memory. An input slower
# than 10 s is kept as a slow unit and the slowest time is shown, but it is no failure: only the
# time-out makes a hang.
#
#   fuzz/run.sh <seconds-per-target> [target ...]   fuzz each target for that long
#   fuzz/run.sh --runs <count> [target ...]         fuzz each target for that many inputs
#   fuzz/run.sh --replay [target ...]               run every input of the corpora once (no fuzzing)
#   fuzz/run.sh --merge [target ...]                add to fuzz/corpus/<target>/ the learned inputs that
#                                                   add coverage
#
# Environment:
#   ZORVAN_FUZZ_SANITIZE  the build: "address,undefined" (default; memory faults, undefined behaviour,
#                         leaks) or "none", the volume build: coverage only, about ten times as many
#                         inputs per second. A campaign runs the volume build, then --replay with the
#                         sanitized build over what it learned.
#   ZORVAN_FUZZ_BUILD_DIR build folder (default build/fuzz, or build/fuzz-fast for "none").
#   ZORVAN_FUZZ_CORPUS    where learned inputs are kept (default <build>/corpus/<target>); give both
#                         builds the same folder so that --replay runs what the volume build learned.
#   ZORVAN_FUZZ_WORKERS   run that many fuzzing processes at once over the same corpus folder (libFuzzer's
#                         -jobs and -workers; each rereads what the others learned); default 1. The figures
#                         are the sums over the processes. libFuzzer's -fork mode was tried for this and
#                         ran about ten times fewer inputs: each of its short jobs replays the whole
#                         learned corpus before it fuzzes.
#   ZORVAN_FUZZ_TIMEOUT   seconds one input may take before it counts as a hang (default 60: the slowest
#                         patterns, which the engine refuses as too complex, take up to about 20 s under
#                         the sanitizers and under 2 s in a release build).
#   ZORVAN_FUZZ_MAX_LEN   the longest input in bytes (default 4096). A pattern is also searched over its own
#                         bytes, so an input's time grows with the square of its length: at 512 a campaign
#                         runs about four times as many inputs; the longer inputs already kept still replay.
#   ZORVAN_FUZZ_TRACE_CMP "off" builds the engine without libFuzzer's comparison tracing (in its own build
#                         folder, <build>-nocmp): about twice as many inputs per second, for a campaign
#                         over a corpus that was learned with it. Default "on".
#   ZORVAN_FUZZ_JOBS      build jobs (default 2).
# Inputs that fail are written to <build>/artifacts/<target>/ and named in the output.
set -euo pipefail

mode=time
case "${1:-}" in
  --runs) mode=runs; amount="${2:?usage: fuzz/run.sh --runs <count> [target ...]}"; shift 2 ;;
  --replay) mode=replay; amount=0; shift ;;
  --merge) mode=merge; amount=0; shift ;;
  *) amount="${1:?usage: fuzz/run.sh <seconds-per-target>|--runs N|--replay|--merge [target ...]}"; shift ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitize="${ZORVAN_FUZZ_SANITIZE:-address,undefined}"
default_build="$root/build/fuzz"
[ "$sanitize" = none ] && default_build="$root/build/fuzz-fast"
trace_cmp="${ZORVAN_FUZZ_TRACE_CMP:-on}"
[ "$trace_cmp" = off ] && default_build="$default_build-nocmp"
build="${ZORVAN_FUZZ_BUILD_DIR:-$default_build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"  # the processes run in folders of their own
learned_root="${ZORVAN_FUZZ_CORPUS:-$build/corpus}"
mkdir -p "$learned_root"
learned_root="$(cd "$learned_root" && pwd)"
timeout_s="${ZORVAN_FUZZ_TIMEOUT:-60}"
jobs="${ZORVAN_FUZZ_JOBS:-2}"
max_len="${ZORVAN_FUZZ_MAX_LEN:-4096}"
compiler="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$compiler" ]; then
  echo "fuzz/run.sh: clang++-14 is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi

launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVAN_FUZZ_SANITIZE="$sanitize" \
  -DZORVAN_FUZZ_TRACE_CMP="$([ "$trace_cmp" = off ] && echo OFF || echo ON)" >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

if [ "$#" -eq 0 ]; then
  set -- $(cd "$root/fuzz" && ls *_fuzzer.cpp | sed 's/\.cpp$//')
fi

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

status=0
printf '%-20s %11s %7s %7s %8s %6s %7s %5s %5s %5s\n' target executions exec/s seconds slowest cov crashes hangs leaks ooms
for target in "$@"; do
  learned="$learned_root/$target"
  seeds="$root/fuzz/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/logs/$target.log"
  mkdir -p "$learned" "$artifacts" "$(dirname "$log")"
  if [ "$mode" = merge ]; then
    # Only inputs that reach code the kept corpus does not are added.
    "$build/$target" -merge=1 -timeout="$timeout_s" -rss_limit_mb=2560 -max_len=4096 "$seeds" "$learned" \
      >"$log" 2>&1
    echo "$target: $(ls "$seeds" | wc -l) inputs kept ($(grep -m1 -o 'MERGE-OUTER: [0-9]* new files.*' "$log" || true))"
    continue
  fi
  before="$(ls "$artifacts" | sort)"
  start=$(date +%s)
  limit=(-max_total_time="$amount")
  [ "$mode" = runs ] && limit=(-runs="$amount")
  [ "$mode" = replay ] && limit=(-runs=0)
  workers="${ZORVAN_FUZZ_WORKERS:-1}"
  [ "$mode" = replay ] && workers=1
  parallel=()
  # Each process writes its own log (fuzz-N.log in the folder it starts in), which libFuzzer copies into
  # the main log when the process ends.
  jobdir="$build/logs/$target.jobs"
  rm -rf "$jobdir"
  mkdir -p "$jobdir"
  [ "$workers" -gt 1 ] && parallel=(-jobs="$workers" -workers="$workers")
  set +e
  (cd "$jobdir" && "$build/$target" "${limit[@]}" "${parallel[@]}" -timeout="$timeout_s" -rss_limit_mb=2560 \
    -max_len="$max_len" -dict="$root/fuzz/regex.dict" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$learned" "$seeds") >"$log" 2>&1
  rc=$?
  set -e
  elapsed=$(( $(date +%s) - start ))
  new="$(comm -13 <(echo "$before") <(ls "$artifacts" | sort))"
  count() { grep -c "^$1-" <<<"$new" || true; }
  crashes=$(count crash)
  hangs=$(count timeout)
  leaks=$(count leak)
  ooms=$(count oom)
  # With several processes, executions add up and the coverage is the best any of them reached.
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | awk '{ s += $1 } END { if (NR) print s }')
  rate=$(( ${execs:-0} / (elapsed > 0 ? elapsed : 1) ))
  slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log" | sort -n | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | sed 's/cov: //' | sort -n | tail -n 1)
  printf '%-20s %11s %7s %7s %7ss %6s %7s %5s %5s %5s\n' "$target" "${execs:-?}" "${rate:-?}" "$elapsed" \
    "${slowest:-?}" "${cov:-?}" "$crashes" "$hangs" "$leaks" "$ooms"
  for a in $new; do echo "  input: $artifacts/$a"; done
  if [ "$rc" -ne 0 ] || [ $((crashes + hangs + leaks + ooms)) -ne 0 ]; then
    status=1
    echo "  $target failed (exit $rc); log: $log"
    grep -m 5 -E 'ERROR|check failed|SUMMARY' "$log" | sed 's/^/  /' || true
  fi
done
exit "$status"
