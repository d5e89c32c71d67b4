# Cross build for 32-bit x86 Windows with Debian's mingw-w64 toolchain.
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
# The -posix compiler variant is needed: only its thread model has
# std::thread and std::mutex.  Everything is linked statically so that the
# executables start without the toolchain's runtime DLLs.  Tests run through
# Wine (see cmake/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(ODLS_MINGW_PREFIX i686-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${ODLS_MINGW_PREFIX}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${ODLS_MINGW_PREFIX}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${ODLS_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ODLS_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test executables run under Wine, in a prefix inside the build folder (made
# by `wineboot --init` before the tests; `make test-windows` does that).
set(ODLS_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix for running the tests")
set(CMAKE_CROSSCOMPILING_EMULATOR env WINEPREFIX=${ODLS_WINEPREFIX} ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
