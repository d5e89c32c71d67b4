// The reader of square files (--check, and the lists the program writes).
// Two layouts, freely mixed in one file:
//   - a square on one line: its N*N digits row by row, nothing between them;
//   - a square as N lines of N digits, each line the digits of one row
//     separated by blanks or written together, followed by a blank line or
//     the end of the file.  A line of 4 or 9 digits together is a row of
//     order 4 or 9 (orders 2 and 3 have no diagonal Latin square) unless
//     the order asked for is 2 or 3.
// Leading and trailing blanks, CR before the newline and a last line without
// a newline are accepted.  Every square of a file has one order, 1..10
// (symbols 0..N-1, one digit each).
//
// A malformed file stops the reading at its first fault (a line of the
// wrong length, a character that is not a digit or a blank, a square of
// another order, an unfinished square, no square at all); the squares
// before it have been read.  A well-formed square that is not diagonal
// Latin is kept, with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace odls::io {

struct TReadSquare {
  int Line = 0;  // the line where the square begins (1-based)
  int Order = 0;
  std::vector<std::int8_t> Cells;  // Order * Order symbols, row by row
  // Empty for a diagonal Latin square; otherwise the first fault found
  // (rows, then columns, then the diagonals) and the line it is on.
  std::string Invalid;
  int InvalidLine = 0;
};

struct TSquareFile {
  std::vector<TReadSquare> Squares;
  // Empty when the file is well formed.  ErrorLine is 0 for a fault of the
  // whole file (no square in it).
  std::string Error;
  int ErrorLine = 0;
};

// The reader of a square file fed one line at a time, so that a file need
// not be held whole: each line taken may finish squares, which wait in
// Squares() until the caller takes them.
class TSquareReader {
 public:
  // order: the order every square must have, or 0 for the order of the
  // first square.
  explicit TSquareReader(int order = 0);

  // Takes line `number` (1-based, one more than the last), without its
  // newline; a CR at its end is dropped.  False once the file is malformed
  // (Error, ErrorLine); the lines after it are then ignored.
  bool Take(std::string_view line, int number);

  // The end of the file after line `lastNumber`: an open square must be
  // complete, and the file must have held a square.
  bool End(int lastNumber);

  // The squares finished and not yet taken, in file order: the caller
  // moves them out or clears them.
  std::vector<TReadSquare>& Squares() { return Squares_; }

  // The order of the squares read (0 before the first).
  int Order() const { return Order_; }

  const std::string& Error() const { return Error_; }
  int ErrorLine() const { return ErrorLine_; }  // 0 for a fault of the whole file

 private:
  void Fail(int line, std::string message);
  bool SetOrder(int n, int line);
  void TakeLine(std::string_view line, int number);
  bool IsWholeSquare(std::size_t digits) const;
  void TakeWholeSquare(std::string_view digits, int number);
  void TakeRow(const std::vector<std::string_view>& tokens, int number);
  void CloseBlock(int number);
  void Finish(TReadSquare square, bool rowPerLine = false);

  int Order_;
  int OrderLine_ = 0;  // the line that set the order (0: given by the caller)
  std::vector<TReadSquare> Squares_;
  std::size_t Count_ = 0;  // the squares finished, taken or not
  std::string Error_;
  int ErrorLine_ = 0;
  TReadSquare Block_;  // the square of rows being read
  int BlockRows_ = 0;  // its rows so far; 0 when none is open
  int BlockLine_ = 0;
};

// Reads the squares of `text` whole: every square, or none and the first
// fault.  order: as for TSquareReader.  Inline: the programs read their
// files line by line; the tests and the fuzz target read whole texts.
inline TSquareFile ReadSquares(std::string_view text, int order = 0) {
  TSquareReader reader(order);
  std::size_t at = 0;
  int number = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    if (!reader.Take(text.substr(at, end - at), ++number)) break;
    at = end + 1;
  }
  TSquareFile file;
  if (reader.End(number)) {
    file.Squares = std::move(reader.Squares());
  } else {
    file.Error = reader.Error();
    file.ErrorLine = reader.ErrorLine();
  }
  return file;
}

// Why `cells` (order * order symbols) is not a diagonal Latin square, or ""
// when it is one; `row` is set to the 0-based row where the fault shows.
std::string DiagonalLatinFault(int order, const std::int8_t* cells, int& row);

}  // namespace odls::io
