#!/usr/bin/env bash
# Runs the test suite under valgrind's memcheck. Slow (a quarter of an hour
# and more), so it is not part of CI; run it by hand after changes to memory
# handling. Usage: bash scripts/valgrind.sh [regex of test names, default: all]
#
# Each test's report goes to build/valgrind/memcheck/<test>.log. A test is
# "clean" when it passes and memcheck reports no error and no definite leak
# beyond those tests/valgrind.supp suppresses (faults inside Qt, each named
# and explained there). The run fails when any test is not clean.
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
# QRegularExpression (the file dialogs use it) compiles patterns to machine
# code with PCRE2's JIT; memcheck cannot follow that code and reports its
# reads as uninitialised. The interpreter gives the same matches.
export QT_ENABLE_REGEXP_JIT=0
# Memcheck runs code some 20 to 50 times slower: widen the tests' hang guards.
export PINTAMO_TIME_SCALE=50
# Test functions left out here, as test:function pairs: they cap the address
# space until allocations fail, and under valgrind a failed operator new
# aborts the process instead of throwing std::bad_alloc. The ordinary run
# of scripts/test.sh covers them.
export VALGRIND_SKIP="tst_tools_wand:maskIsLeftAloneWithoutMemory tst_tools_wand:refusedPlainClickKeepsSelection"

run_one() {
    local test=$1 name functions=() status=0
    name=$(basename "$test")
    local skip
    for skip in $VALGRIND_SKIP; do
        if [ "${skip%%:*}" = "$name" ]; then
            [ ${#functions[@]} -gt 0 ] || mapfile -t functions < <("$test" -functions | sed 's/()$//')
            local kept=() f
            for f in "${functions[@]}"; do [ "$f" = "${skip#*:}" ] || kept+=("$f"); done
            functions=("${kept[@]}")
        fi
    done
    timeout 3600 valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
        --errors-for-leak-kinds=definite --show-leak-kinds=definite --track-origins=yes \
        --num-callers=40 --suppressions="$SUPPRESSIONS" --gen-suppressions=all \
        "$test" "${functions[@]}" >"$LOGS/$name.log" 2>&1 || status=$?
    case $status in
        0) echo "clean         $name" ;;
        99) echo "MEMCHECK      $name: memcheck errors, see $LOGS/$name.log" ;;
        *) echo "TEST FAILED   $name: exit $status, see $LOGS/$name.log" ;;
    esac
    return $((status != 0))
}
export -f run_one

find build/valgrind/tests -maxdepth 1 -name 'tst_*' -type f -executable | grep -E "$pattern" | sort \
    | xargs -P "$jobs" -I{} bash -c 'run_one {}'
