#!/bin/sh
# Runs every benchmark program of a build and prints one table row per measure: its ratio of ours
# over the baseline, the goal and whether it is met. A program's measure is its last line, or each
# of its lines "[measure] ratio=... goal=..." when it prints several. Usage: bench/run.sh [build-dir] [--short]
build=${1:-build}
shift 2>/dev/null
bin="$build/bin"
printf '%-28s %-10s %-10s %s\n' measure ratio goal result
for name in net-tcp net-udp storvex-record storvex-search live16 idle decode16-bench live-app idle_cpu.sh; do
    # A script beside this one drives the program of the build itself.
    need=$name
    [ "${name%.sh}" = "$name" ] || need=optivra-shot
    if [ ! -x "$bin/$need" ]; then
        printf '%-28s %s\n' "$name" "not built"
        continue
    fi
    if [ "$need" = "$name" ]; then
        out=$("$bin/$name" "$@" 2>&1)
    else
        out=$("$(dirname "$0")/$name" "$bin" 2>&1)
    fi
    echo "$out" | sed "s/^/  $name| /" >&2
    rows=$(echo "$out" | grep '^\([^ =]* \)\?ratio=.* goal=')
    [ "$(echo "$rows" | wc -l)" -gt 1 ] || rows=$(echo "$out" | tail -n 1)
    echo "$rows" | while IFS= read -r last; do
        measure=$(echo "$last" | sed -n 's/^\([^ =]*\) ratio=.*/\1/p')
        ratio=$(echo "$last" | sed -n 's/.*ratio=\([^ ]*\).*/\1/p')
        goal=$(echo "$last" | sed -n 's/.*goal=\([^ ]*\).*/\1/p')
        result=$(echo "$last" | awk '{print $NF}')
        printf '%-28s %-10s %-10s %s\n' "$name${measure:+ $measure}" "${ratio:-?}" "${goal:-?}" "${result:-failed}"
    done
done
