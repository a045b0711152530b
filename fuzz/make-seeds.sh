#!/usr/bin/env bash
# Writes each target's seeds, made with the program's own writers, into fuzz/corpus/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
for binary in "$build"/bin/fuzz_*; do
  target=${binary##*/fuzz_}
  grep -q "zelk_add_fuzzer($target " fuzz/CMakeLists.txt || continue  # left over from a removed target
  mkdir -p "fuzz/corpus/$target"
  rm -f "fuzz/corpus/$target"/seed-*
  ZELK_FUZZ_WRITE_SEEDS="fuzz/corpus/$target" "$binary"
done
