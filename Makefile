# Thin wrapper over CMake.  `make run` builds (Release) and starts the
# program; `make test` builds and runs every test suite.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run build deps-build deps-package deps-test test format-check test-release test-clang test-sanitize \
        test-tsan test-slurm test-windows test-package fuzz-short package install clean

run: build
	./build/program/odls

# The program alone: no test or benchmark libraries needed.
build: deps-build
	cmake -S . -B build/program -DCMAKE_BUILD_TYPE=Release -DODLS_BUILD_TESTS=OFF -DODLS_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build/program -j $(JOBS)

test: deps-test
	$(MAKE) format-check test-release test-slurm test-clang test-sanitize test-tsan fuzz-short test-windows test-package

# Every tracked C++ source as the repository's .clang-format lays it out.
CLANG_FORMAT ?= clang-format
format-check:
	git ls-files -z '*.cpp' '*.h' | xargs -0 $(CLANG_FORMAT) --dry-run -Werror

deps-build:
	tools/install-deps.sh build

deps-package:
	tools/install-deps.sh package

deps-test:
	tools/install-deps.sh test

test-release:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DODLS_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS)
	ctest --test-dir build/release --output-on-failure -j $(JOBS)

# The census as a Slurm job array (tools/slurm) on a one-node cluster that
# tests/slurm/cluster_test.sh starts in a temporary folder and stops again:
# 16 parts and the merge against a single run, a part cancelled and
# submitted again, a part requeued, each resumed from its checkpoint (under
# a minute).  Needs root or sudo, and is skipped with a line saying so
# otherwise; installs its packages itself (tools/install-deps.sh slurm).
test-slurm:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DODLS_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS) --target odls-census
	if command -v shellcheck >/dev/null; then shellcheck tools/slurm/*.sh tests/slurm/*.sh; fi
	tests/slurm/cluster_test.sh build/release/odls-census

# The Release suite built with clang++, its warnings errors too (the
# whole-tree runs, `slow`, and the `heavy` cases, larger runs of what
# lighter cases of theirs check, run in test-release only, as do the
# benchmarks and the shipped programs' unreached-function check, which
# are not built here).
test-clang:
	cmake -S . -B build/clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DODLS_WERROR=ON \
	  -DODLS_BUILD_BENCH=OFF -DODLS_SECTIONS_CHECK=OFF $(CMAKE_FLAGS)
	cmake --build build/clang -j $(JOBS)
	ctest --test-dir build/clang --output-on-failure -j $(JOBS) -LE 'slow|heavy'

# The suite built with ASan+UBSan, `slow` and `heavy` aside.  clang++, whose
# sanitizer build takes a third of g++'s CPU time and whose suite runs in
# three quarters of it (g++ builds and tests in test-release and the
# packages).
test-sanitize:
	cmake -S . -B build/sanitize -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DODLS_SANITIZE=ON -DODLS_WERROR=ON -DODLS_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build/sanitize -j $(JOBS)
	ctest --test-dir build/sanitize --output-on-failure -j $(JOBS) -LE 'slow|heavy'

# The tests that start threads or run a program that does (label `threads`,
# target odls_thread_tests: tests/CMakeLists.txt, which leaves out the
# `slow` and `heavy` cases and those that repeat in one thread what others
# check on several), built with ThreadSanitizer: the pool, the engine's threads
# and whole runs of the programs (the end-to-end tests, whose standard error
# must stay empty) with every access between threads checked.  clang++,
# whose TSan runs the search about twice as fast as g++'s.  The first
# report ends the process that made it (halt_on_error), so its test fails.
# The tests that cannot run under TSan (limits on the address space) skip
# themselves.
TSAN_BUILD := build/tsan
test-tsan:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DODLS_TSAN=ON -DODLS_WERROR=ON -DODLS_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target odls_thread_tests
	TSAN_OPTIONS="halt_on_error=1 $$TSAN_OPTIONS" \
	  ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -L threads

# The fuzz targets (fuzz/, clang's libFuzzer with ASan+UBSan), each for a
# bounded pass from a copy of the committed seed corpus (FUZZ_SECONDS each:
# CI's pass finds what the seeds lead to at once; longer runs find more).
# Longer runs:
#   build/fuzz/fuzz_real_format -runs=10000000 build/fuzz/corpus/real_format
FUZZ_SECONDS ?= 15
fuzz-short:
	cmake -S fuzz -B build/fuzz -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/fuzz -j $(JOBS)
	set -e; for target in read_choice real_format census_squares census_units mates_squares mates_units; do \
	  mkdir -p build/fuzz/corpus/$$target; \
	  cp fuzz/corpus/$$target/* build/fuzz/corpus/$$target/; \
	  build/fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/$$target- build/fuzz/corpus/$$target 2>build/fuzz/$$target.log \
	    || { tail -n 40 build/fuzz/$$target.log; exit 1; }; \
	  grep -E '^(Done|stat::number_of_executed_units)' build/fuzz/$$target.log | sed "s/^/fuzz_$$target: /"; \
	done

# The 32-bit Windows build (mingw-w64 i686), its unit tests and end-to-end
# checks run under Wine.  Needs the packages that .ci/run installs
# (g++-mingw-w64-i686-posix, wine, wine32:i386); installs nothing itself.
# Wine gets a prefix and a persistent server of its own, started detached
# from this shell's output (Wine's helper processes would otherwise hold the
# test pipes open), and stopped at the end.
WINDOWS_BUILD := build/windows
WINE_ENV := WINEPREFIX=$(CURDIR)/$(WINDOWS_BUILD)/wineprefix WINEDEBUG=-all \
            WINEDLLOVERRIDES="winemenubuilder.exe=d;winedbg.exe=d"
test-windows:
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DODLS_WERROR=ON -DODLS_BUILD_BENCH=OFF \
	  -DODLS_NATIVE_EXE=$$([ -x build/release/odls ] && echo $(CURDIR)/build/release/odls)
	mkdir -p $(WINDOWS_BUILD)/wineprefix
	$(WINE_ENV) wineserver -p </dev/null >/dev/null 2>&1
	$(WINE_ENV) wineboot --init </dev/null >/dev/null 2>&1
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)
	$(WINE_ENV) ctest --test-dir $(WINDOWS_BUILD) --output-on-failure -j $(JOBS) -LE 'slow|heavy'; \
	  status=$$?; $(WINE_ENV) wineserver -k </dev/null >/dev/null 2>&1; exit $$status

# The Debian package and the Windows zip (cmake/packaging.cmake), made by
# CPack from Release builds without tests: build/package-native with the
# compiler and linker flags of Debian's own packages (dpkg-buildflags, all
# hardening on), and build/windows-program (the static i686 cross build).
PACKAGES := build/packages
DEB_FLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get
package: deps-package
	cmake -S . -B build/package-native -DCMAKE_BUILD_TYPE=Release \
	  -DODLS_BUILD_TESTS=OFF -DODLS_BUILD_BENCH=OFF \
	  "-DCMAKE_CXX_FLAGS=$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
	  "-DCMAKE_EXE_LINKER_FLAGS=$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build build/package-native -j $(JOBS)
	cmake -S . -B build/windows-program -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DODLS_BUILD_TESTS=OFF -DODLS_BUILD_BENCH=OFF
	cmake --build build/windows-program -j $(JOBS)
	rm -rf $(PACKAGES)
	cd build/package-native && cpack -B $(CURDIR)/$(PACKAGES)
	cd build/windows-program && cpack -B $(CURDIR)/$(PACKAGES)
	rm -rf $(PACKAGES)/_CPack_Packages
	@ls -l $(PACKAGES)

# Both packages tried as a user gets them (tests/package/try_packages.sh):
# lintian on the .deb, which is then installed, run through the end-to-end
# and terminal tests of build/release and removed again (odls-census and
# odls-mates with it); the zip unpacked and its odls.exe run through the
# Windows end-to-end checks under Wine, odls-census.exe and odls-mates.exe
# against the native build's output.  Needs
# test-release and test-windows first (their test programs and Wine prefix),
# and root or sudo for dpkg.
test-package: package
	$(WINE_ENV) wineserver -p </dev/null >/dev/null 2>&1 || true  # fails when one is running
	$(WINE_ENV) tests/package/try_packages.sh $(PACKAGES) build/release $(WINDOWS_BUILD); \
	  status=$$?; $(WINE_ENV) wineserver -k </dev/null >/dev/null 2>&1; exit $$status

install: build
	cmake --install build/program --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf build
