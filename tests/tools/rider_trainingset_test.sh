#!/bin/bash
# rider_trainingset records each run into a file of its own and saves it as
# the output named from where it was started only when every lap is ridden:
# two runs at once in one install folder each save their own track's
# recording alone; a run stopped by SIGINT or SIGTERM leaves nothing behind
# and ends by that signal; nothing of a run is left in the install folder's
# TrainingSet/, where the game's Advanced AI page would list it as one of
# the player's sets. A figure a lap did not measure is not printed as a
# number.
#
#   rider_trainingset_test.sh PROGRAM STAGE
#
# STAGE: the build's install folder; the test rides in a copy of it whose
# TrainingSet/ and LapTimes/ are its own.
set -uo pipefail
PROGRAM=$1
STAGE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/rider_trainingset_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
INSTALL=$WORK/install
mkdir -p "$WORK/run"
# The game and its folders; the files it writes (its log, LapTimes/) are the copy's.
# shellcheck source=../bench/installcopy.sh
source "$(dirname "$0")/../bench/installcopy.sh"
make_install_copy "$STAGE" "$INSTALL" || exit 1
export ALSOFT_DRIVERS=null ZANDRIFT_MESSAGE_BOXES=0

fail() {
	echo "FAILED: $*" >&2
	exit 1
}

# The track names of the recordings a training set holds, one a line.
recordings() {
	grep -a -o 'tracks/[a-z]*\.tra' "$1"
}

# Nothing but the saved sets where the runs started, nothing in TrainingSet/.
only_left() {
	local left
	left=$(ls -A "$WORK/run")
	[ "$left" = "$*" ] || fail "left where the runs started: $left (not $*)"
	[ -z "$(ls -A "$INSTALL/TrainingSet")" ] || fail "left in TrainingSet/: $(ls -A "$INSTALL/TrainingSet")"
}

cd "$WORK/run" || fail "no run folder"

# Two runs at once on two tracks.
"$PROGRAM" --dir "$INSTALL" a.sav tracks/short.tra 2 >"$WORK/a.txt" 2>&1 &
A=$!
"$PROGRAM" --dir "$INSTALL" b.sav tracks/fast.tra 1 >"$WORK/b.txt" 2>&1 &
B=$!
wait $A || fail "a: exit status $?: $(cat "$WORK/a.txt")"
wait $B || fail "b: exit status $?: $(cat "$WORK/b.txt")"
[ "$(recordings a.sav)" = "tracks/short.tra" ] || fail "a.sav holds the recordings of $(recordings a.sav)"
[ "$(recordings b.sav)" = "tracks/fast.tra" ] || fail "b.sav holds the recordings of $(recordings b.sav)"
only_left "a.sav
b.sav"
[ "$(grep -c '^lap ' "$WORK/a.txt")" = 2 ] || fail "a: not two laps: $(cat "$WORK/a.txt")"
! grep -q -- '-1[.0-9]* s\|-1 km/h\|-1\.[0-9]* m' "$WORK/a.txt" "$WORK/b.txt" ||
	fail "a figure not measured printed as -1: $(cat "$WORK/a.txt" "$WORK/b.txt")"

# Stopped while it rides, by SIGINT and by SIGTERM (job control on, so the
# run in the background does not start with SIGINT ignored): the status
# says which signal ended it, and the set saved before stays as it was.
set -m
for signal in INT TERM; do
	cp a.sav before.sav
	"$PROGRAM" --dir "$INSTALL" a.sav tracks/long.tra 6 >"$WORK/stop.txt" 2>&1 &
	RUN=$!
	# Until the recording has begun: a file of the run's own beside a.sav
	# (or anywhere in TrainingSet/).
	for _ in $(seq 600); do
		[ -n "$(ls -A "$INSTALL/TrainingSet")" ] || ls -A | grep -q -v -x -e a.sav -e b.sav -e before.sav && break
		kill -0 $RUN 2>/dev/null || fail "SIG$signal: the run ended before it recorded: $(cat "$WORK/stop.txt")"
		sleep 0.1
	done
	kill -s "$signal" $RUN
	wait $RUN
	status=$?
	[ "$status" = $((128 + $(kill -l "$signal"))) ] ||
		fail "SIG$signal: exit status $status: $(cat "$WORK/stop.txt")"
	cmp -s a.sav before.sav || fail "SIG$signal: a.sav was changed"
	rm before.sav
	only_left "a.sav
b.sav"
done
set +m
echo "ok"
