// A list file of lines written sorted, with memory bounded by a number of
// lines rather than by the list: lines beyond the bound go out in sorted
// runs to temporary files beside the list (LIST.run0, LIST.run1, ...), which
// are merged into it at the end and removed.  A list that is standard
// output itself (/dev/stdout, or the file standard output was sent to) is
// written through standard output, its runs in the temporary folder
// (odls-list-PID.run0, ...).
#pragma once

#include <string>
#include <vector>

namespace odls::io {

class TSortedList {
 public:
  // At most `inMemory` lines (at least 1) are held at a time.
  explicit TSortedList(std::string path, std::size_t inMemory = std::size_t{1} << 20);
  TSortedList(const TSortedList&) = delete;
  TSortedList& operator=(const TSortedList&) = delete;
  ~TSortedList();  // removes the runs left by a list not finished

  // Adds a line (without its newline).  False with a message when a run
  // cannot be written; the list is then unusable.
  bool Add(std::string line, std::string& error);

  // Writes the list: every line added, sorted, one per line.
  bool Finish(std::string& error);

 private:
  bool SpillRun(std::string& error);

  std::string Path_;
  std::string RunBase_;  // the runs are RunBase_.run0, .run1, ...
  std::size_t InMemory_;
  std::vector<std::string> Lines_;
  std::vector<std::string> Runs_;  // the temporary files written
};

}  // namespace odls::io
