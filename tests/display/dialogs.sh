#!/usr/bin/env bash
# Dialogs on a real screen without a window manager, in a program logged in by itself with 4
# cameras moving: the dialogs of the Settings menu, then where dialogs open.
source "$(dirname "$0")/lib.sh"
dt_init "$1"
dt_start_live 4
dt_cases settings-menu dialogs-placement
