#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, and only
# those that are missing; does nothing when everything is there.
#   tools/install-deps.sh build   g++, CMake, make, and the header-only CLI11
#                                 and nlohmann-json of odls-census: enough
#                                 for `make run`
#   tools/install-deps.sh package also dpkg-shlibdeps and file (CPack's .deb
#                                 dependencies) and the mingw-w64 cross
#                                 compiler: enough for `make package`
#   tools/install-deps.sh test    also GoogleTest, Google Benchmark, clang (the
#                                 second compiler and the fuzzing runtime),
#                                 32-bit Wine, and lintian, mandoc and groff
#                                 for the package and manual page checks
#   tools/install-deps.sh slurm   a one-node Slurm cluster for `make test-slurm`
#                                 (slurmctld, slurmd, the clients, munge; the
#                                 test starts them itself, the packages start
#                                 nothing), GNU parallel, strace and jq, with
#                                 which the test slows one part down and
#                                 compares the results, and shellcheck
set -euo pipefail

group=${1:-test}
case $group in
  build | package | test | slurm) ;;
  *) echo "install-deps.sh: unknown set '$group' (build, package, test, slurm)" >&2; exit 2 ;;
esac
if [ "$group" = slurm ]; then
  packages=(slurmctld slurmd slurm-client munge parallel strace jq shellcheck)
else
  packages=(g++ cmake make libcli11-dev nlohmann-json3-dev)
fi
if [ "$group" = package ] || [ "$group" = test ]; then
  packages+=(dpkg-dev file g++-mingw-w64-i686-posix)
fi
if [ "$group" = test ]; then
  packages+=(libgtest-dev libgmock-dev googletest libbenchmark-dev clang libclang-rt-dev
             wine wine32:i386 lintian mandoc groff-base)
fi

need=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0

echo "installing: ${need[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
# 32-bit Wine needs the i386 architecture.
if printf '%s\n' "${need[@]}" | grep -q ':i386$'; then
  dpkg --print-foreign-architectures | grep -qx i386 || "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update
"${sudo[@]}" apt-get install -y --no-install-recommends "${need[@]}"
