#!/bin/bash
# aidata stops when told and says what happened.
#  - An acceptance run stopped by SIGTERM or SIGINT sent to it alone passes
#    the stop on to its workers: they end before it does, each removes its
#    scratch copy, no row is printed and the run ends by the signal. Another
#    run at the same time goes on until it is stopped in turn.
#  - Killed outright (SIGKILL), a run's workers end by themselves and remove
#    their copies.
#  - record prints the samples it wrote; network learns from them, writes
#    its FILE and ends with 0; stopped while it learns, it says so, ends by
#    the signal and writes nothing.
#
#   aidata_stop_test.sh AIDATA STAGE_DIR
set -uo pipefail
AIDATA=$1
STAGE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/aidata_stop_test.XXXXXX")
# The scratch copies of every run go here, so that the test sees them all.
export TMPDIR="$WORK/tmp"
mkdir "$TMPDIR"
STARTED=()
# A run a failed check left behind is ended (its workers follow it).
trap 'for pid in "${STARTED[@]}"; do kill -KILL "$pid" 2>/dev/null; done; wait; rm -rf "$WORK"' EXIT
failures=0

fail() {
	echo "FAILED: $*" >&2
	failures=$((failures + 1))
}

# start NAME WORDS...: aidata on the staged folder in the background, its
# output in $WORK/NAME.out and .err; its process id in $started.
start() {
	local name=$1
	shift
	# A job a script starts in the background ignores SIGINT unless told not to.
	env --default-signal=INT "$AIDATA" --dir "$STAGE" "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
	started=$!
	STARTED+=("$started")
}

# Whether process `pid` runs (a zombie no longer does).
running() {
	local state
	state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}

# The scratch copies of process `pid`.
copies() {
	find "$TMPDIR" -mindepth 1 -maxdepth 1 -name "*.$1"
}

# await_workers PID COUNT: waits (at most two minutes) until run PID has
# COUNT workers, each with its scratch copy; prints their ids. False when
# that never happens.
await_workers() {
	local tries workers worker ready
	for ((tries = 0; tries < 1200; ++tries)); do
		workers=$(ps -o pid= --ppid "$1" | tr -d ' ')
		ready=0
		for worker in $workers; do [ -z "$(copies "$worker")" ] || ready=$((ready + 1)); done
		if [ "$ready" -eq "$2" ]; then
			echo "$workers"
			return 0
		fi
		sleep 0.1
	done
	return 1
}

# await_end PIDS...: waits (at most a minute) until none of them runs.
await_end() {
	local tries pid alive
	for ((tries = 0; tries < 600; ++tries)); do
		alive=0
		for pid in "$@"; do if running "$pid"; then alive=1; fi; done
		[ "$alive" -eq 1 ] || return 0
		sleep 0.1
	done
}

# check_stopped NAME PID STATUS WORKERS...: run NAME (process PID), waited
# for, ended with STATUS; none of its workers runs or left its copy, and it
# printed no row of a track.
check_stopped() {
	local name=$1 pid=$2 expected=$3 status=0 worker
	shift 3
	wait "$pid" 2>/dev/null || status=$?
	[ "$status" -eq "$expected" ] || fail "$name ended with $status, not $expected: $(cat "$WORK/$name.err")"
	for worker in "$@"; do
		if running "$worker"; then fail "$name: worker $worker outlived it"; fi
		[ -z "$(copies "$worker")" ] || fail "$name: worker $worker left $(copies "$worker")"
	done
	if grep -Eqs '^(long|short) |goal' "$WORK/$name.out"; then fail "$name printed a result: $(cat "$WORK/$name.out")"; fi
}

# Two acceptance runs at once; the first is stopped with SIGTERM, the
# second goes on, then is stopped with SIGINT.
start first accept 120 long short
first=$started
start second accept 120 long
second=$started
if first_workers=$(await_workers "$first" 2) && second_workers=$(await_workers "$second" 1); then
	kill -TERM "$first"
	# shellcheck disable=SC2086
	check_stopped first "$first" 143 $first_workers
	grep -qF "aidata: interrupted" "$WORK/first.err" || fail "the first run does not say it stopped"
	if ! running "$second" || ! running "$second_workers"; then fail "the second run did not go on"; fi
	[ -n "$(copies "$second_workers")" ] || fail "the second run lost its scratch copy"
	kill -INT "$second"
	check_stopped second "$second" 130 "$second_workers"
else
	fail "the acceptance runs never started their workers: $(cat "$WORK/first.err" "$WORK/second.err")"
fi

# A run killed outright: its workers end by themselves.
start killed accept 120 long short
killed=$started
if killed_workers=$(await_workers "$killed" 2); then
	kill -KILL "$killed"
	# shellcheck disable=SC2086
	await_end $killed_workers
	# shellcheck disable=SC2086
	check_stopped killed "$killed" 137 $killed_workers
else
	fail "the killed run never started its workers: $(cat "$WORK/killed.err")"
fi

# record prints the samples of the set it wrote: four recordings of
# long.tra, each a header chunk of 64 bytes and 104 bytes per sample.
set="$WORK/set.sav"
if "$AIDATA" --dir "$STAGE" record long 20 "$set" >"$WORK/record.out" 2>&1; then
	samples=$(sed -n 's/^tracks\/long.tra: \([0-9]*\) samples of the pilot written to .*/\1/p' "$WORK/record.out")
	if [ -z "$samples" ] || [ $((4 * 64 + 104 * samples)) -ne "$(stat -c %s "$set")" ]; then
		fail "record: \"$(cat "$WORK/record.out")\" for a set of $(stat -c %s "$set") bytes"
	fi
else
	fail "record failed: $(cat "$WORK/record.out")"
fi

# network learns from it and writes its FILE.
if "$AIDATA" --dir "$STAGE" network "$set" "$WORK/network.nn" >"$WORK/network.out" 2>&1; then
	[ -s "$WORK/network.nn" ] || fail "network wrote no network"
	grep -qF "network of ${samples:-?} samples written to $WORK/network.nn" "$WORK/network.out" ||
		fail "network: $(cat "$WORK/network.out")"
else
	fail "network failed: $(cat "$WORK/network.out")"
fi

# Stopped while it learns (the stop sent as soon as it says it begins,
# through a pipe), network says so and writes nothing.
mkfifo "$WORK/learning"
env --default-signal=INT "$AIDATA" --dir "$STAGE" network "$set" "$WORK/stopped.nn" >"$WORK/learning" \
	2>"$WORK/stopped.err" &
stopped=$!
STARTED+=("$stopped")
while read -r line; do
	if [[ $line == learning* ]]; then kill -TERM "$stopped"; fi
	echo "$line" >>"$WORK/stopped.out"
done <"$WORK/learning"
check_stopped stopped "$stopped" 143
grep -qF "aidata: interrupted" "$WORK/stopped.err" || fail "a stopped network: $(cat "$WORK/stopped.err")"
[ ! -e "$WORK/stopped.nn" ] || fail "a stopped network wrote its file"

[ -z "$(ls -A "$TMPDIR")" ] || fail "scratch copies left: $(ls -A "$TMPDIR")"
[ "$failures" -eq 0 ] || exit 1
echo "ok"
