#!/usr/bin/env bash
# Under the openbox window manager, in a program logged in by itself with 4 empty windows: the live
# camera tree's gestures, then the main window's caption buttons and full screen with the cameras
# the gestures opened.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_empty openbox
dt_cases tree wm
