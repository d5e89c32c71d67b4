// The input files of odls-census, read in one place: whole and bounded
// (--schema, the part files of --merge, checkpoints), or line by line with
// each line bounded (--check, whose lists of squares can be larger than
// memory: the ESODLS of order 9 are 24.4 million lines, 2 GB).
//
// Any file that cannot be opened or read (missing, unreadable, a
// directory) is "PATH: cannot be read".
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace odls::io {

// A whole input file holds at most this many bytes.  The largest the
// program writes are part files and checkpoints: the order-9 census in all
// is about 2 MB of JSON.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

// A line of a file read line by line holds at most this many bytes; a
// square's line holds at most 100 digits, a row of blank-separated digits
// 19 characters, and the blanks around them.
inline constexpr std::size_t kMaxLineBytes = std::size_t{1} << 20;

// Reads the file at `path` whole into `text`.  False with "PATH: cannot be
// read" or "PATH: larger than 256 MiB" (text then undefined).
bool ReadInputFile(const std::string& path, std::string& text, std::string& error);

// A file read one line at a time, in blocks.
class TInputLines {
 public:
  TInputLines() = default;
  TInputLines(const TInputLines&) = delete;
  TInputLines& operator=(const TInputLines&) = delete;
  ~TInputLines();

  // False with "PATH: cannot be read".  "-" is standard input (left open,
  // named "standard input" in the messages).
  bool Open(const std::string& path, std::string& error);

  // The next line, without its newline (a CR before it is kept), the last
  // one with or without a newline.  False at the end of the file, or with
  // `error` set: "PATH: cannot be read", "PATH:LINE: longer than 1 MiB".
  bool Next(std::string& line, std::string& error);

  // The number of the line Next gave last (1-based).
  int Number() const { return Number_; }

 private:
  bool Fill();  // more bytes into Block_; false at the end or on an error

  std::string Path_;
  std::FILE* File_ = nullptr;
  std::vector<char> Block_;
  std::size_t At_ = 0;    // the first byte of Block_ not yet given
  std::size_t Size_ = 0;  // the bytes held in Block_
  bool Failed_ = false;   // a read error: reported once, then the end
  bool Owned_ = true;     // File_ is closed at the end (not standard input)
  int Number_ = 0;
};

}  // namespace odls::io
