#!/bin/sh
# The sessions that a section of the README shows are the programs' output:
# every indented "$ command" line of the section is run by sh in an empty
# folder, with BUILD (the folder of the built programs) first on the PATH,
# and the indented lines below it, up to the next command or the end of the
# block, must be its standard output.  The section runs from its "## "
# heading to the next one.
#   readme_sessions.sh README "HEADING" BUILD
readme=$1
heading=$2
build=$(cd "$3" && pwd) || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v heading="## $heading" '
  $0 == heading { on = 1; next }
  on && /^## / { exit }
  on { print }' "$readme" >"$work/section"
[ -s "$work/section" ] || { echo "no section '$heading' in $readme"; exit 1; }
mkdir "$work/run"
failed=0
commands=0
# Split the section into command files (cmd.K) and expected outputs (out.K).
awk -v dir="$work" '
  /^    \$ / { k++; cmd = dir "/cmd." k; out = dir "/out." k; sub(/^    \$ /, "");
             print > cmd; close(cmd); printf "" > out; inblock = 1; next }
  inblock && /^    / { sub(/^    /, ""); print >> out; next }
  inblock && /^$/ { print "" >> out; next }
  { inblock = 0 }' "$work/section"
k=1
while [ -f "$work/cmd.$k" ]; do
  commands=$((commands + 1))
  # The block ends at a blank line before unindented text: trailing blank
  # lines belong to the prose, not to the output.
  sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$work/out.$k" >"$work/want.$k"
  (cd "$work/run" && PATH="$build:$PATH" sh "$work/cmd.$k") >"$work/got.$k" 2>"$work/err.$k"
  if ! cmp -s "$work/got.$k" "$work/want.$k"; then
    echo "README: \$ $(cat "$work/cmd.$k")"
    diff "$work/want.$k" "$work/got.$k" | head -20
    failed=$((failed + 1))
  fi
  k=$((k + 1))
done
[ "$commands" -gt 0 ] || { echo "no session in the section '$heading'"; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "$commands commands of '$heading' give the README's output"
