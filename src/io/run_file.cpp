/*
 * Carries a long run's records across interruptions: it reads line-based JSON files through a
 * caller's codec, keeps a checkpoint open for appending, and reruns a fixed sample of units to
 * compare them with their lines. The checkpoint's Open hands the old text to a reader callback,
 * which answers how many bytes are whole lines; the file is cut to that length before Append adds
 * to it. Append needs an Open that returned kOk, as it uses the stream unchecked.
 */
#include "io/run_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numeric>
#include <system_error>

#include "base/random.h"
#include "io/input_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace odls::io {
namespace {

using json = nlohmann::ordered_json;

namespace fs = std::filesystem;

// A new file at `path` for appending, never one that exists (a file that
// appeared since it was looked at is not taken over).
std::FILE* CreateNew(const std::string& path) {
#ifdef _WIN32
  return std::fopen(path.c_str(), "wb");
#else
  // O_EXCL makes the open fail when the path has come into being meanwhile, and O_APPEND puts each
  // write at the current end.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "ab");
  // fdopen takes the descriptor over only on success.
  if (file == nullptr) ::close(fd);
  return file;
#endif
}

}  // namespace

std::string ShownValue(const json& value) {
  std::string text = value.dump();
  if (text.size() > kShownBytes) text = text.substr(0, kShownBytes) + "...";
  return text;
}

bool ReadRunFile(const std::string& path, std::string_view text, TLastLine last,
                 const TRunFileCodec& codec, std::size_t& wholeBytes, std::string& error) {
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    const std::size_t end = text.find('\n', start);
    const bool whole = end != std::string_view::npos;
    const std::string_view line = text.substr(start, whole ? end - start : std::string_view::npos);
    const std::size_t next = whole ? end + 1 : text.size();
    if (number > 1 && !whole && last == TLastLine::kMayBeCut) break;
    // With exceptions off, bad JSON gives a discarded value, which is left to the codec to refuse.
    const json value = json::parse(line, nullptr, false);
    std::string why;
    const TRunLine read{number, line, value};
    if (!(number == 1 ? codec.Header : codec.Unit)(read, why)) {
      error = path + ":" + std::to_string(number) + ": " + why;
      return false;
    }
    start = next;
  }
  wholeBytes = start;
  return true;
}

TCheckpointFile::~TCheckpointFile() {
  std::string ignored;  // each line was flushed as it was appended
  Close(ignored);
}

std::string TCheckpointFile::Failed(const std::string& given) const {
  return Path_ + ": " + (given.empty() ? std::string(std::strerror(errno)) : given);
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
    error = path + ": " + Messages_.LinkToNothing;
    return TCheckpointOpen::kBadFile;
  }
  // A status that failed for another reason than a missing path has its code set and ends here
  // too.
  if (exists && (code || fs::is_directory(status))) {
    error = path + ": " + Messages_.Directory;
    return TCheckpointOpen::kBadFile;
  }
  if (exists && !fs::is_regular_file(status)) {
    error = path + ": " + Messages_.NotRegular;
    return TCheckpointOpen::kBadFile;
  }
  std::string text;
  if (exists && !ReadInputFile(path, text, error)) return TCheckpointOpen::kBadFile;

  // Nothing yet, or the run's line cut short when the file was created.
  const bool fresh = text.size() < runLine.size() && runLine.compare(0, text.size(), text) == 0;
  // Stays 0 for a fresh file, so a header cut short is removed below and written again whole.
  std::size_t keep = 0;
  if (!fresh && !read(text, keep, error)) return TCheckpointOpen::kBadFile;

  // Cleared so that Failed cannot report an error left by an earlier call.
  errno = 0;
  File_ = exists ? std::fopen(path.c_str(), "ab") : CreateNew(path);
  if (File_ == nullptr) {
    error = Failed(Messages_.CannotWrite);
    return TCheckpointOpen::kIoError;
  }
  // Unbuffered: each line goes out in one write.
  std::setvbuf(File_, nullptr, _IONBF, 0);
  // The cut must come before the first Append, or the new line would be joined to the broken one.
  if (keep != text.size()) {
    // In place, through the open file: the "ab" stream writes at the end.
    fs::resize_file(path, keep, code);
    if (code) {
      error =
          path + ": " + (Messages_.CannotWrite.empty() ? code.message() : Messages_.CannotWrite);
      return TCheckpointOpen::kIoError;
    }
  }
  if (fresh && !Append(runLine, error)) return TCheckpointOpen::kIoError;
  return TCheckpointOpen::kOk;
}

bool TCheckpointFile::Append(const std::string& line, std::string& error) {
  errno = 0;
  if (std::fwrite(line.data(), 1, line.size(), File_) != line.size() || std::fflush(File_) != 0) {
    error = Failed(Messages_.WriteError);
    return false;
  }
  return true;
}

bool TCheckpointFile::Close(std::string& error) {
  if (File_ == nullptr) return true;
  errno = 0;
  const bool closed = std::fclose(File_) == 0;
  // The stream is gone even when fclose fails; the null makes a second Close, or the destructor's,
  // do nothing.
  File_ = nullptr;
  if (!closed) error = Failed(Messages_.WriteError);
  return closed;
}

std::vector<std::size_t> DrawForVerify(std::size_t count, std::size_t k) {
  std::vector<std::size_t> all(count);
  std::iota(all.begin(), all.end(), std::size_t{0});
  if (k >= count) return all;
  // The first k of a partial Fisher-Yates shuffle.
  std::uint64_t state = 0x6F646C73ull ^ count;
  for (std::size_t i = 0; i < k; ++i) {
    // j runs over i..count-1, so a place already drawn is not touched again: with count 5 and i 2,
    // it is 2 plus 0, 1 or 2.
    const std::size_t j = i + static_cast<std::size_t>(SplitMix64(state) % (count - i));
    std::swap(all[i], all[j]);
  }
  all.resize(k);
  std::sort(all.begin(), all.end());
  return all;
}

bool VerifyByRerun(const TVerifySource& units, std::size_t k, std::string& error) {
  for (const std::size_t i : DrawForVerify(units.Count, k)) {
    const json read = units.Read(i);
    const json rerun = units.Rerun(i);
    for (const auto& [key, value] : rerun.items()) {
      if (key == "seconds") continue;
      // A key the line lacks is compared as JSON null, and so shows as null in the message.
      const json given = read.contains(key) ? read[key] : json();
      if (given == value) continue;
      error = units.Where(i) + ": \"" + key + "\" is " + ShownValue(given) +
              ", a rerun of the unit gives " + ShownValue(value);
      return false;
    }
  }
  return true;
}

}  // namespace odls::io
