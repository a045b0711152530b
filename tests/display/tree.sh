#!/usr/bin/env bash
# The live camera tree's gestures on a real screen without a window manager, in a program logged in
# by itself with 4 empty windows.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_empty
dt_cases tree
