#!/usr/bin/env bash
# Builds the program folder (build/bin) and runs the newest end-to-end demo: the simulated media
# server on a free loopback port, and msclient listing its cameras and showing 5 s of camera 1.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja
cmake --build build -j "$(nproc)"

bin=build/bin
log=$(mktemp)
server=
cleanup() {
    if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
        kill -TERM "$server"
        wait "$server" || true
    fi
    rm -f "$log"
}
trap cleanup EXIT

"$bin/simserver" --port 0 --cameras 4 --user admin --password admin >"$log" 2>&1 &
server=$!
port=
for _ in $(seq 100); do
    port=$(sed -n 's/^simserver listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log")
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "demo: simserver did not start:" >&2
    cat "$log" >&2
    exit 1
fi
cat "$log"

client=("$bin/msclient" --host 127.0.0.1 --port "$port" --user admin --password admin)
"${client[@]}"
"${client[@]}" --camera 1 --seconds 5
