#!/bin/bash
# rider_trainingset records into the output named from where it was started
# and leaves no file of its own in the install folder's TrainingSet/, where
# the game's Advanced AI page would list it as one of the player's sets.
#
#   rider_trainingset_test.sh PROGRAM STAGE
#
# STAGE: the build's install folder; the test rides in a copy of it whose
# TrainingSet/ is its own.
set -uo pipefail
PROGRAM=$1
STAGE=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/rider_trainingset_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/install" "$WORK/install/TrainingSet" "$WORK/run"
# The game and its folders; the files it writes (its log, LapTimes/) are the copy's.
for entry in "$STAGE"/*; do
	case $(basename "$entry") in
	TrainingSet | LapTimes) ;;
	zandrift) ln -s "$entry" "$WORK/install/" ;;
	*) [ -d "$entry" ] && ln -s "$entry" "$WORK/install/" ;;
	esac
done

fail() {
	echo "FAILED: $*" >&2
	exit 1
}

cd "$WORK/run" || fail "no run folder"
"$PROGRAM" --dir "$WORK/install" mine.sav tracks/short.tra 1 >"$WORK/out.txt" 2>&1 ||
	fail "exit status $?: $(cat "$WORK/out.txt")"
[ -s mine.sav ] || fail "no training set mine.sav: $(cat "$WORK/out.txt")"
[ -z "$(ls -A "$WORK/install/TrainingSet")" ] || fail "left in TrainingSet/: $(ls -A "$WORK/install/TrainingSet")"
# Recorded straight into the install folder's TrainingSet/, the set stays.
"$PROGRAM" --dir "$WORK/install" "$WORK/install/TrainingSet/rider_trainingset.sav" tracks/short.tra 1 \
	>"$WORK/out.txt" 2>&1 || fail "exit status $?: $(cat "$WORK/out.txt")"
[ -s "$WORK/install/TrainingSet/rider_trainingset.sav" ] || fail "the set named as the recording was removed"
echo "ok"
