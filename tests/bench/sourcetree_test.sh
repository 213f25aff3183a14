#!/bin/bash
# The bench programs read what they need from the install folder they are
# given and carry the rest in themselves (their scene scripts, the shadow
# test scene): no path into the source tree is built into their constant
# data, so they run the same once the source tree is moved or gone. The
# names of source files (.cpp, .h) that the compiler keeps for its own
# messages are no paths a program opens, and are let be.
#
#   sourcetree_test.sh SOURCE_DIR PROGRAM...
set -uo pipefail
SOURCE=$1
shift
# The folder's name as a pattern of itself.
PATTERN=$(printf '%s' "$SOURCE" | sed 's/[][\.*^$+?(){}|]/\\&/g')
WORK=$(mktemp -d "${TMPDIR:-/tmp}/bench_sourcetree_test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
FAILED=0
for program in "$@"; do
	objcopy -O binary --only-section=.rodata "$program" "$WORK/rodata" || {
		echo "FAILED: no constant data in $program" >&2
		exit 1
	}
	paths=$(LC_ALL=C grep -a -o -E "${PATTERN}[[:graph:]]*" "$WORK/rodata" | grep -v -E '\.(cpp|cc|h|hpp)$')
	if [ -n "$paths" ]; then
		echo "FAILED: $(basename "$program") holds paths into the source tree: $paths" >&2
		FAILED=1
	fi
done
[ "$FAILED" = 0 ] && echo "ok"
exit "$FAILED"
