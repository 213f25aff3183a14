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
# Every run works in a scratch copy of the install folder; results and
# progress go to build/aidata/. A result is copied into data/ai only once it
# is complete, through a temporary file and a rename, so data/ai never holds
# a half-written file.
#
#   tools/aidata/make_ai_data.sh [populations|predictor|all]
#
# Environment: BUILD_DIR (build), STAGE_DIR (the install folder the runs
# copy, $BUILD_DIR/stage), START (random or pilot), RECORD_SECONDS
# (simulated seconds of the pilots' recording), TRAIN_SECONDS (simulated
# seconds per round), TRAIN_WALL_SECONDS (bound on each round's real time,
# 0 for none: the default, so that a run gives the same files on any
# machine), TRAIN_ROUNDS ("track=rounds" words; one round for a track not
# named; default seven rounds on long and short, five on the others),
# PREDICTOR_SECONDS (simulated seconds recorded), AI_DATA_JOBS (tracks
# trained at once, 4), TRACKS (the tracks, default every shipped one).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$ROOT/$BUILD_DIR" ;; esac
AIDATA="$BUILD_DIR/tools/aidata/aidata"
STAGE_DIR=${STAGE_DIR:-$BUILD_DIR/stage}
START=${START:-random}
RECORD_SECONDS=${RECORD_SECONDS:-600}
TRAIN_SECONDS=${TRAIN_SECONDS:-7200}
TRAIN_WALL_SECONDS=${TRAIN_WALL_SECONDS:-0}
TRAIN_ROUNDS=${TRAIN_ROUNDS:-"long=7 short=7 jumps=5 fast=5 hills=5 mixed=5"}
PREDICTOR_SECONDS=${PREDICTOR_SECONDS:-300}
AI_DATA_JOBS=${AI_DATA_JOBS:-4}
TRACKS=${TRACKS:-"long short jumps fast hills mixed"}
OUT="$ROOT/data/ai"
WHAT=${1:-all}

# Copies a finished file into data/ai under its name, atomically.
install_result() {
	local from=$1 name=$2
	local dest="$OUT/$name"
	mkdir -p "$(dirname "$dest")"
	cp "$from" "$dest.tmp.$$"
	mv -f "$dest.tmp.$$" "$dest"
	echo "data/ai/$name: $(stat -c %s "$dest") bytes"
}

# The rounds of a track: TRAIN_ROUNDS lists "track=rounds" words; 1 for the
# others.
rounds_of() {
	local word
	for word in $TRAIN_ROUNDS; do
		[ "${word%%=*}" = "$1" ] && { echo "${word#*=}"; return; }
	done
	echo 1
}

# One track's population: learnt from the pilots' training set, then evolved
# by `aidata train` in a scratch copy of the install folder; each round after
# the first goes on from the last one's.
train_track() {
	local track=$1
	local rounds
	rounds=$(rounds_of "$track")
	local result="$BUILD_DIR/aidata/Evolution_$track.nn"
	local log="$BUILD_DIR/aidata/train_$track.txt"
	local set="$BUILD_DIR/aidata/pilot_$track.sav"
	mkdir -p "$(dirname "$result")"
	: >"$log"
	local round from=""
	if [ "$START" = pilot ]; then
		echo "recording the pilots on $track: $RECORD_SECONDS simulated seconds"
		ALSOFT_DRIVERS=null "$AIDATA" --dir "$STAGE_DIR" record "$track" "$RECORD_SECONDS" "$set" >>"$log" 2>&1 || {
			echo "recording $track failed:" >&2
			tail -5 "$log" >&2
			return 1
		}
		from="--trainingset $set"
	fi
	for ((round = 1; round <= rounds; ++round)); do
		echo "training $track, round $round of $rounds: $TRAIN_SECONDS simulated seconds, at most ${TRAIN_WALL_SECONDS} s of real time"
		ALSOFT_DRIVERS=null "$AIDATA" --dir "$STAGE_DIR" train "$track" "$TRAIN_SECONDS" "$result" "$TRAIN_WALL_SECONDS" $from \
			>>"$log" 2>&1 || {
			echo "training $track failed:" >&2
			tail -5 "$log" >&2
			return 1
		}
		from=$result
	done
	tail -2 "$log"
	install_result "$result" "Evolution_$track.nn"
	# The menus list the valid AI files of ai/ and preselect the first: the
	# plain "Evolution.nn" (the long track's population) comes first, and a
	# race with it loads the population of whatever track it runs on.
	if [ "$track" = long ]; then install_result "$result" Evolution.nn; fi
}

populations() {
	export -f rounds_of train_track install_result
	export AIDATA BUILD_DIR STAGE_DIR START RECORD_SECONDS TRAIN_SECONDS TRAIN_WALL_SECONDS TRAIN_ROUNDS OUT
	printf '%s\n' $TRACKS | xargs -P "$AI_DATA_JOBS" -I{} bash -c 'train_track "$@"' _ {}
}

# The riders that record the predictor's training set ride the populations
# of data/ai, so the install folder is staged again first.
predictor() {
	cmake --build "$BUILD_DIR" --target stage_data >/dev/null
	local result="$BUILD_DIR/aidata/predictor"
	mkdir -p "$result"
	ALSOFT_DRIVERS=null "$AIDATA" --dir "$STAGE_DIR" predictor "$PREDICTOR_SECONDS" "$result"
	install_result "$result/predictor.nn" predictor/predictor.nn
	install_result "$result/predictor.bin" predictor/predictor.bin
}

case "$WHAT" in
populations) populations ;;
predictor) predictor ;;
all) populations && predictor ;;
*)
	echo "usage: $0 [populations|predictor|all]" >&2
	exit 2
	;;
esac
