/*
 * Opening a checkpoint reads the whole file, compares its first line with the current run and
 * turns the later lines into resumed results. The file is then rewritten if it is new or ends in a
 * broken line, and only after that opened for appending. Record adds results through that handle,
 * so Open must have returned kOk first: the handle is null until then. What Record writes goes to
 * the file only, not to the resumed list.
 */
#include "census/app/checkpoint.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kTag = "odls-census checkpoint";

// Open also compares the first line of an existing file with this value, so a field added here
// makes older checkpoint files count as those of another run.
json RunLine(int order, const TPart& part, std::size_t units) {
  return json{{"checkpoint", kTag}, {"order", order}, {"part", PartText(part)}, {"units", units}};
}

std::string SystemError() { return std::strerror(errno); }

// Writes `text` to `path` through a temporary file renamed over it, so that
// the file is either the old one or the whole new one.
bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
  const std::string temp = path + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) {
    error = temp + ": " + SystemError();
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Closing flushes the buffered bytes, so a full disk may show only here. It runs after a short
  // write too, or the handle would leak.
  const bool closed = std::fclose(out) == 0;
  if (!written || !closed) {
    error = temp + ": " + SystemError();
    std::remove(temp.c_str());
    return false;
  }
#ifdef _WIN32
  std::remove(path.c_str());  // rename does not replace a file on Windows
#endif
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + SystemError();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace

TCheckpoint::~TCheckpoint() {
  if (File_ != nullptr) std::fclose(File_);
}

TCheckpoint::TOpen TCheckpoint::Open(const std::string& path, int order, const TPart& part,
                                     std::size_t units, std::string& error) {
  Path_ = path;
  const std::string runLine = RunLine(order, part, units).dump() + "\n";
  std::ifstream in(path, std::ios::binary);
  std::string text;
  if (in) {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      error = path + ": " + SystemError();
      return TOpen::kIoError;
    }
  }
  in.close();

  // Whole lines only; `good` ends after the last line kept.
  std::size_t good = 0;
  int number = 0;
  std::set<std::pair<int, int>> seen;
  while (good < text.size()) {
    const std::size_t end = text.find('\n', good);
    const bool whole = end != std::string::npos;
    const std::string line = text.substr(good, whole ? end - good : std::string::npos);
    ++number;
    json value;
    // A line without its newline is not parsed, even if its text happens to be complete JSON.
    bool parsed = whole;
    if (parsed) {
      try {
        value = json::parse(line);
      } catch (const json::parse_error&) {
        parsed = false;
      }
    }
    // In a text of 50 bytes a newline at offset 49 ends the last line, since 49 + 1 == 50.
    const bool last = !whole || end + 1 == text.size();
    if (!parsed) {
      if (last) break;  // cut short by a killed run
      // An interrupted append can damage only the end, so a bad line with others after it is
      // refused, not dropped.
      error = path + ":" + std::to_string(number) + ": not a line of a checkpoint file";
      return TOpen::kBadFile;
    }
    if (number == 1) {
      if (!value.is_object() || !value.contains("checkpoint") || value["checkpoint"] != kTag) {
        error = path + ":1: not a checkpoint file of odls-census";
        return TOpen::kBadFile;
      }
      if (value != RunLine(order, part, units)) {
        error = path + ":1: the checkpoint of another run (" + line + "), not of order " +
                std::to_string(order) + " part " + PartText(part);
        return TOpen::kBadFile;
      }
    } else {
      TUnitResult unit;
      std::string why;
      if (!UnitFromJson(value, order, unit, why)) {
        error = path + ":" + std::to_string(number) + ": " + why;
        return TOpen::kBadFile;
      }
      // Class and piece together identify a unit; a repeated pair would put its result into
      // Resumed_ twice.
      if (!seen.insert({unit.Unit.Class, unit.Unit.Piece}).second) {
        error = path + ":" + std::to_string(number) + ": class " + std::to_string(unit.Unit.Class) +
                " piece " + std::to_string(unit.Unit.Piece) + " is recorded twice";
        return TOpen::kBadFile;
      }
      Resumed_.push_back(std::move(unit));
    }
    good = end + 1;
  }

  // A new file, or one whose last line was cut: rewritten to its whole lines.
  if (good == 0 || good != text.size()) {
    const std::string kept = good == 0 ? runLine : text.substr(0, good);
    if (!WriteWhole(path, kept, error)) return TOpen::kIoError;
  }
  File_ = std::fopen(path.c_str(), "ab");
  if (File_ == nullptr) {
    error = path + ": " + SystemError();
    return TOpen::kIoError;
  }
  // Unbuffered: each line goes out in one write.
  std::setvbuf(File_, nullptr, _IONBF, 0);
  return TOpen::kOk;
}

bool TCheckpoint::Record(const TUnitResult& unit, std::string& error) {
  const std::string line = UnitToJson(unit).dump() + "\n";
  if (std::fwrite(line.data(), 1, line.size(), File_) != line.size() || std::fflush(File_) != 0) {
    error = Path_ + ": " + SystemError();
    return false;
  }
  return true;
}

}  // namespace odls::census::app
