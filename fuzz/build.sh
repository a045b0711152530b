#!/usr/bin/env bash
# Builds every fuzz target with clang 14, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# into ${FUZZ_BUILD_DIR:-build-fuzz}.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELK_FUZZ=ON >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target fuzzers
