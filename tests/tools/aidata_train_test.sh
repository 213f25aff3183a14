#!/bin/bash
# aidata train writes its FILE only when the race itself saved a population,
# and never changes the install folder it copies, even through links.
#
#   aidata_train_test.sh AIDATA STAGE_DIR PULL_APART_SCRIPT
#
# The install folder of the runs holds links to the staged folder's entries;
# its ai/ is a link to a copy of the staged ai/ whose evaluation period is
# shortened to 20 s, so that a race of 21 simulated seconds saves one
# population and the test stays short.
set -euo pipefail
AIDATA=$1
STAGE=$2
PULL_APART=$3
WORK=$(mktemp -d "${TMPDIR:-/tmp}/aidata_train_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"

fail() {
	echo "FAILED: $*" >&2
	exit 1
}

mkdir install
for entry in "$STAGE"/*; do ln -s "$entry" install/; done
rm install/ai
cp -r "$STAGE/ai" ai-real
ln -s ../ai-real install/ai
sed -i -E 's/(Evolution\.SetParameters\(([^,]*,){3})[^,]*/\1 20/' ai-real/Evolution.lua
grep -q 'Evolution.SetParameters(\([^,]*,\)\{3\} 20,' ai-real/Evolution.lua ||
	fail "cannot shorten the evaluation period in the copy of ai/Evolution.lua"
snapshot() { (cd ai-real && find . -type f -exec sha1sum {} + | sort); }
before=$(snapshot)
from=ai-real/Evolution_short.nn

# A race that ends before the first evaluation period does saves nothing:
# the run fails, says so, and leaves FILE as it was, whether it started from
# a population (which was written into the copy before the race) or from
# random weights.
for start in "$from" ""; do
	echo old >out.nn
	if "$AIDATA" --dir install train short 19 out.nn 0 $start >log.txt 2>&1; then
		fail "a race of 19 s saved nothing but the run succeeded (start: ${start:-random}): $(cat log.txt)"
	fi
	grep -q "aidata: the race saved no population of short in 19 simulated seconds" log.txt ||
		fail "no reason given (start: ${start:-random}): $(cat log.txt)"
	[ "$(cat out.nn)" = old ] || fail "out.nn was written (start: ${start:-random})"
done

# A race past the first period's end: the population it saved is written,
# and it is not the one it started from.
rm out.nn
"$AIDATA" --dir install train short 21 out.nn 0 "$from" >log.txt 2>&1 ||
	fail "a race of one period failed: $(cat log.txt)"
[ -s out.nn ] || fail "no population written: $(cat log.txt)"
if cmp -s out.nn "$from"; then fail "the population written is the one started from"; fi

# A race whose world halts (PULL_APART_SCRIPT, appended to the race scene,
# throws the bikes beyond the world's bounds at 2 s) fails at once, says why
# and writes nothing, instead of training on a world that stands still.
rm install/scripts
cp -r "$STAGE/scripts" install/scripts
cat "$PULL_APART" >>install/scripts/airace.lua
echo old >out.nn
status=0
"$AIDATA" --dir install train short 600 out.nn >log.txt 2>&1 || status=$?
[ "$status" = 1 ] || fail "a race whose world halted ended with status $status: $(cat log.txt)"
grep -q "aidata: the race's physics halted (a body went beyond the world's bounds)" log.txt ||
	fail "no reason given for the halted race: $(cat log.txt)"
[ "$(cat out.nn)" = old ] || fail "out.nn was written from a race whose world halted"

[ "$(snapshot)" = "$before" ] || fail "the runs changed the install folder's ai/ through its link"
echo "ok"
