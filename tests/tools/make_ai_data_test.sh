#!/bin/bash
# make_ai_data.sh populations with a stand-in for aidata
# (fixtures/fake_aidata.sh) and scratch build and data folders: bad settings
# are refused before any work, a failed step or a stop of the script stops
# the run and leaves the data folder exactly as it was, a second run in the
# same build folder is refused, and a good run installs every population.
#
#   make_ai_data_test.sh MAKE_AI_DATA_SH FAKE_AIDATA
set -euo pipefail
SCRIPT=$1
FAKE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/make_ai_data_test.XXXXXX")
# A stand-in left waiting by a failed check is stopped at the end.
trap 'if [ -s "$CALLS.waiting" ]; then kill "$(cat "$CALLS.waiting")" 2>/dev/null; fi; rm -rf "$WORK"' EXIT
AI="$WORK/ai"
CALLS="$WORK/calls"
failures=0

fail() {
	echo "FAILED: $*" >&2
	echo "--- its output:" >&2
	cat "$WORK/out" >&2
	failures=$((failures + 1))
}

# The data folder as shipped, and results of an earlier run left in the
# build folder: neither may be installed by a run that fails.
reset() {
	rm -rf "$AI" "$WORK/build" "$CALLS" "$CALLS.waiting"
	mkdir -p "$AI/predictor" "$WORK/build/aidata" "$WORK/stage"
	for name in Evolution.nn Evolution_long.nn Evolution_short.nn Evolution_jumps.nn Evolution.lua \
		predictor/predictor.nn; do
		echo "shipped $name" >"$AI/$name"
	done
	for track in long short jumps; do echo "stale $track" >"$WORK/build/aidata/Evolution_$track.nn"; done
}

# Every name, size and content in the data folder.
snapshot() {
	(cd "$AI" && find . -printf '%p %s\n' | sort && find . -type f -exec sha1sum {} + | sort)
}

# make_ai_data.sh populations on the scratch folders, with the settings
# given as NAME=value arguments; its status.
run() {
	env BUILD_DIR="$WORK/build" STAGE_DIR="$WORK/stage" AIDATA="$FAKE" AI_DATA_DIR="$AI" \
		FAKE_AIDATA_CALLS="$CALLS" TRACKS="long short jumps" TRAIN_ROUNDS="long=2" AI_DATA_JOBS=2 \
		"$@" bash "$SCRIPT" populations >"$WORK/out" 2>&1
}

# A run that must fail with `reason` in its output and leave the data
# folder as it was; `case` names it.
expect_refusal() {
	local case=$1 reason=$2
	shift 2
	local status=0
	run "$@" || status=$?
	[ "$status" -ne 0 ] || fail "$case: the run succeeded"
	grep -qF -- "$reason" "$WORK/out" || fail "$case: no \"$reason\" in the output"
	[ "$(snapshot)" = "$shipped" ] || fail "$case: the data folder changed"
}

reset
shipped=$(snapshot)

# Settings that would train nothing, or something else than asked, are
# refused before any work: the trainer is never started.
while read -r setting reason; do
	reset
	expect_refusal "$setting" "$reason" "$setting"
	[ ! -e "$CALLS" ] || fail "$setting: the trainer was started"
done <<'EOF'
TRAIN_ROUNDS=long=0 the rounds of long must be a positive whole number
TRAIN_ROUNDS=long=O the rounds of long must be a positive whole number
TRAIN_ROUNDS=long=-1 the rounds of long must be a positive whole number
TRAIN_ROUNDS=long=1.5 the rounds of long must be a positive whole number
TRAIN_ROUNDS=long= the rounds of long must be a positive whole number
TRAIN_ROUNDS=long=09 the rounds of long must be a positive whole number
TRAIN_ROUNDS=long=99999999999999999999 the rounds of long must be a positive whole number
TRAIN_ROUNDS=long is no "track=rounds" word
TRAIN_ROUNDS==3 is no "track=rounds" word
TRAIN_ROUNDS=lnog=3 names no track
TRACKS=long/x is no track's short name
AI_DATA_JOBS=0 AI_DATA_JOBS must be a positive whole number
TRAIN_SECONDS=0 TRAIN_SECONDS must be a positive number of seconds
TRAIN_SECONDS=7200s TRAIN_SECONDS must be a positive number of seconds
TRAIN_WALL_SECONDS=-1 TRAIN_WALL_SECONDS must be a positive number of seconds or 0
START=pilots START must be random or pilot
EOF
reset
expect_refusal "a track named twice" "TRAIN_ROUNDS names long twice" "TRAIN_ROUNDS=long=3 long=4"

# A failed step stops the run: a track whose training fails, or that
# reports success but leaves no population (the stale one of an earlier run
# must not be taken for it). With one track at a time, no track starts
# after the failure.
while read -r fake reason; do
	reset
	expect_refusal "$fake" "$reason" "$fake" AI_DATA_JOBS=1
	if grep -q " train jumps " "$CALLS"; then fail "$fake: a track was trained after the failure"; fi
done <<'EOF'
FAKE_AIDATA_FAIL=short training short failed
FAKE_AIDATA_SILENT=short training short left no population
EOF

# A copy into the data folder that fails part-way (the file size limit
# stands in for a full disk) leaves it as it was, without temporary files.
reset
(
	ulimit -S -f 20
	expect_refusal "a copy that fails part-way" "cannot copy"
	[ "$failures" -eq 0 ] || exit 1
) || failures=$((failures + 1))

# Whether process `pid` runs (a zombie no longer does).
running() {
	local state
	state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [ "$state" != Z ]
}

# Waits (at most a minute) until the stand-in waits on short; false if it
# never does.
await_stand_in() {
	local tries
	for ((tries = 0; tries < 600; ++tries)); do
		[ -s "$CALLS.waiting" ] && return 0
		sleep 0.1
	done
	return 1
}

# A run stopped with `kill` (the script alone) passes the stop on: the
# stand-in training short ends before the script does, and nothing is
# installed. While it runs, a second run in the same build folder is
# refused before any work.
reset
env BUILD_DIR="$WORK/build" STAGE_DIR="$WORK/stage" AIDATA="$FAKE" AI_DATA_DIR="$AI" FAKE_AIDATA_CALLS="$CALLS" \
	TRACKS="long short jumps" AI_DATA_JOBS=2 FAKE_AIDATA_WAIT=short bash "$SCRIPT" populations >"$WORK/first" 2>&1 &
script=$!
if await_stand_in; then
	stand_in=$(cat "$CALLS.waiting")
	second=0
	run FAKE_AIDATA_CALLS="$WORK/second" || second=$?
	[ "$second" -eq 1 ] || fail "a second run at once ended with $second"
	grep -qF "another run of make_ai_data.sh works in $WORK/build/aidata; nothing was done" "$WORK/out" ||
		fail "a second run at once: no reason given"
	[ ! -e "$WORK/second" ] || fail "a second run at once started a trainer"
	kill -TERM "$script"
	status=0
	wait "$script" || status=$?
	[ "$status" -eq 143 ] || fail "a stopped run ended with $status, not 143"
	if running "$stand_in"; then
		fail "a stopped run left its trainer running"
		kill "$stand_in"
	fi
	grep -qF "stopped; $AI is as it was" "$WORK/first" || fail "a stopped run does not say so: $(cat "$WORK/first")"
	[ "$(snapshot)" = "$shipped" ] || fail "a stopped run changed the data folder"
	[ ! -e "$WORK/build/aidata/Evolution_short.nn" ] || fail "a stopped run left a population of short"
else
	fail "the stand-in never trained short"
	kill -TERM "$script"
	wait "$script" || true
fi

# A good run installs every track's population, long's also as the plain
# Evolution.nn, and leaves the other files alone. Without a bound on a
# round's real time, its progress line says so.
reset
run || fail "a good run failed"
grep -qF "training long, round 1 of 2: 7200 simulated seconds, no limit on real time" "$WORK/out" ||
	fail "a good run: no line for the first round of long"
if grep -qF "at most 0 s" "$WORK/out"; then fail "a good run reports a bound of 0 s of real time"; fi
for expected in "Evolution_long.nn:long round 2" "Evolution.nn:long round 2" "Evolution_short.nn:short round 1" \
	"Evolution_jumps.nn:jumps round 1" "Evolution.lua:shipped Evolution.lua" \
	"predictor/predictor.nn:shipped predictor/predictor.nn"; do
	name=${expected%%:*}
	[ "$(head -1 "$AI/$name")" = "${expected#*:}" ] || fail "a good run: $name holds \"$(head -1 "$AI/$name")\""
done
cmp -s "$AI/Evolution_long.nn" "$WORK/build/aidata/Evolution_long.nn" || fail "a good run: the copy differs"
[ -z "$(find "$AI" -name '*.tmp.*')" ] || fail "a good run left temporary files"
[ "$(grep -c ' train ' "$CALLS")" -eq 4 ] || fail "a good run: $(grep -c ' train ' "$CALLS") rounds, not 4"
reset
run TRAIN_WALL_SECONDS=30 || fail "a run with a bound on real time failed"
grep -qF "training long, round 1 of 2: 7200 simulated seconds, at most 30 s of real time" "$WORK/out" ||
	fail "a run with a bound on real time does not name it"

[ "$failures" -eq 0 ] || exit 1
echo "ok"
