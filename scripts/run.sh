#!/usr/bin/env bash
# Builds the editor (Release) and starts it. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPINTAMO_BUILD_TESTS=OFF -DPINTAMO_BUILD_BENCH=OFF
cmake --build build/release --target pintamo
exec build/release/pintamo "$@"
