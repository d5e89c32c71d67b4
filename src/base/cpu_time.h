// The processor time of the calling thread, from the operating system
// (cpu_time_posix.cpp, cpu_time_win32.cpp; the build links exactly one).
#pragma once

namespace odls::platform {

// Seconds of processor time (user and system) the calling thread has used:
// what a piece of work cost on the thread that ran it, whatever else the
// process ran meanwhile.  0 where the clock cannot be read.
double ThreadCpuSeconds();

}  // namespace odls::platform
