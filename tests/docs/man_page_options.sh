#!/bin/sh
# The manual page documents every long option that the program's --help
# names, and under EXIT STATUS exactly the exit codes 0 to 3 that the help's
# footer gives.
#   man_page_options.sh PROGRAM PAGE
program=$1
page=$2
help=$("$program" --help) || { echo "$program --help failed"; exit 1; }
options=$(printf '%s\n' "$help" | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || { echo "no options in the help of $program"; exit 1; }
missing=""
for option in $options; do
  escaped=$(printf '%s' "$option" | sed 's/-/\\-/g')
  grep -qF -- "$escaped" "$page" || missing="$missing $option"
done
[ -z "$missing" ] || { echo "$page lacks$missing"; exit 1; }
status=$(sed -n '/^\.SH "EXIT STATUS"/,/^\.SH /p' "$page" | sed -n '/^\.TP$/{n;p;}')
[ "$(printf '%s\n' "$status" | tr '\n' ' ')" = ".B 0 .B 1 .B 2 .B 3 " ] ||
  { echo "$page: the exit codes under EXIT STATUS are:" $status; exit 1; }
echo "$(printf '%s\n' "$options" | wc -l) options and the exit codes 0 to 3 documented"
