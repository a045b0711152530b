# Sourced by the scripts that run the program against the simulated server.
# start_simserver SIMSERVER LOG: starts it with 4 cameras (user admin, password admin) on a free
# loopback port, its output in LOG; sets `server` to its process id and `port` to its port, which
# stays empty when it did not start within 10 seconds.
start_simserver() {
    "$1" --port 0 --cameras 4 --user admin --password admin >"$2" 2>&1 &
    server=$!
    port=
    for _ in $(seq 100); do
        port=$(sed -n 's/^simserver listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$2")
        [ -n "$port" ] && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.1
    done
}
