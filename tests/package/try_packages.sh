#!/usr/bin/env bash
# Tries the two packages of `make package` as a user gets them:
#   try_packages.sh PACKAGES RELEASE_BUILD WINDOWS_BUILD
# PACKAGES holds exactly one odls_<version>_amd64.deb and one
# odls-<version>-win32.zip.  The .deb must pass lintian without errors or
# warnings, ship its files where Debian expects them and carry the licence of
# LICENSE in a machine-readable copyright file; it is installed with dpkg,
# the installed /usr/bin/odls runs the end-to-end, terminal and documented
# session tests of RELEASE_BUILD (ODLS_TEST_PROGRAM points them at it), and
# the package is removed again.  The zip is unpacked: the README and the licence as text
# files with CR LF line ends, and odls.exe, which must be a static 32-bit
# program and pass tests/odls/windows_end_to_end.sh under Wine
# (WINEPREFIX set by the caller, the prefix of WINDOWS_BUILD, whose
# null_handle_launcher.exe is used), with its runs of choices 2 and 3
# compared with RELEASE_BUILD's odls.  odls-census comes with both: in the
# .deb with its manual page, run through RELEASE_BUILD's census end-to-end
# tests (ODLS_CENSUS_TEST_PROGRAM), and as odls-census.exe in the zip, whose
# order-7 census under Wine must be the native build's.  odls-mates too:
# in the .deb with its manual page, /usr/bin/odls-mates giving RELEASE_BUILD's
# odls-mates output on a few squares (readable, JSON and --list) and its
# version, and as odls-mates.exe in the zip, static and the same under Wine.
set -u
packages=$1
release=$2
windows=$3
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
installed=0
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
cleanup() {
  if [ "$installed" -eq 1 ]; then "${sudo[@]}" dpkg -r odls >/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAIL $*"
  failed=$((failed + 1))
}
ok() { echo "ok   $*"; }

# odls-mates on a few squares, compared with RELEASE_BUILD's: order 4, one
# with a mate and one that is not diagonal Latin (the run goes on, exit 1),
# readable; order 8, two self-orthogonal squares on a line each and one in
# rows, as JSON and with --list.  Each run's standard output, standard error
# (CR LF read as LF), exit code and list must be those of the same runs of
# RELEASE_BUILD's odls-mates.
#   mates_same NAME COMMAND...  (COMMAND...: what runs odls-mates; output in $work/NAME.*)
mates_runs() {  # mates_runs NAME COMMAND..., in the current folder
  local name=$1
  shift
  printf '%s\n' 0123230132101032 0123230132101023 | "$@" >"$name.4.out" 2>"$name.4.err"
  echo $? >>"$name.4.out"
  { printf '%s\n' 0123456723016745376251045674301215407326745612304217065360352471 \
                  0123456723016745647520317564312017425306421706533650721450361472
    printf '%s\n' 01234567 23017654 45673210 76541032 32105476 10326745 54760123 67452301; } |
    "$@" --json --list "$name.list" >"$name.8.out" 2>"$name.8.err"
  echo $? >>"$name.8.out"
}
mates_same() {
  local prefix=$work/$1 file native
  native=$(cd "$release" && pwd)/odls-mates
  (cd "$work" && { mates_runs "$1" "${@:2}"; mates_runs "$1-release" "$native"; })
  if [ "$(tail -n 1 "$prefix-release.4.out")" != 1 ] || [ "$(tail -n 1 "$prefix-release.8.out")" != 0 ] ||
     [ ! -s "$prefix-release.list" ] || [ ! -s "$prefix-release.4.err" ]; then
    echo "  $native: not the exit codes 1 and 0, a list and a message"
    return 1
  fi
  for file in 4.out 4.err 8.out 8.err list; do
    tr -d '\r' <"$prefix.$file" | cmp -s - "$prefix-release.$file" ||
      { echo "  odls-mates differs in $file:"; diff <(tr -d '\r' <"$prefix.$file") "$prefix-release.$file" | head -10; return 1; }
  done
}

one() {  # the single file matching a pattern in $packages
  # shellcheck disable=SC2206  # $1 is a glob pattern, expanded here on purpose
  local matches=("$packages"/$1)
  if [ ${#matches[@]} -ne 1 ] || [ ! -f "${matches[0]}" ]; then
    echo "expected one $1 in $packages, found: ${matches[*]}" >&2
    exit 1
  fi
  echo "${matches[0]}"
}
suites=(odls/driver_e2e_test odls/driver_pty_test docs/docs_session_test)
for needed in "$release/odls" "${suites[@]/#/$release/tests/}" \
              "$release/odls-census" "$release/tests/odls-census/census_app_e2e_test" "$release/odls-mates" \
              "$windows/tests/odls/null_handle_launcher.exe"; do
  [ -x "$needed" ] || { echo "$needed is missing: build it first (make test-release test-windows)" >&2; exit 1; }
done
deb=$(one 'odls_*_amd64.deb') || exit 1
zip=$(one 'odls-*-win32.zip') || exit 1
version=$(sed -nE 's/^project\(odls VERSION ([0-9.]+) .*/\1/p' "$source_dir/CMakeLists.txt")
[ "$deb" = "$packages/odls_${version}_amd64.deb" ] || fail "the .deb is not of version $version: $deb"
[ "$zip" = "$packages/odls-${version}-win32.zip" ] || fail "the zip is not of version $version: $zip"

# --- the Debian package ----------------------------------------------------
# Errors and warnings fail; the rest (information, pedantic tags) is listed.
if lintian --fail-on error,warning --display-info "$deb" >"$work/lintian" 2>&1; then
  ok "lintian: no errors or warnings"
else
  fail "lintian"
fi
sed 's/^/  lintian: /' "$work/lintian"

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's,^\./,/,' >"$work/contents"
for path in /usr/bin/odls /usr/share/man/man1/odls.1.gz /usr/share/doc/odls/README.md \
            /usr/share/doc/odls/copyright /usr/share/doc/odls/changelog.gz; do
  grep -qx "$path" "$work/contents" || fail "the .deb lacks $path"
done
# odls-census and odls-mates and their manual pages, beside odls's files.
for path in /usr/bin/odls-census /usr/share/man/man1/odls-census.1.gz \
            /usr/bin/odls-mates /usr/share/man/man1/odls-mates.1.gz; do
  grep -qx "$path" "$work/contents" || fail "the .deb lacks $path"
done
[ "$(grep -vc '/$' "$work/contents")" = 9 ] || fail "the .deb ships other files: $(grep -v '/$' "$work/contents")"
for field in Maintainer Description Section; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the .deb has no $field"
done
# dpkg-shlibdeps found the C and C++ libraries that the binary links.
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libgcc-s1; do
  [[ $depends == *"$lib ("* ]] || fail "Depends lacks $lib: $depends"
done
ok "the .deb's files and fields (Depends: $depends)"
# The copyright file is machine-readable and names the holder and the
# licence of LICENSE, whose text (below its copyright line) it carries in
# full.
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/odls/copyright >"$work/copyright"
license_text() {  # the text of the stand-alone "License: MIT" paragraph, unfolded
  awk 'blank && /^License: MIT$/ { on = 1; next }
       on && /^$/ { exit }
       on { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }
       { blank = $0 == "" }' "$1"
}
if head -n 1 "$work/copyright" |
     grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' &&
   grep -qx 'Files: \*' "$work/copyright" && grep -qx 'License: MIT' "$work/copyright" &&
   grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" "$work/copyright" &&
   ! grep -qi 'all rights reserved' "$work/copyright" &&
   license_text "$work/copyright" | cmp -s - <(sed '1,/^Copyright/d' "$source_dir/LICENSE" | sed '/./,$!d'); then
  ok "copyright: machine-readable, the MIT licence of LICENSE"
else
  fail "copyright is not the machine-readable MIT licence of LICENSE"
  cat "$work/copyright"
fi

if "${sudo[@]}" dpkg -i "$deb" >"$work/dpkg" 2>&1; then
  installed=1
  ok "dpkg -i"
else
  fail "dpkg -i"
  cat "$work/dpkg"
fi
if [ "$installed" -eq 1 ]; then
  [ "$(dpkg-query -W -f '${Version}' odls)" = "$version" ] || fail "installed version differs"
  man_warnings=$(zcat /usr/share/man/man1/odls.1.gz | groff -ww -man -z 2>&1)
  [ -z "$man_warnings" ] || fail "the installed manual page: $man_warnings"
  for path in "${suites[@]}"; do
    suite=${path#*/}
    if ODLS_TEST_PROGRAM=/usr/bin/odls "$release/tests/$path" >"$work/$suite" 2>&1; then
      ok "/usr/bin/odls: $suite ($(grep -c '^\[       OK \]' "$work/$suite") tests)"
    else
      fail "/usr/bin/odls: $suite"
      grep -v '^\[ RUN      \]' "$work/$suite" | tail -40
    fi
  done
  # The installed odls-census: its manual page, and its end-to-end tests.
  man_warnings=$(zcat /usr/share/man/man1/odls-census.1.gz | groff -ww -man -z 2>&1)
  [ -z "$man_warnings" ] || fail "the installed manual page of odls-census: $man_warnings"
  suite=census_app_e2e_test
  if ODLS_CENSUS_TEST_PROGRAM=/usr/bin/odls-census "$release/tests/odls-census/$suite" >"$work/$suite" 2>&1; then
    ok "/usr/bin/odls-census: $suite ($(grep -c '^\[       OK \]' "$work/$suite") tests)"
  else
    fail "/usr/bin/odls-census: $suite"
    grep -v '^\[ RUN      \]' "$work/$suite" | tail -40
  fi
  # The installed odls-mates: its manual page, its version, and the output
  # of the build's own on a few squares.
  man_warnings=$(zcat /usr/share/man/man1/odls-mates.1.gz | groff -ww -man -z 2>&1)
  [ -z "$man_warnings" ] || fail "the installed manual page of odls-mates: $man_warnings"
  [ "$(/usr/bin/odls-mates --version)" = "odls-mates $version" ] || fail "/usr/bin/odls-mates --version"
  if mates_same mates-deb /usr/bin/odls-mates; then
    ok "/usr/bin/odls-mates: the output of the build's own on squares of orders 4 and 8"
  else
    fail "/usr/bin/odls-mates: not the output of $release/odls-mates"
  fi
  if "${sudo[@]}" dpkg -r odls >"$work/dpkg" 2>&1; then
    installed=0
    ok "dpkg -r"
  else
    fail "dpkg -r"
    cat "$work/dpkg"
  fi
  dpkg-query -W -f '${db:Status-Status}' odls 2>/dev/null | grep -qx installed &&
    fail "odls is still installed"
  for path in /usr/bin/odls /usr/share/man/man1/odls.1.gz /usr/share/doc/odls /usr/bin/odls-census \
              /usr/share/man/man1/odls-census.1.gz /usr/bin/odls-mates /usr/share/man/man1/odls-mates.1.gz; do
    [ ! -e "$path" ] || fail "$path is left after dpkg -r"
  done
fi

# --- the Windows zip --------------------------------------------------------
top=odls-${version}-win32
(cd "$work" && cmake -E tar xf "$OLDPWD/$zip") || fail "unpacking the zip"
(cd "$work" && find "$top" -type f | LC_ALL=C sort) >"$work/files"
printf '%s\n' "$top/LICENSE.txt" "$top/README.txt" "$top/odls-census.exe" "$top/odls-mates.exe" "$top/odls.exe" | cmp -s - "$work/files" ||
  fail "the zip holds: $(tr '\n' ' ' <"$work/files")"
# README.txt and LICENSE.txt are README.md and LICENSE with CR LF line ends.
for pair in README.txt:README.md LICENSE.txt:LICENSE; do
  text=$work/$top/${pair%%:*}
  source=$source_dir/${pair#*:}
  if [ "$(grep -c $'\r$' "$text")" = "$(wc -l <"$text")" ] && [ -s "$text" ] &&
     tr -d '\r' <"$text" | cmp -s - "$source"; then
    ok "${pair%%:*}: ${pair#*:} with CR LF line ends"
  else
    fail "${pair%%:*} is not ${pair#*:} with CR LF line ends"
  fi
done
exe=$work/$top/odls.exe
file -b "$exe" | grep -q '^PE32 executable (console) Intel 80386' || fail "odls.exe: $(file -b "$exe")"
# Static: no DLLs beyond those of Windows itself.
dlls=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\tDLL Name: //p' | tr '[:upper:]' '[:lower:]')
[ -n "$dlls" ] || fail "odls.exe: no DLL imports found"
if grep -vqxE 'kernel32\.dll|msvcrt\.dll|advapi32\.dll|user32\.dll|api-ms-win-.*\.dll' <<<"$dlls"; then
  fail "odls.exe needs other DLLs: $(tr '\n' ' ' <<<"$dlls")"
else
  ok "odls.exe: a static 32-bit console program ($(tr '\n' ' ' <<<"$dlls"))"
fi
if bash "$source_dir/tests/odls/windows_end_to_end.sh" "$source_dir/cmake/wine-run.sh" "$exe" \
     "$windows/tests/odls/null_handle_launcher.exe" "$source_dir/tests/search/data/transpose_order.txt" \
     "$release/odls" >"$work/wine" 2>&1; then
  ok "odls.exe under Wine: $(tail -n 1 "$work/wine")"
else
  fail "odls.exe under Wine"
  cat "$work/wine"
fi

# odls-census.exe: static like odls.exe, and under Wine the same census as
# the native build (the seconds aside), its usage error and its version.
census_exe=$work/$top/odls-census.exe
file -b "$census_exe" | grep -q '^PE32 executable (console) Intel 80386' ||
  fail "odls-census.exe: $(file -b "$census_exe")"
census_dlls=$(i686-w64-mingw32-objdump -p "$census_exe" | sed -n 's/^\tDLL Name: //p' | tr '[:upper:]' '[:lower:]')
if [ -z "$census_dlls" ] || grep -vqxE 'kernel32\.dll|msvcrt\.dll|advapi32\.dll|user32\.dll|api-ms-win-.*\.dll' <<<"$census_dlls"; then
  fail "odls-census.exe needs other DLLs: $(tr '\n' ' ' <<<"$census_dlls")"
fi
no_seconds() { tr -d '\r' | grep -v '^seconds'; }
wine_census() { bash "$source_dir/cmake/wine-run.sh" "$census_exe" "$@" </dev/null; }
census_native=$("$release/odls-census" --order 7 | no_seconds)
census_wine=$(wine_census --order 7 2>"$work/census-wine.err" | no_seconds)
if [ -n "$census_native" ] && [ "$census_native" = "$census_wine" ] && [ ! -s "$work/census-wine.err" ]; then
  ok "odls-census.exe under Wine: the order-7 census of the native build"
else
  fail "odls-census.exe under Wine: the order-7 census differs"
  diff <(echo "$census_native") <(echo "$census_wine") | head -20
  head -5 "$work/census-wine.err"
fi
wine_census --order 11 >"$work/census-usage.out" 2>"$work/census-usage.err"
status=$?
[ "$status" = 2 ] && [ ! -s "$work/census-usage.out" ] &&
  [ "$(tr -d '\r' <"$work/census-usage.err")" = "odls-census: --order: Value 11 not in range 1 to 10" ] ||
  fail "odls-census.exe --order 11: exit $status, $(head -c 200 "$work/census-usage.err")"
[ "$(wine_census --version | tr -d '\r')" = "odls-census $version" ] || fail "odls-census.exe --version"

# odls-mates.exe: static like odls.exe, and under Wine the output of the
# native build, and its version.
mates_exe=$work/$top/odls-mates.exe
file -b "$mates_exe" | grep -q '^PE32 executable (console) Intel 80386' ||
  fail "odls-mates.exe: $(file -b "$mates_exe")"
mates_dlls=$(i686-w64-mingw32-objdump -p "$mates_exe" | sed -n 's/^\tDLL Name: //p' | tr '[:upper:]' '[:lower:]')
if [ -z "$mates_dlls" ] || grep -vqxE 'kernel32\.dll|msvcrt\.dll|advapi32\.dll|user32\.dll|api-ms-win-.*\.dll' <<<"$mates_dlls"; then
  fail "odls-mates.exe needs other DLLs: $(tr '\n' ' ' <<<"$mates_dlls")"
fi
if mates_same mates-wine bash "$source_dir/cmake/wine-run.sh" "$mates_exe"; then
  ok "odls-mates.exe under Wine: the output of the native build on squares of orders 4 and 8"
else
  fail "odls-mates.exe under Wine: not the output of the native build"
fi
[ "$(bash "$source_dir/cmake/wine-run.sh" "$mates_exe" --version </dev/null | tr -d '\r')" = "odls-mates $version" ] ||
  fail "odls-mates.exe --version"

echo "package checks: $failed failed"
[ "$failed" -eq 0 ]
