# Sourced by the scripts that run the program against the simulated server.
# start_simserver SIMSERVER LOG [CAMERAS]: starts it with CAMERAS cameras (default 4; user admin,
# password admin) on a free loopback port, its output in LOG; sets `server` to its process id and
# `port` to its port. When it does not start within 10 seconds it prints its output and returns 1.
start_simserver() {
    "$1" --port 0 --cameras "${3:-4}" --user admin --password admin >"$2" 2>&1 &
    server=$!
    port=
    for _ in $(seq 100); do
        port=$(sed -n 's/^simserver listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$2")
        [ -n "$port" ] && return 0
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    echo "simserver did not start:" >&2
    cat "$2" >&2
    return 1
}

# stop_simserver: ends the server start_simserver started, if it still runs.
stop_simserver() {
    if [ -n "${server:-}" ] && kill -0 "$server" 2>/dev/null; then
        kill -TERM "$server"
        wait "$server" || true
    fi
}
