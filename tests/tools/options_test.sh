#!/bin/bash
# A tool or benchmark given a word starting with '-' that it does not know
# stops before any work with its usage on the standard error and exit status
# 2, wherever the word stands; --help prints the usage with status 0. None of
# these runs writes a file (an unknown word is never taken for a file name).
#
#   options_test.sh [--exact] PROGRAM [NAME...]
#
# NAME...: plain words the program would take, placed around the unknown one.
# --exact: NAME... are all the names the program takes, every one required;
# then one name fewer, one more and an empty first name are refused the same
# way (status 2, the usage on the standard error, nothing written).
set -uo pipefail
EXACT=
if [ "$1" = --exact ]; then
	EXACT=1
	shift
fi
PROGRAM=$1
shift
NAME=$(basename "$PROGRAM")
WORK=$(mktemp -d "${TMPDIR:-/tmp}/options_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/run"
cd "$WORK/run" || exit 1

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

# refused REASON WORDS...: status 2 with REASON and the usage on the
# standard error, and nothing written.
refused() {
	local reason=$1
	shift
	run 2 "$@"
	if ! grep -q -- "$reason" "$WORK/err.txt" || ! grep -q "^usage: $NAME" "$WORK/err.txt"; then
		fail "$*: no \"$reason\" and usage: $(cat "$WORK/err.txt")"
	fi
}

run 0 --help
grep -q "^usage: $NAME" "$WORK/out.txt" || fail "--help: no usage: $(cat "$WORK/out.txt")"
for words in "--bogus $*" "$* --bogus" "$* -"; do
	# shellcheck disable=SC2086
	refused "unknown option" $words
done
if [ -n "$EXACT" ]; then
	names=("$@")
	refused "is missing" "${names[@]:0:$#-1}"
	refused "one word too many" "$@" extra
	refused "must be" "" "${names[@]:1}"
fi
echo "ok"
