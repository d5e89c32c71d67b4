#include "io/sorted_list.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <queue>
#include <utility>

#include "io/cli.h"

#ifdef _WIN32
#include <process.h>
#define getpid _getpid
#else
#include <unistd.h>
#endif

namespace odls::io {
namespace {

// "PATH: why", the reason of the first write that failed (errno; a full
// disk, a file size limit).
std::string WriteError(const std::string& path, int error) {
  return path + ": " + (error != 0 ? std::strerror(error) : "write error");
}

// The list's file opened to be written from its start; standard output
// itself when the path is that file (/dev/stdout, or the file standard
// output goes to), since a second open of it would write over the report.
std::FILE* OpenList(const std::string& path) {
  if (cli::IsStandardOutput(path)) return stdout;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out != nullptr) std::setvbuf(out, nullptr, _IOFBF, 1 << 16);
  return out;
}

// True when all that was written to `out` reached its file.
bool CloseList(std::FILE* out) {
  if (out == stdout) return std::fflush(out) == 0 && std::ferror(out) == 0;
  return std::fclose(out) == 0;
}

// Writes one line and its newline; errno then tells why it failed.
bool PutLine(const std::string& line, std::FILE* out) {
  return std::fwrite(line.data(), 1, line.size(), out) == line.size() &&
         std::fputc('\n', out) != EOF;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines,
                std::string& error) {
  std::FILE* out = OpenList(path);
  if (out == nullptr) {
    error = path + ": cannot be written";
    return false;
  }
  errno = 0;
  bool ok = true;
  for (const std::string& line : lines) ok = ok && PutLine(line, out);
  int why = errno;
  ok = CloseList(out) && ok;
  if (why == 0) why = errno;
  if (!ok) error = WriteError(path, why);
  return ok;
}

}  // namespace

TSortedList::TSortedList(std::string path, std::size_t inMemory)
    : Path_(std::move(path)), RunBase_(Path_), InMemory_(std::max<std::size_t>(inMemory, 1)) {
  // Beside standard output (/dev/stdout) no file can be made: the runs go
  // to the temporary folder, named for the process.
  if (cli::IsStandardOutput(Path_)) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    RunBase_ = (ec ? std::filesystem::path(".") : folder).string() + "/odls-list-" +
               std::to_string(static_cast<unsigned long>(getpid()));
  }
}

TSortedList::~TSortedList() {
  for (const std::string& run : Runs_) std::remove(run.c_str());
}

bool TSortedList::SpillRun(std::string& error) {
  std::sort(Lines_.begin(), Lines_.end());
  const std::string run = RunBase_ + ".run" + std::to_string(Runs_.size());
  Runs_.push_back(run);
  const bool ok = WriteLines(run, Lines_, error);
  Lines_.clear();
  return ok;
}

bool TSortedList::Add(std::string line, std::string& error) {
  Lines_.push_back(std::move(line));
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
  std::FILE* out = OpenList(Path_);
  if (out == nullptr) {
    error = Path_ + ": cannot be written";
    return false;
  }
  errno = 0;
  bool ok = true;
  while (!next.empty() && ok) {
    TNext top = next.top();
    next.pop();
    ok = PutLine(top.first, out);
    advance(top.second);
  }
  int why = errno;
  bool runsRead = true;
  for (const auto& input : inputs) runsRead = runsRead && !input->bad();
  ok = CloseList(out) && ok;
  if (why == 0) why = errno;
  if (!ok) error = WriteError(Path_, why);
  if (ok && !runsRead) error = Path_ + ": a sorted run could not be read back";
  ok = ok && runsRead;
  inputs.clear();
  for (const std::string& run : Runs_) std::remove(run.c_str());
  Runs_.clear();
  Lines_.clear();
  return ok;
}

}  // namespace odls::io
