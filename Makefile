# Thin wrapper over CMake.  `make run` builds (Release) and starts the
# program; `make test` builds and runs every test suite.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: run build test test-release test-sanitize install clean

run: build
	./build/release/odls

build:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS)

test: test-release test-sanitize

test-release:
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DODLS_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build/release -j $(JOBS)
	ctest --test-dir build/release --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DODLS_SANITIZE=ON -DODLS_WERROR=ON -DODLS_BUILD_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build/sanitize -j $(JOBS)
	ctest --test-dir build/sanitize --output-on-failure -j $(JOBS) -LE slow

install: build
	cmake --install build/release --prefix $(or $(PREFIX),/usr/local)

clean:
	rm -rf build
