// The checkpoint file of a census run (unit_file.h): one line of JSON naming
// the run (order, part, units), then one line per finished unit, its result.
// Lines are appended whole, each by one write, and the file is read back
// the same way: a last line without its newline, cut short by a killed run,
// is dropped and cut off the file before anything is appended, so a run
// started again with the file resumes with every unit recorded once.
//
// The file is only ever appended to or cut back to its whole lines, in
// place: a symbolic link is followed, and the file keeps its mode, owner
// and links.  A path that holds anything else than a checkpoint of this
// run (a folder, a device, a pipe, a file with a line that is no line of
// this run's checkpoint) is left as it is, and Open fails.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "census/census.h"
#include "io/part.h"
#include "io/run_file.h"

namespace odls::census::app {

// The file of a checkpoint, whatever its lines hold (the census's units
// here, the pieces of one scheme in scheme_parts.h): io/run_file.h.
using TCheckpointOpen = io::TCheckpointOpen;
using TCheckpointFile = io::TCheckpointFile;

class TCheckpoint {
 public:
  using TOpen = TCheckpointOpen;

  // Reads the file if it exists (its units must be units of this run) or
  // creates it with the run's line.  An empty file, or one that holds the
  // start of the run's line alone, is taken as new.  Error: "FILE:LINE:
  // why" or "FILE: why".
  TOpen Open(const std::string& path, int order, const io::TPart& part, std::size_t units,
             std::string& error);

  // The units the file held when opened, in file order.
  const std::vector<TUnitResult>& Resumed() const { return Resumed_; }

  // The units of the whole run (those resumed and those run since) against
  // each other (CheckMainClassesAcross): false with "FILE:LINE: why" naming
  // the resumed unit at fault.
  bool CheckAcross(const std::vector<TUnitResult>& all, std::string& error) const;

  // `k` of the resumed units, drawn by unit position (io/run_file.h), run
  // again with `search` and compared with their lines: false with
  // "FILE:LINE: why" at the first key that differs.
  bool Verify(std::size_t k, const TSearchOptions& search, std::string& error) const;

  // Appends one finished unit.  False with a message when the write fails.
  bool Record(const TUnitResult& unit, std::string& error);

 private:
  TCheckpointFile File_;
  std::vector<TUnitResult> Resumed_;
  std::vector<int> Lines_;  // the line of each resumed unit
};

}  // namespace odls::census::app
