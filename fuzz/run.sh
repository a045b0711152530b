#!/usr/bin/env bash
# A long run of one fuzz target: fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# Starts from fuzz/corpus/TARGET, keeps what it finds in fuzz/work/TARGET (not committed) and writes
# crash, timeout and leak inputs to fuzz/work/TARGET-findings/. Worth keeping: copy a finding to
# fuzz/crashes/TARGET/ together with its fix, so that every CI run replays it.
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: fuzz/run.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD_DIR:-build-fuzz}
binary=$build/bin/fuzz_$target
if [ ! -x "$binary" ]; then
  echo "fuzz/run.sh: no $binary; build with fuzz/build.sh" >&2
  exit 2
fi
work=fuzz/work/$target
findings=fuzz/work/$target-findings
mkdir -p "$work" "$findings"
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}
source fuzz/limits.sh
exec "$binary" -max_total_time="$seconds" -timeout=10 "${fuzz_limits[@]}" -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@" "$work" "fuzz/corpus/$target"
