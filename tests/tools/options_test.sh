#!/bin/bash
# A tool or benchmark given a word starting with '-' that it does not know
# stops before any work with its usage on the standard error and exit status
# 2, wherever the word stands; --help prints the usage with status 0. None of
# these runs writes a file (an unknown word is never taken for a file name).
#
#   options_test.sh PROGRAM [NAME...]
#
# NAME...: plain words the program would take, placed around the unknown one.
set -uo pipefail
PROGRAM=$1
shift
NAME=$(basename "$PROGRAM")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/options_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/run"
cd "$WORK/run"

fail() {
	echo "FAILED ($NAME $*)" >&2
	exit 1
}

# run EXPECTED_STATUS WORDS...: the status, and nothing left in the folder.
run() {
	local expected=$1
	shift
	"$PROGRAM" "$@" >"$WORK/out.txt" 2>"$WORK/err.txt" </dev/null
	local status=$?
	[ "$status" = "$expected" ] ||
		fail "$*: exit status $status, not $expected: $(cat "$WORK/out.txt" "$WORK/err.txt")"
	[ -z "$(ls -A)" ] || fail "$*: wrote $(ls -A)"
}

run 0 --help
grep -q "^usage: $NAME" "$WORK/out.txt" || fail "--help: no usage: $(cat "$WORK/out.txt")"
for words in "--bogus $*" "$* --bogus" "$* -"; do
	# shellcheck disable=SC2086
	run 2 $words
	grep -q "unknown option" "$WORK/err.txt" && grep -q "^usage: $NAME" "$WORK/err.txt" ||
		fail "$words: no usage: $(cat "$WORK/err.txt")"
done
echo "ok"
