#!/bin/sh
# Runs a Windows executable under Wine for the tests of the cross build:
#   wine-run.sh PROGRAM.exe [ARGS...]
# Wine's own diagnostics, its debugger (which would write a crash trace into
# the program's output) and its desktop-menu writer are switched off, so the
# program's standard handles carry only what the program writes.
# WINEPREFIX must name a prefix made beforehand (wineboot --init): the build
# passes the one in its own folder.
set -e
: "${WINEPREFIX:?WINEPREFIX must name the Wine prefix of the build}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d"
exec wine "$@"
