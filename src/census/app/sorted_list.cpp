/*
 * Sorts more lines than memory is to hold at once and writes them to one file. Added lines gather
 * in a buffer; each time it fills, it is sorted and written out as a numbered run file beside the
 * target. Finish merges the runs with what is still in the buffer, or just sorts and writes the
 * buffer when nothing was spilled. Add calls come first, then Finish. The run files belong to the
 * object, and the destructor removes those still listed.
 */
#include "census/app/sorted_list.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <queue>
#include <utility>

namespace odls::census::app {
namespace {

// After a first failure the loop goes on without writing, as ok short-circuits both calls.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines,
                std::string& error) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    error = path + ": cannot be written";
    return false;
  }
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  bool ok = true;
  for (const std::string& line : lines) {
    ok = ok && std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
         std::fputc('\n', out) != EOF;
  }
  // fclose stands first so that the file is closed even after a failed write; it also flushes the
  // last of the buffer, so a full disk may show only here.
  ok = std::fclose(out) == 0 && ok;
  if (!ok) error = path + ": write error";
  return ok;
}

}  // namespace

TSortedList::TSortedList(std::string path, std::size_t inMemory)
    : Path_(std::move(path)), InMemory_(std::max<std::size_t>(inMemory, 1)) {}

TSortedList::~TSortedList() {
  for (const std::string& run : Runs_) std::remove(run.c_str());
}

bool TSortedList::SpillRun(std::string& error) {
  std::sort(Lines_.begin(), Lines_.end());
  // Numbered by the runs so far: .run0, then .run1. The name is listed before the file is written,
  // so that a half-written run is removed too.
  const std::string run = Path_ + ".run" + std::to_string(Runs_.size());
  Runs_.push_back(run);
  const bool ok = WriteLines(run, Lines_, error);
  Lines_.clear();
  return ok;
}

bool TSortedList::Add(std::string line, std::string& error) {
  Lines_.push_back(std::move(line));
  // With InMemory_ 3 the first two lines only gather, and the third sorts and spills all three.
  return Lines_.size() < InMemory_ || SpillRun(error);
}

bool TSortedList::Finish(std::string& error) {
  std::sort(Lines_.begin(), Lines_.end());
  if (Runs_.empty()) return WriteLines(Path_, Lines_, error);

  // A k-way merge of the runs and the lines still held.
  std::vector<std::unique_ptr<std::ifstream>> inputs;
  for (const std::string& run : Runs_) {
    inputs.push_back(std::make_unique<std::ifstream>(run, std::ios::binary));
    if (!*inputs.back()) {
      error = run + ": cannot be read";
      return false;
    }
  }
  using TNext = std::pair<std::string, std::size_t>;  // a line and where it comes from
  // std::greater puts the least line on top. The queue holds at most one line per source, which is
  // enough because each source is sorted. Equal lines come out in source order and none is
  // dropped.
  std::priority_queue<TNext, std::vector<TNext>, std::greater<>> next;
  const std::size_t held = inputs.size();  // the source index of Lines_
  std::size_t heldAt = 0;
  const auto advance = [&](std::size_t source) {
    if (source == held) {
      if (heldAt < Lines_.size()) next.emplace(std::move(Lines_[heldAt++]), held);
      return;
    }
    std::string line;
    if (std::getline(*inputs[source], line)) next.emplace(std::move(line), source);
  };
  for (std::size_t source = 0; source <= held; ++source) advance(source);
  std::FILE* out = std::fopen(Path_.c_str(), "wb");
  if (out == nullptr) {
    error = Path_ + ": cannot be written";
    return false;
  }
  std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  bool ok = true;
  while (!next.empty() && ok) {
    // Take the line out before advance, which refills from the same source. With a, d in run 0 and
    // b held: a is written, d enters, b is written, then d.
    TNext top = next.top();
    next.pop();
    ok = std::fwrite(top.first.data(), 1, top.first.size(), out) == top.first.size() &&
         std::fputc('\n', out) != EOF;
    advance(top.second);
  }
  // getline ends a source alike at its end and on a read error; bad() tells the two apart.
  for (const auto& input : inputs) ok = ok && !input->bad();
  ok = std::fclose(out) == 0 && ok;
  if (!ok) error = Path_ + ": write error";
  // Close the runs before removing them, as some platforms refuse to remove an open file.
  inputs.clear();
  for (const std::string& run : Runs_) std::remove(run.c_str());
  Runs_.clear();
  Lines_.clear();
  return ok;
}

}  // namespace odls::census::app
