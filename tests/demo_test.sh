#!/usr/bin/env bash
# Runs the demo without a display on the program folder $1, as a new user would after the build:
# it must show the four cameras' pictures before it saves its pictures, and save what it prints.
set -euo pipefail
TMPDIR=$(mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
if ! output=$(DEMO_BIN=$1 DISPLAY='' WAYLAND_DISPLAY='' bash "$(dirname "$0")/../scripts/demo.sh" 2>&1); then
    echo "$output"
    exit 1
fi
echo "$output"
grep -q 'wait-video ok 4 window(s) with a picture' <<<"$output"
saved=$(sed -n 's/^demo: saved .* as //p' <<<"$output")
[ "$(wc -l <<<"$saved")" -eq 2 ]
for file in $saved; do
    [ -s "$file" ]
done
