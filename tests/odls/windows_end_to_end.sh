#!/usr/bin/env bash
# End-to-end checks of the Windows build: runs odls.exe under Wine with piped
# input and compares the bytes written and the exit code.
#   windows_end_to_end.sh WINE_RUN ODLS_EXE LAUNCHER ORDER [NATIVE_ODLS]
# WINE_RUN is cmake/wine-run.sh (WINEPREFIX set by the caller), LAUNCHER
# null_handle_launcher.exe (starts a program without stdin or stdout), ORDER
# the committed order of the 1152 transpose squares (one square a line, 64
# digits), against which the whole output of choice 3 is compared.  With
# NATIVE_ODLS, runs of the fixed and the transpose schema are compared with
# the native build's runs of the same input.  The frequency, the pace and the error site differ
# from run to run and build to build, and are masked before comparing.
set -u
run=$1
exe=$2
launcher=$3
order=$4
native=${5:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

mask() {
  sed -E 's/^Current CPU frequency is -?[0-9]+\.[0-9]{2} GHz\r$/Current CPU frequency is F GHz\r/
          s/pace: -?[0-9]+\.[0-9]{2} ODLS\/s\r$/pace: P ODLS\/s\r/
          s/Runtime error (...) at [0-9A-F]{8}\r$/Runtime error \1 at XXXXXXXX\r/'
}

menu=$'Measuring CPU frequency...\r\nCurrent CPU frequency is F GHz\r\n\r\nSelect the schema: \r\n'
menu+=$' 1 - random\r\n 2 - ODLS\r\n 3 - classical SODLS\r\n\r\nSchema: '
unsupported=$'Selected schema is unsupported\r\n'
invalid=$'Runtime error 106 at XXXXXXXX\r\n'

report() {  # name, got code, want code, got file, want file
  if [ "$2" = "$3" ] && cmp -s "$4" "$5"; then
    passed=$((passed + 1))
    echo "ok   $1"
  else
    failed=$((failed + 1))
    echo "FAIL $1: exit code $2, expected $3"
    diff <(od -c "$5") <(od -c "$4") | head -20
  fi
}

# check NAME INPUT CODE TEXT: INPUT piped in, TEXT expected after masking.
check() {
  printf '%s' "$2" | "$run" "$exe" >"$work/raw"
  local code=$?
  mask <"$work/raw" >"$work/got"
  printf '%s' "$4" >"$work/want"
  report "$1" "$code" "$3" "$work/got" "$work/want"
}

# Guard against a Wine that runs nothing and exits 0 (a 64-bit-only Wine
# with a 32-bit program): the first check needs a known text and code.
check "abc: run-time error 106" $'abc\n' 106 "$menu$invalid"
if [ "$failed" -ne 0 ]; then
  echo "the program did not run under Wine (is the 32-bit wine32 installed?)"
  echo "0 passed, 1 failed"
  exit 1
fi

check "empty input" '' 0 "$menu$unsupported"
check "choice 4" $'4\n' 0 "$menu$unsupported"
check "choice -1" $'-1\n' 0 "$menu$unsupported"
check "choice \$FFFFFFFF" $'$FFFFFFFF\n' 0 "$menu$unsupported"
check "empty lines, 0x4 and more words" $'\r\n\r\n  0x4 and more\n' 0 "$menu$unsupported"
check "Ctrl+Z ends the input" $'\x1a3\n' 0 "$menu$unsupported"
check "-2147483648 without a line end" '-2147483648' 0 "$menu$unsupported"
check "3x" $'3x\n' 106 "$menu$invalid"
check "2147483648" $'2147483648\n' 106 "$menu$invalid"
check "lone \$" $'$\n' 106 "$menu$invalid"

# A full disk: WriteFile fails with ERROR_DISK_FULL (112).
printf '4\n' | "$run" "$exe" >/dev/full
code=$?
: >"$work/none"
report "standard output full: error 112" "$code" 112 "$work/none" "$work/none"

# The reader of the output pipe has gone: the write fails with ERROR_NO_DATA
# (232) on Windows, ERROR_PIPE_NOT_CONNECTED (233) under Wine.
printf '4\n' | "$run" "$exe" | true
code=${PIPESTATUS[1]}
[ "$code" = 232 ] && code=233
report "broken output pipe: error 232/233" "$code" 233 "$work/none" "$work/none"

# No standard input handle: the read of the choice fails with 104.
printf '' | "$run" "$launcher" stdin "$exe" >"$work/raw"
code=$?
mask <"$work/raw" >"$work/got"
printf '%s' "${menu}Runtime error 104 at XXXXXXXX"$'\r\n' >"$work/want"
report "no standard input: run-time error 104" "$code" 104 "$work/got" "$work/want"

# No standard output handle: the first write fails with 105.
printf '4\n' | "$run" "$launcher" stdout "$exe" >"$work/raw"
code=$?
report "no standard output: exit code 105" "$code" 105 "$work/raw" "$work/none"

# The same with an input that stays open and silent: 105 comes at the first
# line, before the measurement and the read, so the program ends long before
# the input does (a program that went on to read would be stopped by timeout).
exec 3< <(exec sleep 90 2>/dev/null)
sleeper=$!
timeout 60 "$run" "$launcher" stdout "$exe" <&3 >"$work/raw"
code=$?
exec 3<&-
kill "$sleeper" 2>/dev/null
report "no standard output, input open: exit code 105 at once" "$code" 105 "$work/raw" "$work/none"

# Choice 3: the whole transpose tree, every report in the committed order.
printf '3\n' | "$run" "$exe" >"$work/raw"
code=$?
mask <"$work/raw" >"$work/got"
{
  printf '%s' "$menu"
  awk '{
    for (r = 0; r < 8; ++r) {
      for (c = 1; c <= 8; ++c) printf " %s", substr($0, r * 8 + c, 1)
      printf "\r\n"
    }
    printf "ODLS found: %d, pace: P ODLS/s\r\n\r\n", NR
  }' "$order"
  printf 'OK\r\n'
} >"$work/want"
report "choice 3: the 1152 squares in the committed order" "$code" 0 "$work/got" "$work/want"

if [ -n "$native" ]; then
  for choice in "2 (fixed schema)" "3 (transpose schema)"; do
    printf '%s\n' "${choice%% *}" | "$native" | mask >"$work/want"
    want=${PIPESTATUS[1]}
    printf '%s\n' "${choice%% *}" | "$run" "$exe" | mask >"$work/got"
    code=${PIPESTATUS[1]}
    report "choice $choice as the native build" "$code" "$want" "$work/got" "$work/want"
  done
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
