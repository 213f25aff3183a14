#!/bin/bash
# Every bench program refuses what it cannot use before any work, with a line
# naming it, and ends with the same status for the same outcome: 2 for a
# command line that is wrong (a number or a Lua chunk that does not parse, a
# word too many or missing, --dir without its folder or given twice; --dir
# is taken wherever it stands, and the command line is read before the
# install folder is looked at), 1 for an install folder or an input that is
# missing or damaged and for an output that cannot be written. Nothing is
# written: not where the program was started, not in the install folder,
# not in TMPDIR.
#
#   failures_test.sh STAGE PROGRAM...
#
# STAGE: the build's install folder; the programs run on a copy of it whose
# files (not its folders) are its own.
set -uo pipefail
STAGE=$1
shift
declare -A PROGRAM
for program in "$@"; do
	PROGRAM[$(basename "$program")]=$program
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bench_failures_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
INSTALL=$WORK/install
mkdir -p "$WORK/run" "$WORK/tmp"
# shellcheck source=installcopy.sh
source "$(dirname "$0")/installcopy.sh"
make_install_copy "$STAGE" "$INSTALL" || exit 1
# Install folders by their look alone: the game and its scripts/, without
# ai/ or skinning/; and one whose parameter script is damaged.
BARE=$WORK/bare
DAMAGED=$WORK/damaged
mkdir -p "$BARE/scripts" "$DAMAGED/scripts" "$DAMAGED/ai"
touch "$BARE/zandrift" "$DAMAGED/zandrift"
echo 'function SetParameters() x = = 1 end' >"$DAMAGED/ai/Evolution.lua"
export TMPDIR=$WORK/tmp ALSOFT_DRIVERS=null ZANDRIFT_MESSAGE_BOXES=0
INSTALLED=$(ls -A "$INSTALL")
FAILED=0

# check PROGRAM STATUS MESSAGE WORDS...: the program ends with STATUS, its
# standard error holds MESSAGE, and it wrote nothing.
check() {
	local name=$1 expected=$2 message=$3
	shift 3
	(cd "$WORK/run" && "${PROGRAM[$name]}" "$@" >"$WORK/out.txt" 2>"$WORK/err.txt" </dev/null)
	local status=$? why=""
	if [ "$status" != "$expected" ]; then
		why="exit status $status, not $expected"
	elif ! grep -qF -- "$message" "$WORK/err.txt"; then
		why="no \"$message\" on the standard error"
	elif [ -n "$(find "$WORK/run" "$TMPDIR" "$INSTALL/TrainingSet" "$INSTALL/LapTimes" -mindepth 1)" ] ||
		[ "$(ls -A "$INSTALL")" != "$INSTALLED" ]; then
		why="wrote files: $(cd "$WORK" && find run tmp install -mindepth 1 ! -type l | tr '\n' ' ')"
	fi
	[ -z "$why" ] && return
	echo "FAILED: $name $*: $why" >&2
	cat "$WORK/out.txt" "$WORK/err.txt" >&2
	rm -rf "${WORK:?}/run/"* "${TMPDIR:?}/"* "$INSTALL/TrainingSet/"* "$INSTALL/LapTimes/"*
	FAILED=1
}

check bike_tuning 2 "lua chunk must be valid Lua" --dir "$INSTALL" 'x = = 1'
check bike_tuning 1 "no ride with the Lua chunk" --dir "$INSTALL" 'x = nil + 1'
check bike_tuning 1 "tracks/none.tra" --dir "$INSTALL" -track tracks/none.tra
check bike_tuning 1 "nodir/trace.txt" --dir "$INSTALL" 'x = 1' nodir/trace.txt
check bike_tuning 2 "too many" --dir "$INSTALL" 'x = 1' trace.txt more
check gfx_bench 1 "nodir/last.png" 5 nodir/last.png
check gfx_bench 2 "frames" 5x
check race_bench 2 "rounds" --dir "$INSTALL" ten
check race_bench 1 "not an install folder" --dir "$WORK/nowhere"
check race_bench 1 "not an install folder" 1 1 --dir "$WORK/nowhere"
check race_bench 2 "rounds" ten --dir "$WORK/nowhere"
check race_bench 2 "--dir takes an install folder" 1 --dir
check race_bench 2 "--dir is given twice" --dir "$INSTALL" 1 --dir "$INSTALL"
check race_bench 2 "one word too many" 1 1 1 --dir "$INSTALL"
check menu_race_bench 2 "simulated seconds" --dir "$INSTALL" 0
check menu_race_bench 1 "not an install folder" --dir "$WORK/nowhere"
check soak 2 "simulated minutes" --dir "$INSTALL" 0
check soak 2 "minutes per track" --dir "$INSTALL" 1 x
check soak 1 "not an install folder" --dir "$WORK/nowhere"
check rider_trainingset 1 "nodir/out.sav" --dir "$INSTALL" nodir/out.sav tracks/short.tra
check rider_trainingset 1 "tracks/none.tra" --dir "$INSTALL" out.sav tracks/none.tra
check rider_trainingset 2 "laps" --dir "$INSTALL" out.sav tracks/short.tra 0
check rider_trainingset 2 "missing" --dir "$INSTALL"
check rider_trainingset 1 "tracks/none.tra" out.sav --dir "$INSTALL" tracks/none.tra
check bike_lap 1 "nodir/out.keys" --dir "$INSTALL" nodir/out.keys tracks/short.tra
check bike_lap 1 "tracks/none.tra" out.keys tracks/none.tra --dir "$INSTALL"
check bike_lap 1 "nodir/trace.txt" --dir "$INSTALL" out.keys tracks/short.tra nodir/trace.txt
check bike_lap 2 "output.keys is missing" --dir "$INSTALL"
check bike_lap 2 "one word too many" --dir "$INSTALL" out.keys tracks/short.tra trace.txt more
check decisionmaking_bench 1 "$BARE/ai/Evolution.lua" --dir "$BARE"
check decisionmaking_bench 1 "$DAMAGED/ai/Evolution.lua" --dir "$DAMAGED" 1000
check decisionmaking_bench 2 "calls" --dir "$INSTALL" many
check shadowscene_bench 1 "$BARE/skinning" --dir "$BARE" 1
check shadowscene_bench 2 "frames" --dir "$INSTALL" 0
check skinmesh_bench 1 "skinning" --dir "$BARE" 1
check skinmesh_bench 2 "frames" --dir "$INSTALL" x
[ "$FAILED" = 0 ] && echo "ok"
exit "$FAILED"
