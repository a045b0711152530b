#!/usr/bin/env bash
# CI: builds the fuzz targets, replays each corpus and its kept crash inputs (a regression test),
# then fuzzes each target for a few seconds from its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash fuzz/build.sh
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-3}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}
source fuzz/limits.sh
status=0
for corpus in fuzz/corpus/*/; do
  target=$(basename "$corpus")
  binary=$build/bin/fuzz_$target
  # The corpus as a folder; the kept crash inputs one by one (libFuzzer takes either, not both).
  replayed=true
  "$binary" -runs=0 -timeout=10 "${fuzz_limits[@]}" "fuzz/corpus/$target" >"$scratch/$target.log" 2>&1 || replayed=false
  if $replayed && [ -d "fuzz/crashes/$target" ]; then
    "$binary" -timeout=10 "${fuzz_limits[@]}" "fuzz/crashes/$target"/* >>"$scratch/$target.log" 2>&1 || replayed=false
  fi
  if ! $replayed; then
    echo "fuzz-replay: $target fails on a kept input" >&2
    tail -40 "$scratch/$target.log" >&2
    status=1
    continue
  fi
  mkdir -p "$scratch/$target"
  if ! "$binary" -max_total_time="$seconds" -timeout=10 "${fuzz_limits[@]}" -artifact_prefix="$scratch/" "$scratch/$target" \
    "fuzz/corpus/$target" >"$scratch/$target.log" 2>&1; then
    echo "fuzz-replay: $target found a failure in $seconds s" >&2
    tail -40 "$scratch/$target.log" >&2
    status=1
    continue
  fi
  echo "fuzz-replay: $target $(grep -o 'Done [0-9]* runs' "$scratch/$target.log" | tail -1)"
done
exit $status
