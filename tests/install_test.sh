#!/usr/bin/env bash
# cmake --install into a temporary prefix, then the installed program runs from there: headless, in a
# fresh home, logged in to the simulated server by an automatic-login entry that optivra-shot (of the
# build) stores in the home's default places first. The desktop entry passes desktop-file-validate.
#   install_test.sh BUILD_DIR SIMSERVER OPTIVRA_SHOT
set -euo pipefail
build=$1 simserver=$2 shot=$3
work=$(mktemp -d)
server=
program=
cleanup() {
    for pid in $program $server; do
        if kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid"
            wait "$pid" || true
        fi
    done
    chmod -R u+w "$work"
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "install_test: $*" >&2
    exit 1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "install failed"; }
for file in bin/Optivra lib/optivra/bin/Optivra lib/optivra/bin/libStorvex.so lib/optivra/bin/libHubcast.so \
    lib/optivra/bin/libPlovix.so lib/optivra/bin/libZelkPlatform.so lib/optivra/bin/resources/icon_300.png \
    lib/optivra/bin/Optivra-11Cfg/Optivra-11Cfg.xml lib/optivra/Lang/Optivra-11/Language.xml \
    lib/libStorvex.so lib/libHubcast.so lib/libPlovix.so include/optivra/storage/storvex.h \
    include/optivra/platevent/Hubcast.h include/optivra/plovix/PlovixIds.h \
    share/applications/optivra.desktop share/icons/hicolor/32x32/apps/optivra.png; do
    [ -e "$prefix/$file" ] || fail "$file was not installed"
done
# Every folder of the build's program folder, with what it holds.
while IFS= read -r folder; do
    name=${folder##*/}
    [ -n "$(ls -A "$prefix/lib/optivra/bin/$name" 2>/dev/null)" ] || fail "the program folder's $name/ was not installed"
done < <(find "$build/bin" -mindepth 1 -maxdepth 1 -type d)
desktop-file-validate "$prefix/share/applications/optivra.desktop" || fail "the desktop entry is not valid"
grep -qx "Exec=$prefix/bin/Optivra" "$prefix/share/applications/optivra.desktop" || fail "the entry names another program"
# The libraries in lib/ load with their dependencies from the program folder.
for library in Storvex Hubcast Plovix; do
    if ldd "$prefix/lib/lib$library.so" | grep -q 'not found'; then
        ldd "$prefix/lib/lib$library.so" >&2
        fail "lib$library.so misses a library"
    fi
done
# The program folder is only read.
chmod -R a-w "$prefix"

export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
    XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen OPTIVRA_AUDIO=silent
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

source "$(dirname "$0")/../scripts/simserver.sh"
start_simserver "$simserver" "$work/server.log" || fail "no simulated server"

"$shot" --timeout 30 login "127.0.0.1:$port" admin admin autologin quit >"$work/shot.log" 2>&1 ||
    fail "optivra-shot did not store the login: $(cat "$work/shot.log")"

# Whether the program holds an established TCP connection to the server's port (its sockets' inodes
# against the kernel's table).
connected_to_server() {
    local inodes
    inodes=$(find "/proc/$program/fd" -lname 'socket:*' -printf '%l\n' 2>/dev/null | tr -dc '0-9\n')
    [ -n "$inodes" ] || return 1
    awk -v port="$(printf '%04X' "$port")" -v inodes="$inodes" '
        BEGIN { n = split(inodes, list, "\n"); for (i = 1; i <= n; i++) mine[list[i]] = 1 }
        NR > 1 { split($3, remote, ":"); if (remote[2] == port && $4 == "01" && ($10 in mine)) found = 1 }
        END { exit !found }' /proc/net/tcp
}

# The installed program logs in by that entry.
"$prefix/bin/Optivra" -s2 >"$work/program.log" 2>&1 &
program=$!
connected=
for _ in $(seq 300); do
    kill -0 "$program" 2>/dev/null || break
    if connected_to_server; then
        connected=1
        break
    fi
    sleep 0.1
done
[ -n "$connected" ] || fail "the installed program did not log in: $(tail -20 "$work/program.log")"
kill -TERM "$program"
wait "$program" || fail "the installed program did not close cleanly: $(tail -20 "$work/program.log")"
program=
[ -f "$HOME/.config/Optivra/Optivra-11Cfg/Optivra-11Cfg.cfg" ] || fail "no settings store in the home"
echo "install_test: installed in $prefix, ran from there and logged in to 127.0.0.1:$port"
