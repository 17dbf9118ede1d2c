#!/usr/bin/env bash
# Runs the test suite under valgrind's memcheck. Slow (tens of minutes), so
# it is not part of CI; run it by hand after changes to memory handling.
# Usage: bash scripts/valgrind.sh [regex of test names, default: all]
# Each test's report goes to build/valgrind/memcheck/<test>.log; the run
# fails when any test fails or memcheck reports an error or a definite leak
# that tests/valgrind.supp does not suppress.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh valgrind
jobs=$(nproc)
cmake -S . -B build/valgrind -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPINTAMO_BUILD_BENCH=OFF
cmake --build build/valgrind -j "$jobs"

pattern=${1:-.}
logs=build/valgrind/memcheck
mkdir -p "$logs"
export QT_QPA_PLATFORM=offscreen PINTAMO_SOURCE_DIR=$PWD
export LOGS=$logs SUPPRESSIONS=$PWD/tests/valgrind.supp

run_one() {
    local test=$1 name
    name=$(basename "$test")
    if timeout 3600 valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
            --errors-for-leak-kinds=definite --show-leak-kinds=definite --track-origins=yes \
            --num-callers=40 --suppressions="$SUPPRESSIONS" --gen-suppressions=all \
            "$test" >"$LOGS/$name.log" 2>&1; then
        echo "clean   $name"
    else
        echo "FAILED  $name (exit $?, see $LOGS/$name.log)"
        return 1
    fi
}
export -f run_one

find build/valgrind/tests -maxdepth 1 -name 'tst_*' -type f -executable | grep -E "$pattern" | sort \
    | xargs -P "$jobs" -I{} bash -c 'run_one {}'
