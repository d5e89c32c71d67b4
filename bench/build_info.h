// What the benchmarks print about their own build, so that a figure in
// bench/results/ names the compiler and the flags that made it.  The flags
// come from CMake (ODLS_BENCH_FLAGS, bench/CMakeLists.txt).
#pragma once

#if defined(__clang__)
#define ODLS_BENCH_COMPILER "clang++ " __VERSION__
#elif defined(__GNUC__)
#define ODLS_BENCH_COMPILER "g++ " __VERSION__
#else
#define ODLS_BENCH_COMPILER "unknown compiler"
#endif

#ifndef ODLS_BENCH_FLAGS
#define ODLS_BENCH_FLAGS "(not given)"
#endif
