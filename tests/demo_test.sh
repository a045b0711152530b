#!/usr/bin/env bash
# Runs the demo without a display on the program folder $1, as a new user would after the build:
# it must show the four cameras' pictures before it saves its pictures, save what it prints and print
# nothing else. Its settings and runtime folders are its own, so the demo's under build/ stay as they
# are.
set -euo pipefail
TMPDIR=$(mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export XDG_RUNTIME_DIR=$TMPDIR/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
if ! output=$(DEMO_BIN=$1 DEMO_CONFIG=$TMPDIR/config DISPLAY='' WAYLAND_DISPLAY='' \
    bash "$(dirname "$0")/../scripts/demo.sh" 2>&1); then
    echo "$output"
    exit 1
fi
echo "$output"
grep -q 'wait-video ok 4 window(s) with a picture' <<<"$output"
# Nothing but the server's address, the steps, the program's end and what the demo saved.
if unexpected=$(grep -Ev '^(simserver listening on |step [0-9]+ |ended 0$|demo: )' <<<"$output"); then
    echo "demo_test: the demo printed more than it means to say:" >&2
    echo "$unexpected" >&2
    exit 1
fi
saved=$(sed -n 's/^demo: saved .* as //p' <<<"$output")
[ "$(wc -l <<<"$saved")" -eq 2 ]
for file in $saved; do
    [ -s "$file" ]
done
