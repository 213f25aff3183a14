#!/bin/sh
# Builds the plug-in and its host program with the address and undefined-
# behaviour sanitizers in a build folder of their own, then races the host:
# any use of freed memory, overrun, leak or undefined operation in the plug-in
# or the host fails the run.
#   sanitized_host.sh <source folder> <build folder>
set -eu
src=$1
build=$2
flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target Evolution evolution_host_tests stage_data >/dev/null
cd "$build/tests/Evolution"
mkdir -p sanitized.work
cd sanitized.work
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ../evolution_host_tests
