// The progress line on standard error: done/total units, the time elapsed
// and an estimate of the time left, rewritten in place (CR) about four
// times a second once the run has taken a second, and cleared at the end.
// Only when standard error is a terminal; otherwise it writes nothing.
//
// The environment variable ODLS_PROGRESS_SECONDS (read once) moves the
// first line from 1 s to that many seconds, and the rewrites to a quarter
// of it (1 ms at least).  At 0 the first line is drawn by the constructor,
// so it shows the units resumed and nothing else: what the tests read,
// whatever the machine's speed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace odls::io {

class TProgress {
 public:
  // total: the units of the run (0 for a run without units: elapsed only).
  // done: those already finished (resumed from a checkpoint).  noun: what
  // the units are called on the line.
  TProgress(std::string what, std::size_t total, std::size_t done, std::string noun = "units");
  TProgress(const TProgress&) = delete;
  TProgress& operator=(const TProgress&) = delete;
  ~TProgress();  // clears the line

  void Advance();  // one more unit done

  // The line for `done` of `total` after `elapsed` seconds, whose units
  // before it (`resumed`) took no time of this run.
  static std::string Line(const std::string& what, std::size_t done, std::size_t total,
                          std::size_t resumed, double elapsed, const std::string& noun = "units");

  // True when standard error is a terminal.
  static bool OnTerminal();

 private:
  void Tick();
  void Draw();  // the line now (Mutex_ held)

  std::string What_;
  std::string Noun_;
  std::size_t Total_;
  std::size_t Resumed_;
  std::size_t Done_;
  std::chrono::steady_clock::time_point Start_;
  std::chrono::steady_clock::duration First_;  // the wait before the first line
  std::chrono::steady_clock::duration Every_;  // between the lines after it
  std::size_t Width_ = 0;                      // the longest line shown; 0 while none is
  bool Stop_ = false;
  std::mutex Mutex_;
  std::condition_variable Wake_;
  std::thread Ticker_;
};

}  // namespace odls::io
