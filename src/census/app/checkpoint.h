// The checkpoint file of a census run: one line of JSON naming the run
// (order, part, units), then one line per finished unit, its result.  Lines
// are appended whole, each by one write, and the file is read back the same
// way: a last line cut short by a killed run (no newline, or not JSON) is
// dropped, and rewritten away before anything is appended, so a run started
// again with the file resumes with every unit recorded once.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "census/app/results.h"
#include "census/census.h"

namespace odls::census::app {

class TCheckpoint {
 public:
  TCheckpoint() = default;
  TCheckpoint(const TCheckpoint&) = delete;
  TCheckpoint& operator=(const TCheckpoint&) = delete;
  ~TCheckpoint();

  enum class TOpen { kOk, kBadFile, kIoError };

  // Reads the file if it exists (its units must be units of this run) or
  // creates it with the run's line.  Error: "FILE:LINE: why" or "FILE: why".
  TOpen Open(const std::string& path, int order, const TPart& part, std::size_t units,
             std::string& error);

  // The units the file held when opened, in file order.
  const std::vector<TUnitResult>& Resumed() const { return Resumed_; }

  // Appends one finished unit.  False with a message when the write fails.
  bool Record(const TUnitResult& unit, std::string& error);

 private:
  std::string Path_;
  std::FILE* File_ = nullptr;
  std::vector<TUnitResult> Resumed_;
};

}  // namespace odls::census::app
