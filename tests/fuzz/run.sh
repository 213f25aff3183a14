#!/usr/bin/env bash
# Runs the fuzzing harnesses of a fuzzing build:
#   run.sh <build folder> <seconds per harness> [parallel runs] [harness names...]
# Each harness first runs every input kept in regressions/<name>/, then
# fuzzes for the given time (with the words of dict/<name>.dict when there
# is one) from its seeds in corpus/<name>/ and the inputs
# earlier runs found (kept in <build folder>/fuzz-corpus/<name>/). Crashes,
# hangs, sanitizer reports and leaks are kept in
# <build folder>/fuzz-findings/<name>/ and make the exit status non-zero.
# FUZZ_SEED, when set, fixes libFuzzer's random seed, so a short run tries
# the same inputs on every machine (the smoke run of make test does).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
seconds=$2
jobs=${3:-4}
shift $(($# < 3 ? $# : 3))

run_one() {
  local name=$1 bin="$build/tests/fuzz/fuzz_$1"
  local log="$build/fuzz-logs/$name.log" findings="$build/fuzz-findings/$name/"
  local work="$build/fuzz-corpus/$name"
  mkdir -p "$work" "$findings" "$build/fuzz-logs"
  : >"$log"
  local options=(-timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=2048 -artifact_prefix="$findings")
  local regressions=()
  if [[ -d "$here/regressions/$name" ]]; then
    mapfile -t regressions < <(find "$here/regressions/$name" -type f | sort)
  fi
  if ((${#regressions[@]})) && ! "$bin" "${options[@]}" "${regressions[@]}" >>"$log" 2>&1; then
    echo "fuzz $name: a regression input fails again (log: $log)"
    return 1
  fi
  [[ -f "$here/dict/$name.dict" ]] && options+=(-dict="$here/dict/$name.dict")
  [[ ${FUZZ_SEED:-} ]] && options+=(-seed="$FUZZ_SEED")
  local seeds=()
  [[ -d "$here/corpus/$name" ]] && seeds=("$here/corpus/$name")
  if ! "$bin" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 "$work" "${seeds[@]}" \
      >>"$log" 2>&1; then
    echo "fuzz $name: FINDING in $findings (log: $log)"
    grep -m1 -E "ERROR: |runtime error|SUMMARY" "$log"
    return 1
  fi
  echo "fuzz $name: $(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$') runs, clean"
}

if [[ ${ZD_FUZZ_ONE:-} ]]; then
  run_one "$ZD_FUZZ_ONE"
  exit
fi

names=("$@")
if ((${#names[@]} == 0)); then
  for bin in "$build"/tests/fuzz/fuzz_*; do
    [[ -x "$bin" ]] && names+=("${bin##*/fuzz_}")
  done
fi
printf '%s\n' "${names[@]}" |
  ZD_FUZZ_ONE= xargs -P "$jobs" -I{} env ZD_FUZZ_ONE={} "$0" "$build" "$seconds"
