#!/bin/bash
# bike_lap records the keys into a scratch folder of the run's own and
# removes it on every ending: two runs at once in one install folder each
# save their own track's recording, the same as a run alone; a run stopped
# by SIGINT or SIGTERM ends by that signal, writes no output and leaves
# nothing behind; no run leaves a file in the install folder or in TMPDIR.
#
#   bike_lap_test.sh PROGRAM STAGE
#
# STAGE: the build's install folder; the runs ride in a copy of it whose
# files (not its folders) are its own.
set -uo pipefail
PROGRAM=$1
STAGE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bike_lap_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
INSTALL=$WORK/install
mkdir -p "$WORK/run" "$WORK/tmp"
# shellcheck source=installcopy.sh
source "$(dirname "$0")/installcopy.sh"
make_install_copy "$STAGE" "$INSTALL" || exit 1
export TMPDIR=$WORK/tmp ALSOFT_DRIVERS=null ZANDRIFT_MESSAGE_BOXES=0
INSTALLED=$(ls -A "$INSTALL")

fail() {
	echo "FAILED: $*" >&2
	exit 1
}

# Nothing but the given files where the runs started; nothing new in the
# install folder, nothing in TMPDIR.
only_left() {
	local left
	left=$(ls -A "$WORK/run")
	[ "$left" = "$*" ] || fail "left where the runs started: $left (not $*)"
	[ "$(ls -A "$INSTALL")" = "$INSTALLED" ] || fail "left in the install folder: $(ls -A "$INSTALL")"
	[ -z "$(ls -A "$TMPDIR")" ] || fail "left in TMPDIR: $(ls -A "$TMPDIR")"
}

cd "$WORK/run" || fail "no run folder"

# Each track's recording from a run alone, then two runs at once.
for track in short fast; do
	"$PROGRAM" --dir "$INSTALL" "alone_$track.keys" "tracks/$track.tra" >"$WORK/out.txt" 2>&1 ||
		fail "$track alone: exit status $?: $(cat "$WORK/out.txt")"
done
"$PROGRAM" --dir "$INSTALL" short.keys tracks/short.tra >"$WORK/a.txt" 2>&1 &
A=$!
"$PROGRAM" fast.keys --dir "$INSTALL" tracks/fast.tra >"$WORK/b.txt" 2>&1 &
B=$!
wait $A || fail "short: exit status $?: $(cat "$WORK/a.txt")"
wait $B || fail "fast: exit status $?: $(cat "$WORK/b.txt")"
cmp -s short.keys alone_short.keys || fail "the recording of short.tra differs from the one of a run alone"
cmp -s fast.keys alone_fast.keys || fail "the recording of fast.tra differs from the one of a run alone"
cmp -s short.keys fast.keys && fail "both runs saved the same recording"
rm alone_short.keys alone_fast.keys
only_left "fast.keys
short.keys"

# Stopped while it rides, by SIGINT and by SIGTERM (job control on, so the
# run in the background does not start with SIGINT ignored), once its
# scratch folder is there. A run that finished before the signal came is
# started again.
set -m
for signal in INT TERM; do
	status=0
	for _ in 1 2 3 4 5; do
		"$PROGRAM" --dir "$INSTALL" stopped.keys >"$WORK/stop.txt" 2>&1 &
		RUN=$!
		while [ -z "$(ls -A "$TMPDIR")" ] && kill -0 $RUN 2>/dev/null; do
			sleep 0.01
		done
		kill -s "$signal" $RUN 2>/dev/null
		wait $RUN
		status=$?
		[ "$status" = 0 ] || break
		rm -f stopped.keys
	done
	[ "$status" = $((128 + $(kill -l "$signal"))) ] ||
		fail "SIG$signal: exit status $status: $(cat "$WORK/stop.txt")"
	only_left "fast.keys
short.keys"
done
set +m
echo "ok"
