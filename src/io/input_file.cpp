/*
 * Reads input either whole into a string or as a stream of lines, both in blocks and both under a
 * size bound. The line reader keeps one buffer in which At_..Size_ is the stretch read but not yet
 * handed out: Next looks there for a newline and calls Fill for more bytes when there is none.
 * Open has to succeed before the first Next, since it sets the stream and gives the buffer its
 * size.
 */
#include "io/input_file.h"

#include <cstring>

namespace odls::io {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;

std::string CannotBeRead(const std::string& path) { return path + ": cannot be read"; }

}  // namespace

bool ReadInputFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) {
    error = CannotBeRead(path);
    return false;
  }
  // A byte past the bound tells a file of exactly the bound from a larger one.
  char block[kBlock];
  bool ok = true;
  while (ok) {
    const std::size_t got = std::fread(block, 1, sizeof block, in);
    // Checked before the append, so text never grows past the bound.
    if (text.size() + got > kMaxInputBytes) {
      error = path + ": larger than " + std::to_string(kMaxInputBytes >> 20) + " MiB";
      ok = false;
      break;
    }
    text.append(block, got);
    // A short block means the end or an error, which ferror tells apart below.
    if (got < sizeof block) break;
  }
  // A directory opens on POSIX systems and fails at its first read.
  if (ok && std::ferror(in) != 0) {
    error = CannotBeRead(path);
    ok = false;
  }
  std::fclose(in);
  return ok;
}

TInputLines::~TInputLines() {
  if (File_ != nullptr && Owned_) std::fclose(File_);
}

bool TInputLines::Open(const std::string& path, std::string& error) {
  Owned_ = path != "-";
  Path_ = Owned_ ? path : "standard input";
  File_ = Owned_ ? std::fopen(path.c_str(), "rb") : stdin;
  if (File_ == nullptr) {
    error = CannotBeRead(path);
    return false;
  }
  Block_.resize(kBlock);
  return true;
}

bool TInputLines::Fill() {
  if (File_ == nullptr || Failed_) return false;
  if (At_ > 0) {
    std::memmove(Block_.data(), Block_.data() + At_, Size_ - At_);
    Size_ -= At_;
    At_ = 0;
  }
  // Full even after the move, the block holds one unfinished line; without room fread would return
  // 0 and look like the end of the file.
  if (Size_ == Block_.size()) Block_.resize(Block_.size() * 2);
  const std::size_t got = std::fread(Block_.data() + Size_, 1, Block_.size() - Size_, File_);
  Size_ += got;
  if (got == 0 && std::ferror(File_) != 0) Failed_ = true;
  return got > 0;
}

bool TInputLines::Next(std::string& line, std::string& error) {
  std::size_t searched = At_;  // no newline in At_..searched
  for (;;) {
    const void* found = std::memchr(Block_.data() + searched, '\n', Size_ - searched);
    const std::size_t end =
        found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - Block_.data())
                         : Size_;
    // Bounds the unfinished line too, so the block stops doubling at 2 MiB.
    if (end - At_ > kMaxLineBytes) {
      error = Path_ + ":" + std::to_string(Number_ + 1) + ": longer than " +
              std::to_string(kMaxLineBytes >> 20) + " MiB";
      return false;
    }
    if (found != nullptr) {
      line.assign(Block_.data() + At_, end - At_);
      At_ = end + 1;
      ++Number_;
      return true;
    }
    const std::size_t held = Size_ - At_;
    if (!Fill()) {
      if (Failed_) {
        error = CannotBeRead(Path_);
        return false;
      }
      // Nothing is held after a final newline, so "a\n" is one line, not two.
      if (held == 0) return false;
      line.assign(Block_.data() + At_, Size_ - At_);  // the last line, without a newline
      At_ = Size_;
      ++Number_;
      return true;
    }
    searched = At_ + held;  // Fill moved the held bytes to the front
  }
}

}  // namespace odls::io
