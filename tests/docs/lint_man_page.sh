#!/bin/sh
# The manual page renders without a warning from groff (all warnings on)
# and, when it is installed, from mandoc's linter (style messages too).
#   lint_man_page.sh PAGE
page=$1
out=$(groff -ww -man -z "$page" 2>&1) || { echo "groff failed: $out"; exit 1; }
[ -z "$out" ] || { echo "groff: $out"; exit 1; }
if command -v mandoc >/dev/null 2>&1; then
  out=$(mandoc -T lint -W all "$page" 2>&1) || { echo "mandoc: $out"; exit 1; }
  [ -z "$out" ] || { echo "mandoc: $out"; exit 1; }
fi
echo "no warnings"
