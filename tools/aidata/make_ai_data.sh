#!/bin/bash
# Regenerates every shipped AI file under data/ai from the staged install
# folder (STAGE_DIR, $BUILD_DIR/stage by default):
#   1. populations: for each shipped track, ten evolving riders race it
#      headless (`aidata train`, scripts/airace.lua) in rounds of
#      TRAIN_SECONDS of simulated time or TRAIN_WALL_SECONDS of real time,
#      whichever ends first; the plug-in saves the track's population at
#      every evaluation period's end and the last one saved is kept. They
#      start from random weights (START=random), or (START=pilot) from a
#      population the plug-in learns from a training set that four of ten
#      hand-written pilots (ai/Pilot.release.so) record racing the track for
#      RECORD_SECONDS (`aidata record`);
#   2. the motion predictor: riders of the new long.tra population race while
#      four of them record their state records; the game trains its predictor
#      from that training set (`aidata predictor`).
#   3. the genetic algorithm's starting network ai/garace.nn: four of ten
#      hand-written pilots record NETWORK_SECONDS of long.tra (`aidata
#      record`); the plain network plug-in learns its network from that
#      training set (`aidata network`). The set stays in build/aidata.
# Every run works in a scratch copy of the install folder; results and
# progress go to build/aidata/. The settings are checked before any work
# starts. A failed step stops the run with its reason (the other tracks'
# workers stop at their next round) and installs nothing; the results reach
# data/ai only when every step succeeded, all together: each is copied to a
# temporary file beside its destination and compared with the result, and
# only when every copy is complete are they renamed into place. So data/ai
# never holds a half-written or stale file. Stopped (Ctrl-C, or SIGINT,
# SIGTERM, SIGHUP sent to the script alone), the run passes the stop on to
# every aidata it started and waits for them: each stops at its next frame,
# writes no result and removes its scratch copy; nothing is installed, and
# the script then ends with 128 + the signal's number. One run at a time
# works in a build folder: a second one is refused.
#
#   tools/aidata/make_ai_data.sh [populations|predictor|network|all]
#
# Environment: BUILD_DIR (build), STAGE_DIR (the install folder the runs
# copy, $BUILD_DIR/stage), START (random or pilot), RECORD_SECONDS
# (simulated seconds of the pilots' recording), TRAIN_SECONDS (simulated
# seconds per round), TRAIN_WALL_SECONDS (bound on each round's real time,
# 0 for none: the default, so that a run gives the same files on any
# machine), TRAIN_ROUNDS ("track=rounds" words, rounds a positive whole
# number; one round for a track not named; default seven rounds on long and
# short, five on the others), PREDICTOR_SECONDS (simulated seconds
# recorded), NETWORK_SECONDS (simulated seconds the pilots record for
# the starting network), AI_DATA_JOBS (tracks trained at once, 4), TRACKS (the tracks,
# default every shipped one), AIDATA (the aidata program,
# $BUILD_DIR/tools/aidata/aidata), AI_DATA_DIR (the folder the results are
# installed into, data/ai; the predictor's riders ride the populations
# staged from data/ai whatever it is).
set -euo pipefail
# The settings' words are split, never taken for file patterns.
set -f

ME=$(basename "$0")
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
AIDATA=${AIDATA:-$BUILD_DIR/tools/aidata/aidata}
STAGE_DIR=${STAGE_DIR:-$BUILD_DIR/stage}
START=${START:-random}
RECORD_SECONDS=${RECORD_SECONDS:-600}
TRAIN_SECONDS=${TRAIN_SECONDS:-7200}
TRAIN_WALL_SECONDS=${TRAIN_WALL_SECONDS:-0}
TRAIN_ROUNDS=${TRAIN_ROUNDS:-"long=7 short=7 jumps=5 fast=5 hills=5 mixed=5"}
PREDICTOR_SECONDS=${PREDICTOR_SECONDS:-300}
NETWORK_SECONDS=${NETWORK_SECONDS:-300}
AI_DATA_JOBS=${AI_DATA_JOBS:-4}
SHIPPED_TRACKS="long short jumps fast hills mixed"
TRACKS=${TRACKS:-$SHIPPED_TRACKS}
OUT=${AI_DATA_DIR:-$ROOT/data/ai}
WORK="$BUILD_DIR/aidata"
WHAT=${1:-all}

die() {
	echo "$ME: $*" >&2
	exit 1
}

# ---- Stopping ----

# Passes the stop on to the shell's background jobs (the aidata run it waits
# for; in the main shell also the workers that train the tracks), waits
# until they have ended, and ends this shell with `status`.
stop() {
	trap '' TERM INT HUP
	local pid
	for pid in $(jobs -p); do kill -TERM "$pid" 2>/dev/null || true; done
	wait
	[ "$BASHPID" != $$ ] || echo "$ME: stopped; $OUT is as it was" >&2
	exit "$1"
}

# Makes this shell (the script, or a worker's subshell, where traps start
# afresh) stop that way.
stoppable() {
	trap 'stop 130' INT
	trap 'stop 143' TERM
	trap 'stop 129' HUP
}

# Runs aidata on the install folder in the background and waits for it, so
# that a stop reaches it at once (a shell runs its traps only after a
# command in the foreground has ended); its status.
aidata() {
	ALSOFT_DRIVERS=null "$AIDATA" --dir "$STAGE_DIR" "$@" &
	local status=0
	wait $! || status=$?
	return "$status"
}

# ---- The settings, checked before any work starts ----

refuse() {
	echo "$ME: $*; nothing was done" >&2
	exit 2
}

# A positive whole number (at most nine digits, so that the shell's
# arithmetic holds it).
whole() {
	[[ $2 =~ ^[1-9][0-9]{0,8}$ ]] || refuse "$1 must be a positive whole number, not \"$2\""
}

# A number of seconds: positive, or with "zero" also 0.
seconds() {
	if ! [[ $2 =~ ^([0-9]+\.?[0-9]*|\.[0-9]+)$ ]] || ! [[ ${3:-} == zero || $2 =~ [1-9] ]]; then
		refuse "$1 must be a positive number of seconds${3:+ or 0}, not \"$2\""
	fi
}

# The rounds of each track named in TRAIN_ROUNDS.
declare -A ROUNDS=()

check_settings() {
	case "$WHAT" in
	populations | predictor | network | all) ;;
	*)
		echo "usage: $0 [populations|predictor|network|all]" >&2
		exit 2
		;;
	esac
	case "$START" in random | pilot) ;; *) refuse "START must be random or pilot, not \"$START\"" ;; esac
	seconds RECORD_SECONDS "$RECORD_SECONDS"
	seconds TRAIN_SECONDS "$TRAIN_SECONDS"
	seconds TRAIN_WALL_SECONDS "$TRAIN_WALL_SECONDS" zero
	seconds PREDICTOR_SECONDS "$PREDICTOR_SECONDS"
	seconds NETWORK_SECONDS "$NETWORK_SECONDS"
	whole AI_DATA_JOBS "$AI_DATA_JOBS"
	local track word
	declare -A named=()
	for track in $TRACKS; do
		[[ $track =~ ^[A-Za-z0-9_-]+$ ]] || refuse "TRACKS: \"$track\" is no track's short name (such as long)"
		[ -z "${named[$track]:-}" ] || refuse "TRACKS names $track twice"
		named[$track]=1
	done
	[ ${#named[@]} -gt 0 ] || refuse "TRACKS names no track"
	# A word may name any track of TRACKS or a shipped one (the default
	# rounds name them all), so that a misspelt name is refused.
	for word in $TRAIN_ROUNDS; do
		track=${word%%=*}
		[[ $word == *=* && -n $track ]] || refuse "TRAIN_ROUNDS: \"$word\" is no \"track=rounds\" word"
		[[ -n ${named[$track]:-} || " $SHIPPED_TRACKS " == *" $track "* ]] ||
			refuse "TRAIN_ROUNDS: \"$word\" names no track of TRACKS ($TRACKS) nor a shipped one"
		[ -z "${ROUNDS[$track]:-}" ] || refuse "TRAIN_ROUNDS names $track twice"
		whole "TRAIN_ROUNDS: the rounds of $track" "${word#*=}"
		ROUNDS[$track]=${word#*=}
	done
	[ -x "$AIDATA" ] || refuse "no aidata program $AIDATA (build it first: make build)"
}

# ---- Installing the results ----

# The temporary copies not yet renamed into place; removed when the run ends.
TEMPORARY=()
trap 'rm -f -- "${TEMPORARY[@]}"' EXIT

# Installs finished results into $OUT, all together: the arguments are
# "result name" pairs. Each result is copied to a temporary file beside its
# destination and compared with it; only when every copy is complete are
# they renamed into place. A copy that fails (a full disk) stops the run and
# leaves $OUT as it was.
install_results() {
	local -a destinations=()
	local from dest temp i
	while (($# >= 2)); do
		from=$1 dest="$OUT/$2"
		shift 2
		temp="$dest.tmp.$$"
		TEMPORARY+=("$temp")
		destinations+=("$dest")
		mkdir -p -- "$(dirname -- "$dest")" || die "cannot make the folder of $dest; $OUT is as it was"
		if ! cp -- "$from" "$temp" || ! cmp -s -- "$from" "$temp"; then
			die "cannot copy $from to $temp; $OUT is as it was"
		fi
	done
	for i in "${!destinations[@]}"; do
		mv -f -- "${TEMPORARY[i]}" "${destinations[i]}" ||
			die "cannot rename ${TEMPORARY[i]} to ${destinations[i]}; the files before it are installed"
		echo "${destinations[i]}: $(stat -c %s "${destinations[i]}") bytes"
	done
	TEMPORARY=()
}

# ---- The populations ----

# Marks a failed track: the other workers stop at their next round.
FAILED="$WORK/failed.$$"

# One track's population: learnt from the pilots' training set, then evolved
# by `aidata train` in a scratch copy of the install folder; each round after
# the first goes on from the last one's. The result is left in $WORK; a
# failure returns non-zero after saying why.
train_track() {
	local track=$1
	stoppable
	local limit=", at most $TRAIN_WALL_SECONDS s of real time"
	[[ $TRAIN_WALL_SECONDS =~ [1-9] ]] || limit=", no limit on real time"
	local rounds=${ROUNDS[$track]:-1}
	local result="$WORK/Evolution_$track.nn"
	local log="$WORK/train_$track.txt"
	local set="$WORK/pilot_$track.sav"
	# A result of an earlier run is never taken for this one's.
	rm -f -- "$result"
	: >"$log"
	local round
	local -a from=()
	if [ "$START" = pilot ]; then
		echo "recording the pilots on $track: $RECORD_SECONDS simulated seconds"
		aidata record "$track" "$RECORD_SECONDS" "$set" >>"$log" 2>&1 || {
			echo "$ME: recording $track failed:" >&2
			tail -5 "$log" >&2
			return 1
		}
		from=(--trainingset "$set")
	fi
	for ((round = 1; round <= rounds; ++round)); do
		if [ -e "$FAILED" ]; then
			echo "training $track stopped before round $round: another track failed"
			return 1
		fi
		echo "training $track, round $round of $rounds: $TRAIN_SECONDS simulated seconds$limit"
		aidata train "$track" "$TRAIN_SECONDS" "$result" "$TRAIN_WALL_SECONDS" "${from[@]}" >>"$log" 2>&1 || {
			echo "$ME: training $track failed:" >&2
			tail -5 "$log" >&2
			return 1
		}
		from=("$result")
	done
	[ -s "$result" ] || {
		echo "$ME: training $track left no population $result" >&2
		return 1
	}
	tail -2 "$log"
}

# Trains every track, AI_DATA_JOBS at a time, each in a subshell of its own
# (so the shell's options hold in it); once every track succeeded, installs
# the populations. The menus list the valid AI files of ai/ and preselect
# the first: the plain "Evolution.nn" (the long track's population) comes
# first, and a race with it loads the population of whatever track it runs
# on.
populations() {
	mkdir -p -- "$WORK"
	rm -f -- "$FAILED"
	local track running=0 failed=0
	local -a results=()
	# Waits for a worker to end; a failed one marks the run as failed.
	reap() {
		if ! wait -n; then
			failed=1
			: >"$FAILED"
		fi
		running=$((running - 1))
	}
	for track in $TRACKS; do
		((running < AI_DATA_JOBS)) || reap
		((failed == 0)) || break
		(train_track "$track") &
		running=$((running + 1))
		results+=("$WORK/Evolution_$track.nn" "Evolution_$track.nn")
		if [ "$track" = long ]; then results+=("$WORK/Evolution_$track.nn" Evolution.nn); fi
	done
	while ((running > 0)); do reap; done
	rm -f -- "$FAILED"
	((failed == 0)) || die "a track's training failed (see above and $WORK/train_*.txt); $OUT is as it was"
	install_results "${results[@]}"
}

# ---- The motion predictor ----

# The riders that record the predictor's training set ride the populations
# of data/ai, so the install folder is staged again first.
predictor() {
	cmake --build "$BUILD_DIR" --target stage_data >/dev/null || die "cannot stage the install folder"
	local result="$WORK/predictor"
	rm -rf -- "$result"
	mkdir -p -- "$result"
	aidata predictor "$PREDICTOR_SECONDS" "$result" ||
		die "the motion predictor's training failed; $OUT is as it was"
	install_results "$result/predictor.nn" predictor/predictor.nn "$result/predictor.bin" predictor/predictor.bin
}

# ---- The genetic algorithm's starting network ----

network() {
	mkdir -p -- "$WORK"
	local set="$WORK/pilot_network.sav" result="$WORK/garace.nn"
	rm -f -- "$set" "$result"
	echo "recording the pilots on long for the starting network: $NETWORK_SECONDS simulated seconds"
	aidata record long "$NETWORK_SECONDS" "$set" ||
		die "recording the pilots for the starting network failed; $OUT is as it was"
	aidata network "$set" "$result" ||
		die "learning the starting network failed; $OUT is as it was"
	install_results "$result" garace.nn
}

check_settings
stoppable
# One run at a time in the build folder: two would write the same results.
mkdir -p -- "$WORK"
exec 9>"$WORK/lock"
flock -n 9 || die "another run of $ME works in $WORK; nothing was done"
case "$WHAT" in
populations) populations ;;
predictor) predictor ;;
network) network ;;
all)
	populations
	predictor
	network
	;;
esac
