#!/usr/bin/env bash
# The live camera tree's gestures again, under the openbox window manager.
exec "$(dirname "$0")/tree.sh" "$1" openbox
