#!/usr/bin/env bash
# Builds the engine's fuzz targets with clang-14 and runs each for the given time, starting from the
# seed corpus in fuzz/corpus/<target>/ and using the tokens of fuzz/regex.dict; prints one line of
# figures per target and exits non-zero when any target found a crash, a hang, a leak or ran out of
# memory. An input slower than 10 s is kept as a slow unit and the slowest time is shown, but it is no
# failure: only the time-out makes a hang.
#
#   fuzz/run.sh <seconds-per-target> [target ...]
#
# Environment: ZORVAN_FUZZ_BUILD_DIR (default build/fuzz), ZORVAN_FUZZ_TIMEOUT (seconds one input may
# take before it counts as a hang, default 60: the slowest patterns, which the engine refuses as too
# complex, take up to about 20 s under the sanitizers and under 2 s in a release build),
# ZORVAN_FUZZ_JOBS (build jobs, default 2).
# Inputs that libFuzzer learns are kept in <build>/corpus/<target>/ and reused by the next run; inputs
# that fail are written to <build>/artifacts/<target>/ and named in the output.
set -euo pipefail

seconds="${1:?usage: fuzz/run.sh <seconds-per-target> [target ...]}"
shift
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORVAN_FUZZ_BUILD_DIR:-$root/build/fuzz}"
timeout_s="${ZORVAN_FUZZ_TIMEOUT:-60}"
jobs="${ZORVAN_FUZZ_JOBS:-2}"
compiler="$(command -v clang++-14 || command -v clang++ || true)"
if [ -z "$compiler" ]; then
  echo "fuzz/run.sh: clang++-14 is missing (scripts/setup.sh installs it)" >&2
  exit 2
fi

cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" >/dev/null

if [ "$#" -eq 0 ]; then
  set -- $(cd "$root/fuzz" && ls *_fuzzer.cpp | sed 's/\.cpp$//')
fi

export ASAN_OPTIONS="detect_leaks=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

status=0
printf '%-20s %11s %7s %7s %8s %7s %5s %5s %5s\n' target executions exec/s seconds slowest crashes hangs leaks ooms
for target in "$@"; do
  corpus="$build/corpus/$target"
  artifacts="$build/artifacts/$target"
  log="$build/logs/$target.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  before="$(ls "$artifacts" | sort)"
  start=$(date +%s)
  set +e
  "$build/$target" -max_total_time="$seconds" -timeout="$timeout_s" -rss_limit_mb=2560 -max_len=4096 \
    -dict="$root/fuzz/regex.dict" -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" "$root/fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  set -e
  elapsed=$(( $(date +%s) - start ))
  new="$(comm -13 <(echo "$before") <(ls "$artifacts" | sort))"
  count() { grep -c "^$1-" <<<"$new" || true; }
  crashes=$(count crash)
  hangs=$(count timeout)
  leaks=$(count leak)
  ooms=$(count oom)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  slowest=$(sed -n 's/^stat::slowest_unit_time_sec: *//p' "$log" | tail -n 1)
  printf '%-20s %11s %7s %7s %7ss %7s %5s %5s %5s\n' "$target" "${execs:-?}" "${rate:-?}" "$elapsed" \
    "${slowest:-?}" "$crashes" "$hangs" "$leaks" "$ooms"
  for a in $new; do echo "  input: $artifacts/$a"; done
  if [ "$rc" -ne 0 ] || [ $((crashes + hangs + leaks + ooms)) -ne 0 ]; then
    status=1
    echo "  $target failed (exit $rc); log: $log"
    grep -m 5 -E 'ERROR|check failed|SUMMARY' "$log" | sed 's/^/  /' || true
  fi
done
exit "$status"
