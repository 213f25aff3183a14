#!/bin/bash
# Every option and word of aidata's commands and of evolution_bench is
# checked before any work: a value missing, malformed or out of range, an
# option the command does not take, a word missing or one too many gives
# the reason and the usage on the standard error and exit status 2; an input
# that is missing or damaged is refused naming it, with status 1. Either way
# nothing is printed on the standard output (where a run's first lines go),
# nothing is written and no scratch copy is made. Options stand anywhere:
# the refusal of a later word shows the options before it were taken.
#
#   aidata_options_test.sh AIDATA EVOLUTION_BENCH STAGE_DIR
set -uo pipefail
AIDATA=$1
EVOLUTION_BENCH=$2
STAGE=$3
WORK=$(mktemp -d "${TMPDIR:-/tmp}/aidata_options_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/run" "$WORK/tmp"
cd "$WORK/run" || exit 1
failures=0

fail() {
	echo "FAILED: $*" >&2
	failures=$((failures + 1))
}

# Inputs: a training set cut inside its only sample, a population cut short.
{
	printf '\x10\0\0\0tracks/long.tra\0\x01\0\0\0'
	head -c 40 /dev/zero
	printf '\0\0\0\0'
	head -c 90 /dev/zero
} >"$WORK/cut.sav"
head -c 1000 "$STAGE/ai/Evolution_long.nn" >"$WORK/cut.nn"

# The cases: program (aidata or bench), expected status, a part of the
# standard error, then the words (STAGE and INPUTS stand for those
# folders, in the words and the reason).
while IFS='|' read -r program expected reason words; do
	[ -n "$program" ] || continue
	words=${words//STAGE/$STAGE}
	words=${words//INPUTS/$WORK}
	reason=${reason//INPUTS/$WORK}
	read -ra args <<<"$words"
	binary=$EVOLUTION_BENCH
	if [ "$program" = aidata ]; then binary=$AIDATA; fi
	status=0
	TMPDIR="$WORK/tmp" "$binary" "${args[@]}" >"$WORK/out" 2>"$WORK/err" </dev/null || status=$?
	what="$program $words"
	[ "$status" = "$expected" ] || fail "$what: status $status, not $expected: $(cat "$WORK/err")"
	grep -qF -- "$reason" "$WORK/err" || fail "$what: no \"$reason\" in: $(cat "$WORK/err")"
	if [ "$expected" = 2 ] && ! grep -q "^usage: $(basename "$binary")" "$WORK/err"; then
		fail "$what: no usage"
	fi
	[ ! -s "$WORK/out" ] || fail "$what: printed $(cat "$WORK/out")"
	[ -z "$(ls -A)" ] || fail "$what: wrote $(ls -A)"
	[ -z "$(ls -A "$WORK/tmp")" ] || fail "$what: made $(ls -A "$WORK/tmp")"
done <<'EOF'
aidata|2|--within takes a number of 0 to 1000|--dir STAGE compare --within
aidata|2|--within takes a number of 0 to 1000, not "x"|compare --within x 10 long --dir STAGE
aidata|2|--within takes a number of 0 to 1000, not "-5"|compare --dir STAGE --within -5
aidata|2|--laps takes a whole number of 0 to 1000, not "x"|--dir STAGE accept --laps x 10 long
aidata|2|--laps takes a whole number of 0 to 1000, not "1.5"|--dir STAGE accept 10 long --laps 1.5
aidata|2|--laps takes a whole number of 0 to 1000|--dir STAGE accept 10 long --laps
aidata|2|--seed takes a whole number of 0 to 4294967295, not "4294967296"|--dir STAGE accept --seed 4294967296
aidata|2|--seed takes a whole number of 0 to 4294967295, not "x"|--dir STAGE compare 10 --seed x
aidata|2|--seed is given twice|--dir STAGE accept --seed 1 10 --seed 2
aidata|2|--trainingset takes a training set file|--dir STAGE train long 10 out.nn --trainingset
aidata|2|--dir takes an install folder|accept 10 long --dir
aidata|2|--laps is no option of compare|--dir STAGE compare --laps 1 10 long
aidata|2|--pilot is no option of compare|--dir STAGE compare 10 --pilot
aidata|2|--within is no option of accept|--dir STAGE accept --within 5
aidata|2|--trainingset is no option of accept|--dir STAGE accept --trainingset INPUTS/cut.sav
aidata|2|--seed is no option of train|--dir STAGE train long 10 out.nn --seed 1
aidata|2|--pilot is no option of record|--dir STAGE record long 10 out.sav --pilot
aidata|2|--seed is no option of predictor|--dir STAGE predictor 10 INPUTS --seed 1
aidata|2|--laps is no option of network|--dir STAGE network INPUTS/cut.sav out.nn --laps 1
aidata|2|unknown option --lap|--dir STAGE accept --lap 1
aidata|2|unknown command "trian"|--dir STAGE trian long 10 out.nn
aidata|2|no command|--dir STAGE --seed 1
aidata|2|SECONDS must be a number of 0.01 to 10000000, not "x"|--dir STAGE accept x long
aidata|2|SECONDS must be a number of 0.01 to 10000000, not "0"|--dir STAGE compare 0 long
aidata|2|SECONDS must be a number of 0.01 to 10000000, not "inf"|--dir STAGE train long inf out.nn
aidata|2|SECONDS must be a number of 0.01 to 10000000, not "1e8"|--dir STAGE record long 1e8 out.sav
aidata|2|SECONDS must be a number of 0.01 to 10000000, not "10s"|--dir STAGE predictor 10s INPUTS
aidata|2|WALL_SECONDS must be a number of 0 to 10000000, not "y"|--dir STAGE train long 10 out.nn y
aidata|2|TRACK is missing|--dir STAGE train
aidata|2|FILE is missing|--dir STAGE train long 10
aidata|2|FILE is missing|--dir STAGE record long 10
aidata|2|FOLDER is missing|--dir STAGE predictor 10
aidata|2|FILE is missing|--dir STAGE network INPUTS/cut.sav
aidata|2|one word too many: "extra"|--dir STAGE train long 10 out.nn 0 INPUTS/cut.nn extra
aidata|2|one word too many: "extra"|--dir STAGE network INPUTS/cut.sav out.nn extra
aidata|2|one word too many: "extra"|--dir STAGE record long 10 out.sav extra
aidata|2|one word too many: "extra"|--dir STAGE predictor 10 INPUTS extra
aidata|1|no track tracks/nosuch.tra in the install folder|accept 1 nosuch --laps 1 --pilot --seed 3 --dir STAGE
aidata|1|no track tracks/nosuch.tra in the install folder|compare 1 long nosuch --within 5 --seed 3 --dir STAGE
aidata|1|no track tracks/nosuch.tra in the install folder|--dir STAGE train nosuch 10 out.nn
aidata|1|no track tracks/nosuch.tra in the install folder|--dir STAGE record nosuch 10 out.sav
aidata|1|The training set INPUTS/missing.sav does not exist|train long 300 out.nn --trainingset INPUTS/missing.sav --dir STAGE
aidata|1|The training set INPUTS/cut.sav is damaged: sample cut off by the end of the file|--dir STAGE train long 300 out.nn --trainingset INPUTS/cut.sav
aidata|1|The training set INPUTS/missing.sav does not exist|--dir STAGE network INPUTS/missing.sav out.nn
aidata|1|The training set INPUTS/cut.sav is damaged|--dir STAGE network INPUTS/cut.sav out.nn
aidata|1|the population file INPUTS/cut.nn cannot be used: The Evolution file INPUTS/cut.nn is damaged or was cut short|--dir STAGE train long 300 out.nn 0 INPUTS/cut.nn
aidata|1|no population file INPUTS/missing.nn|--dir STAGE train long 300 out.nn 0 INPUTS/missing.nn
aidata|1|cannot write INPUTS/nowhere/out.nn: there is no folder INPUTS/nowhere|--dir STAGE train long 300 INPUTS/nowhere/out.nn
aidata|1|cannot write INPUTS/nowhere/out.sav: there is no folder INPUTS/nowhere|--dir STAGE record long 10 INPUTS/nowhere/out.sav
aidata|1|there is no folder INPUTS/nowhere to write into|--dir STAGE predictor 10 INPUTS/nowhere
aidata|1|is not an install folder|--dir INPUTS accept 10 long
bench|2|minutes must be a whole number of 1 to 1000000, not "abc"|--dir STAGE abc
bench|2|minutes must be a whole number of 1 to 1000000, not "0"|0 --dir STAGE
bench|2|minutes must be a whole number of 1 to 1000000, not "1.5"|--dir STAGE 1.5 long
bench|2|minutes must be a whole number of 1 to 1000000, not "1000001"|--dir STAGE 1000001
bench|2|one word too many: "x"|--dir STAGE 10 long x
bench|2|--params takes a parameter script|--dir STAGE 10 long --params
bench|2|--params is given twice|--params a.lua 10 --params b.lua --dir STAGE
bench|2|--dir takes an install folder|10 --dir
EOF

[ "$failures" -eq 0 ] || exit 1
echo "ok"
