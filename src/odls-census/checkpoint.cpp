#include "odls-census/checkpoint.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "io/input_file.h"
#include "io/run_file.h"
#include "odls-census/unit_file.h"

#ifndef _WIN32
#include <fcntl.h>
#endif

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr const char* kTag = "odls-census checkpoint";

json RunLine(int order, const TPart& part, std::size_t units) {
  return json{{"checkpoint", kTag}, {"order", order}, {"part", PartText(part)}, {"units", units}};
}

std::string SystemError() { return std::strerror(errno); }

// A new file at `path` for appending, never one that exists (a file that
// appeared since it was looked at is not taken over).
std::FILE* CreateNew(const std::string& path) {
#ifdef _WIN32
  return std::fopen(path.c_str(), "wb");
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "ab");
  if (file == nullptr) ::close(fd);
  return file;
#endif
}

}  // namespace

TCheckpointFile::~TCheckpointFile() {
  if (File_ != nullptr) std::fclose(File_);
}

TCheckpointOpen TCheckpointFile::Open(const std::string& path, const std::string& runLine,
                                      const TReader& read, std::string& error) {
  Path_ = path;
  // What the path holds, through any symbolic link.  Only a regular file is
  // read (a pipe would block, a device is no checkpoint).
  std::error_code code;
  const fs::file_status status = fs::status(path, code);
  const bool exists = status.type() != fs::file_type::not_found;
  if (!exists && fs::is_symlink(fs::symlink_status(path, code))) {
    error = path + ": a symbolic link to nothing, not a checkpoint";
    return TCheckpointOpen::kBadFile;
  }
  if (exists && (code || fs::is_directory(status))) {
    error = path + ": cannot be read";
    return TCheckpointOpen::kBadFile;
  }
  if (exists && !fs::is_regular_file(status)) {
    error = path + ": not a regular file, so not a checkpoint";
    return TCheckpointOpen::kBadFile;
  }
  std::string text;
  if (exists && !ReadInputFile(path, text, error)) return TCheckpointOpen::kBadFile;

  // Nothing yet, or the run's line cut short when the file was created.
  const bool fresh = text.size() < runLine.size() && runLine.compare(0, text.size(), text) == 0;
  std::size_t keep = 0;
  if (!fresh && !read(text, keep, error)) return TCheckpointOpen::kBadFile;

  File_ = exists ? std::fopen(path.c_str(), "ab") : CreateNew(path);
  if (File_ == nullptr) {
    error = path + ": " + SystemError();
    return TCheckpointOpen::kIoError;
  }
  // Unbuffered: each line goes out in one write.
  std::setvbuf(File_, nullptr, _IONBF, 0);
  if (keep != text.size()) {
    // In place, through the open file: the "ab" stream writes at the end.
    fs::resize_file(path, keep, code);
    if (code) {
      error = path + ": " + code.message();
      return TCheckpointOpen::kIoError;
    }
  }
  if (fresh && !Append(runLine, error)) return TCheckpointOpen::kIoError;
  return TCheckpointOpen::kOk;
}

bool TCheckpointFile::Append(const std::string& line, std::string& error) {
  if (std::fwrite(line.data(), 1, line.size(), File_) != line.size() || std::fflush(File_) != 0) {
    error = Path_ + ": " + SystemError();
    return false;
  }
  return true;
}

TCheckpoint::TOpen TCheckpoint::Open(const std::string& path, int order, const TPart& part,
                                     std::size_t units, std::string& error) {
  const json runJson = RunLine(order, part, units);
  const TCheckpointFile::TReader read = [&](const std::string& text, std::size_t& keep,
                                            std::string& why) {
    const THeaderCheck header = [&](const json& value, int& fileOrder, TPart& filePart,
                                    std::string& what) {
      if (!value.is_object() || !value.contains("checkpoint") || value["checkpoint"] != kTag) {
        what = "not a checkpoint file of odls-census";
        return false;
      }
      if (value != runJson) {
        what = "the checkpoint of another run (" + value.dump() + "), not of order " +
               std::to_string(order) + " part " + PartText(part);
        return false;
      }
      fileOrder = order;
      filePart = part;
      return true;
    };
    TUnitFile file;
    if (!ReadUnitFile(path, text, "checkpoint", header, TLastLine::kMayBeCut, file, why)) {
      return false;
    }
    Resumed_ = std::move(file.Units);
    Lines_ = std::move(file.Lines);
    keep = file.WholeBytes;
    return true;
  };
  return File_.Open(path, runJson.dump() + "\n", read, error);
}

bool TCheckpoint::CheckAcross(const std::vector<TUnitResult>& all, std::string& error) const {
  std::size_t lacking = 0;
  std::size_t listing = 0;
  std::string why;
  if (CheckMainClassesAcross(all, lacking, listing, why)) return true;
  // The units run now are the engine's own, so one of the two was resumed.
  const auto lineOf = [this](const TUnitResult& unit) {
    for (std::size_t k = 0; k < Resumed_.size(); ++k) {
      if (Resumed_[k].Unit == unit.Unit) return Lines_[k];
    }
    return 0;
  };
  const int line = lineOf(all[lacking]);
  const int other = lineOf(all[listing]);
  error = File_.Path() + ":" + std::to_string(line != 0 ? line : other) + ": " + why + " (class " +
          std::to_string(all[listing].Unit.Class) +
          (other != 0 ? " on line " + std::to_string(other) : std::string(", run now,")) +
          " lists it)";
  return false;
}

bool TCheckpoint::Verify(std::size_t k, const TSearchOptions& search, std::string& error) const {
  std::vector<std::size_t> order(Resumed_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
    return UnitPosition(Resumed_[a].Unit) < UnitPosition(Resumed_[b].Unit);
  });
  io::TVerifySource source;
  source.Count = order.size();
  source.Where = [&](std::size_t i) {
    return File_.Path() + ":" + std::to_string(Lines_[order[i]]);
  };
  source.Read = [&](std::size_t i) { return UnitToJson(Resumed_[order[i]]); };
  source.Rerun = [&](std::size_t i) {
    return UnitToJson(RunCensusUnit(Resumed_[order[i]].Unit, search));
  };
  return io::VerifyByRerun(source, k, error);
}

bool TCheckpoint::Record(const TUnitResult& unit, std::string& error) {
  return File_.Append(UnitToJson(unit).dump() + "\n", error);
}

}  // namespace odls::census::app
