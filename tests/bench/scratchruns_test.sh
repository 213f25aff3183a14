#!/bin/bash
# The benchmarks that stage files in a scratch folder of their own read
# them from the install folder they are given (--dir) and remove that folder
# when they end: after a tiny run of each, TMPDIR holds nothing of theirs.
#
#   scratchruns_test.sh STAGE SHADOWSCENE_BENCH SKINMESH_BENCH DECISIONMAKING_BENCH
set -uo pipefail
STAGE=$1
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bench_scratchruns_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/tmp" "$WORK/run"
cd "$WORK/run" || exit 1
export TMPDIR=$WORK/tmp ALSOFT_DRIVERS=null ZANDRIFT_MESSAGE_BOXES=0
FAILED=0
# program and its tiny run's length
for run in "$2 1" "$3 1" "$4 1000"; do
	read -r program length <<<"$run"
	"$program" --dir "$STAGE" "$length" >"$WORK/out.txt" 2>&1
	status=$?
	left=$(find "$TMPDIR" . -mindepth 1)
	if [ "$status" != 0 ] || [ -n "$left" ]; then
		echo "FAILED: $(basename "$program") $length: exit status $status, left: $left" >&2
		cat "$WORK/out.txt" >&2
		rm -rf "${TMPDIR:?}/"* ./*
		FAILED=1
	fi
done
[ "$FAILED" = 0 ] && echo "ok"
exit "$FAILED"
