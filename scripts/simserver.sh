# Sourced by the scripts that run the program against the simulated media server:
# start_simserver BIN ARGS... starts BIN/simserver on a free loopback port with the arguments, sets
# $server (its process) and $port, and stops it when the script exits.
server=
simserver_log=$(mktemp)
stop_simserver() {
    if [ -n "$server" ] && kill -0 "$server" 2>/dev/null; then
        kill -TERM "$server"
        wait "$server" || true
    fi
    rm -f "$simserver_log"
}
trap stop_simserver EXIT

start_simserver() {
    local bin=$1
    shift
    "$bin/simserver" --port 0 "$@" >"$simserver_log" 2>&1 &
    server=$!
    port=
    for _ in $(seq 100); do
        port=$(sed -n 's/^simserver listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$simserver_log")
        [ -n "$port" ] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$port" ]; then
        echo "simserver did not start:" >&2
        cat "$simserver_log" >&2
        exit 1
    fi
    cat "$simserver_log"
}
