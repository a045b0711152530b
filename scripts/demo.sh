#!/usr/bin/env bash
# Builds the program folder (build/bin) and runs the newest end-to-end demo.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"
echo "demo: the program Optivra does not exist yet; the build above is all there is to run."
