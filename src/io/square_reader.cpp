/*
 * Turns lines of text into squares of digits and checks each one. A line is cut into
 * blank-separated tokens and then handled as a whole square, as a row of the open block, or as the
 * blank line that closes the block. Both layouts end in Finish, which runs the diagonal Latin
 * check and queues the square for the caller. The first malformed line sets an error that makes
 * later calls return at once, while a square that merely breaks the Latin rules is queued with its
 * reason. Lines must come in order, with End called last.
 */
#include "io/square_reader.h"

#include <optional>

namespace odls::io {
namespace {

// A symbol is one decimal digit, 0 to 9, so an order above 10 could not be written.
constexpr int kMaxOrder = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Plural(std::size_t count, const char* one) {
  return std::to_string(count) + " " + one + (count == 1 ? "" : "s");
}

// The order whose square has `digits` cells, or 0.
int OrderOfCells(std::size_t digits) {
  // Only exact squares match: 16 digits give 4, 100 give 10, and 12 fall through to 0.
  for (int n = 1; n <= kMaxOrder; ++n) {
    if (static_cast<std::size_t>(n * n) == digits) return n;
  }
  return 0;
}

// 'text'
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted += '\'';
  return quoted;
}

std::string Describe(unsigned char c) {
  // Visible ASCII is shown as itself; control characters and bytes from 0x7f up are shown in hex,
  // so byte 195 reads "byte 0xc3".
  if (c >= 0x21 && c < 0x7f) return std::string("'") + static_cast<char>(c) + "'";
  static const char* const kHex = "0123456789abcdef";
  return std::string("byte 0x") + kHex[c >> 4] + kHex[c & 15];
}

}  // namespace

TSquareReader::TSquareReader(int order) : Order_(order) {}

bool TSquareReader::Take(std::string_view line, int number) {
  if (!Error_.empty()) return false;
  // CR is not a blank to the tokeniser, so one left here would be reported as not a digit.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  TakeLine(line, number);
  return Error_.empty();
}

bool TSquareReader::End(int lastNumber) {
  if (!Error_.empty()) return false;
  CloseBlock(lastNumber);
  // Count_ is tested rather than Squares_, which is empty whenever the caller has already taken
  // the squares out.
  if (Error_.empty() && Count_ == 0) Fail(0, "no squares in the file");
  return Error_.empty();
}

// The first fault wins. A non-empty Error_ is itself the flag for a malformed file, so a message
// must never be empty.
void TSquareReader::Fail(int line, std::string message) {
  if (!Error_.empty()) return;
  ErrorLine_ = line;
  Error_ = std::move(message);
}

// The file's order is `n` from now on, or a fault when it already has
// another one.
bool TSquareReader::SetOrder(int n, int line) {
  // The first row of a block already fixes the order, before its square is complete. OrderLine_
  // stays 0 when the caller gave the order, and the message below then names no line.
  if (Order_ == 0) {
    Order_ = n;
    OrderLine_ = line;
    return true;
  }
  if (n == Order_) return true;
  Fail(line, "a square of order " + std::to_string(n) + " among squares of order " +
                 std::to_string(Order_) +
                 (OrderLine_ > 0 ? " (line " + std::to_string(OrderLine_) + ")" : ""));
  return false;
}

void TSquareReader::TakeLine(std::string_view line, int number) {
  std::vector<std::string_view> tokens;
  for (std::size_t i = 0; i < line.size();) {
    if (IsBlank(line[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < line.size() && !IsBlank(line[j])) {
      const unsigned char c = static_cast<unsigned char>(line[j]);
      if (c < '0' || c > '9') {
        // Returning here drops the whole line: nothing is stored until every character has been
        // checked, so later steps can subtract '0' without testing.
        Fail(number, "column " + std::to_string(j + 1) + ": " + Describe(c) + " is not a digit");
        return;
      }
      ++j;
    }
    tokens.push_back(line.substr(i, j - i));
    i = j;
  }
  // Extra blank lines between squares do no harm, as CloseBlock does nothing when no block is
  // open.
  if (tokens.empty()) {
    CloseBlock(number);
    return;
  }
  if (tokens.size() > 1) {
    TakeRow(tokens, number);
  } else if (IsWholeSquare(tokens[0].size())) {
    TakeWholeSquare(tokens[0], number);
  } else {
    // A row written without blanks.
    std::vector<std::string_view> digits;
    for (std::size_t i = 0; i < tokens[0].size(); ++i) digits.push_back(tokens[0].substr(i, 1));
    TakeRow(digits, number);
  }
}

// Whether a line of `digits` digits without blanks is a whole square
// rather than a row.  A row of order 2 to 10 has a length that is no
// order's N*N, or 4 or 9: orders 2 and 3 have no diagonal Latin square, so
// their whole squares are read only where the file's order is 2 or 3.
bool TSquareReader::IsWholeSquare(std::size_t digits) const {
  // Inside a block, 16, 25 and so on up to 100 digits count as a whole square only so that
  // TakeWholeSquare can report the missing blank line. Other lengths go to TakeRow, which checks
  // the width.
  if (BlockRows_ > 0) return OrderOfCells(digits) > 3 && static_cast<int>(digits) != Block_.Order;
  if (digits == 4 || digits == 9) return Order_ == 2 || Order_ == 3;
  // More than 10 digits cannot be a row, so 12 digits go to TakeWholeSquare to be refused there by
  // cell count. Lengths such as 5 or 10 are rows.
  return digits == 1 || digits > static_cast<std::size_t>(kMaxOrder) || OrderOfCells(digits) != 0;
}

void TSquareReader::TakeWholeSquare(std::string_view digits, int number) {
  if (BlockRows_ > 0) {
    Fail(number, "a line of " + Plural(digits.size(), "digit") + " inside the square of rows " +
                     "begun on line " + std::to_string(BlockLine_) + " (a blank line must end it)");
    return;
  }
  const int n = OrderOfCells(digits.size());
  if (Order_ != 0 && n != Order_) {
    const std::size_t want = static_cast<std::size_t>(Order_ * Order_);
    if (n != 0) {
      // Here n differs from the order already set, so SetOrder records the fault. With order 10,
      // 36 digits are called a square of order 6, while 99 digits are a short line against 100.
      SetOrder(n, number);
    } else {
      Fail(number, std::string(digits.size() < want ? "short" : "long") +
                       " line: " + Plural(digits.size(), "digit") + ", a square of order " +
                       std::to_string(Order_) + " has " + std::to_string(want));
    }
    return;
  }
  if (n == 0) {
    Fail(number,
         Plural(digits.size(), "digit") + ": a square of order N from 1 to 10 has N*N digits");
    return;
  }
  // This cannot fail: Order_ is either 0 or already n.
  SetOrder(n, number);
  TReadSquare square;
  square.Line = number;
  square.Order = n;
  for (char c : digits) square.Cells.push_back(static_cast<std::int8_t>(c - '0'));
  Finish(std::move(square));
}

void TSquareReader::TakeRow(const std::vector<std::string_view>& tokens, int number) {
  // Only a line with blanks can fail here, such as "12 3"; a line without them arrives already
  // split into single digits.
  for (std::string_view token : tokens) {
    if (token.size() != 1) {
      Fail(number, Quoted(token) + " in a row of blank-separated digits: one digit per symbol");
      return;
    }
  }
  const int width = static_cast<int>(tokens.size());
  if (BlockRows_ == 0) {
    if (width > kMaxOrder) {
      Fail(number, "a row of " + Plural(tokens.size(), "digit") + ": orders go up to 10");
      return;
    }
    if (Order_ != 0 && width != Order_) {
      if (width < Order_) {
        Fail(number, "short row: " + Plural(tokens.size(), "digit") + ", a square of order " +
                         std::to_string(Order_) + " has " + std::to_string(Order_));
      } else {
        // A first row wider than the order is reported as a square of another order, a narrower
        // one as a short row.
        SetOrder(width, number);
      }
      return;
    }
    SetOrder(width, number);
    BlockLine_ = number;
    Block_ = TReadSquare{};
    Block_.Line = number;
    Block_.Order = width;
  } else if (BlockRows_ == Block_.Order) {
    // The last row does not close the block, only a blank line or the end does, so one row too
    // many is caught here.
    Fail(number, "the square begun on line " + std::to_string(BlockLine_) + " already has " +
                     Plural(static_cast<std::size_t>(Block_.Order), "row") +
                     " (a blank line must end it)");
    return;
  } else if (width != Block_.Order) {
    Fail(number, std::string(width < Block_.Order ? "short" : "long") +
                     " row: " + Plural(tokens.size(), "digit") + ", a square of order " +
                     std::to_string(Block_.Order) + " has " + std::to_string(Block_.Order));
    return;
  }
  // Cells are added only after every check, so Block_.Cells holds exactly BlockRows_ *
  // Block_.Order symbols.
  for (std::string_view token : tokens) {
    Block_.Cells.push_back(static_cast<std::int8_t>(token[0] - '0'));
  }
  ++BlockRows_;
}

// A blank line or the end of the file: the square of rows, if one is open,
// must be complete.
void TSquareReader::CloseBlock(int number) {
  if (BlockRows_ == 0) return;
  if (BlockRows_ < Block_.Order) {
    Fail(number, "the square begun on line " + std::to_string(BlockLine_) + " has " +
                     Plural(static_cast<std::size_t>(BlockRows_), "row") + ", its order " +
                     std::to_string(Block_.Order) + " needs " + std::to_string(Block_.Order));
    return;
  }
  // Marks the block closed; the moved-from Block_ is replaced when the next first row arrives.
  BlockRows_ = 0;
  const bool rowPerLine = true;
  Finish(std::move(Block_), rowPerLine);
}

void TSquareReader::Finish(TReadSquare square, bool rowPerLine) {
  int row = 0;
  square.Invalid = DiagonalLatinFault(square.Order, square.Cells.data(), row);
  if (!square.Invalid.empty()) square.InvalidLine = square.Line + (rowPerLine ? row : 0);
  Squares_.push_back(std::move(square));
  ++Count_;
}

std::string DiagonalLatinFault(int order, const std::int8_t* cells, int& row) {
  const int n = order;
  const auto at = [&](int r, int c) { return cells[r * n + c]; };
  // The range is checked for all cells first because the symbols become shift counts below, where
  // a negative one would be undefined.
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      if (at(r, c) < 0 || at(r, c) >= n) {
        row = r;
        return "symbol " + std::to_string(at(r, c)) + " in row " + std::to_string(r + 1) +
               ", column " + std::to_string(c + 1) + " is outside 0.." + std::to_string(n - 1);
      }
    }
  }
  // Each line: its cells as (row, column) by a position 0..n-1; the fault is
  // shown at the row of the repeated symbol's second place.
  const auto repeated = [&](auto cellOf, const std::string& name) -> std::string {
    // One bit per symbol seen. n cells in range without a repeat must hold each symbol exactly
    // once, so a missing symbol needs no test of its own.
    unsigned seen = 0;
    for (int k = 0; k < n; ++k) {
      const auto [r, c] = cellOf(k);
      const unsigned bit = 1u << at(r, c);
      if (seen & bit) {
        row = r;
        return "symbol " + std::to_string(at(r, c)) + " repeated in " + name;
      }
      seen |= bit;
    }
    return "";
  };
  for (int r = 0; r < n; ++r) {
    std::string fault = repeated(
        [r](int k) {
          return std::pair{r, k};
        },
        "row " + std::to_string(r + 1));
    if (!fault.empty()) return fault;
  }
  for (int c = 0; c < n; ++c) {
    std::string fault = repeated(
        [c](int k) {
          return std::pair{k, c};
        },
        "column " + std::to_string(c + 1));
    if (!fault.empty()) return fault;
  }
  std::string fault = repeated([](int k) { return std::pair{k, k}; }, "the main diagonal");
  if (!fault.empty()) return fault;
  // For order 4 this visits (0,3), (1,2), (2,1) and (3,0).
  return repeated([n](int k) { return std::pair{k, n - 1 - k}; }, "the anti-diagonal");
}

}  // namespace odls::io
