#!/usr/bin/env bash
# Builds everything (tests and benchmarks included) and runs every test, then
# builds the tests again with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs them once more. Any sanitizer report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# PINTAMO_JOBS caps the build and test jobs (a shared machine); all cores by default.
jobs=${PINTAMO_JOBS:-$(nproc)}
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs"

# PINTAMO_SANITIZE adds float-to-integer overflow to -fsanitize=undefined: a
# double beyond the int range (a far zoom, a huge coordinate) is exactly the
# kind of fault these runs are for. Every report halts its test with a
# non-zero status; leaks are reported too (LeakSanitizer, at exit).
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPINTAMO_SANITIZE=ON \
    -DPINTAMO_BUILD_BENCH=OFF
cmake --build build/asan -j "$jobs"
# intercept_tls_get_addr=0: with it on, LeakSanitizer's exit-time scan of this
# toolchain's dynamic thread-local storage can read a bogus range and stop with
# a fatal error instead of a report (seen on the clipboard test, whichever
# home folder it ran in); off, every test still has its leaks checked.
ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1:intercept_tls_get_addr=0 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs"
