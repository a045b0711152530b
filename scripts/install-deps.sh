#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need. Safe to run again.
set -euo pipefail

packages=(
  # the program's own
  libtinyxml-dev libjpeg62-turbo-dev libfaad-dev libvo-aacenc-dev libgsm1-dev libmbedtls-dev
  # the platform stand-ins
  qt6-base-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libasound2-dev libcurl4-openssl-dev
  # the program tells when Qt's connection to the X server broke
  libxcb1-dev
  # the faces the skin chooses by language (Calibri and Arial metrics); a face for the Chinese texts
  # of the engineering dialogs and the language names (also read by tools/skingen)
  fonts-crosextra-carlito fonts-liberation2 fonts-wqy-microhei
  # the symbols the skin's pictures are drawn from (read by tools/skingen at build time)
  fonts-material-design-icons-iconfont
  # build and test
  cmake ninja-build ccache g++ pkg-config libgtest-dev libgmock-dev ffmpeg
  # the installed desktop entry is checked by desktop-file-validate
  desktop-file-utils
  # the real-display tests (tests/display/): an X server, input through it, window state, a window manager
  xvfb xdotool x11-utils openbox
  # fuzz targets: clang with libFuzzer and the sanitizer runtimes, llvm-symbolizer for their reports
  clang-14 libclang-rt-14-dev llvm-14
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive

# Another package manager (a second set-up, an automatic upgrade) may hold apt's or dpkg's lock:
# wait for it, up to five minutes, instead of failing at once.
lock_wait=300
log=$(mktemp)
trap 'rm -f "$log"' EXIT
apt_get() {
  local deadline=$((SECONDS + lock_wait))
  while :; do
    if "${sudo[@]}" apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" 2>&1 | tee "$log"; then
      return 0
    fi
    if ! grep -qE 'Could not get lock|Unable to acquire|Unable to lock' "$log" || [ "$SECONDS" -ge "$deadline" ]; then
      return 1
    fi
    echo "install-deps: another package manager holds the lock; waiting" >&2
    sleep 5
  done
}
apt_get update
apt_get install -y --no-install-recommends "${missing[@]}"
