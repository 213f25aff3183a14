#!/usr/bin/env bash
# Runs many seeds of the hostile scene scripts (see
# tests/Zandrift/app/hostilescript.h) in the staged program of a build:
#   hostile_scripts.sh <build folder> <number of seeds> [parallel runs]
# The seeds start at HOSTILE_FIRST_SEED (default: a random one, printed, so
# that a run can be repeated). A failed seed keeps its script, output and
# install copy in <build folder>/hostile-findings/ and makes the exit status
# non-zero; the log names each failed seed with its last calls.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
count=$2
jobs=${3:-4}
first=${HOSTILE_FIRST_SEED:-$((RANDOM * 32768 + RANDOM))}
last=$((first + count - 1))
bin="$build/tests/Zandrift/app/hostile_script_tests"
work="$build/hostile-findings"
log="$build/fuzz-logs/hostile_scripts.log"
mkdir -p "$work" "$build/fuzz-logs"
# The sanitizers' settings of the sanitized suite (make sanitize): only the
# third-party libraries' leaks are suppressed.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/../lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

echo "hostile scripts: seeds $first-$last, $jobs side by side"
if (cd "$work" && ZD_HOSTILE_SEEDS="$first-$last" ZD_HOSTILE_JOBS="$jobs" ALSOFT_DRIVERS=null \
    "$bin" --gtest_filter='HostileScriptTest.BadCalls*') >"$log" 2>&1; then
  echo "hostile scripts: $count seeds, clean"
  exit 0
fi
echo "hostile scripts: FINDINGS (kept in $work, log: $log)"
grep -E "^seed [0-9]+:" "$log"
exit 1
