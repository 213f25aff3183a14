#!/bin/bash
# A soak too short for an evaluation period to end ("soak 1") passes: the
# check of period ends says it had nothing to check and fails nothing, and
# the soak's scratch copy of the install folder is removed.
#
#   shortsoak_test.sh SOAK STAGE
set -uo pipefail
SOAK=$1
STAGE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bench_shortsoak_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/tmp"
export TMPDIR=$WORK/tmp ALSOFT_DRIVERS=null ZANDRIFT_MESSAGE_BOXES=0

fail() {
	echo "FAILED: $*" >&2
	cat "$WORK/out.txt" >&2
	exit 1
}

"$SOAK" --dir "$STAGE" 1 >"$WORK/out.txt" 2>&1 || fail "exit status $?"
grep -q "^  \[not checked\] period ends" "$WORK/out.txt" || fail "the period ends were not named unchecked"
grep -q "FAILED" "$WORK/out.txt" && fail "a check failed"
[ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
echo "ok"
