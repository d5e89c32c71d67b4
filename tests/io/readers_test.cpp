// The square and schema file readers: what they accept, and the line and
// message of every kind of fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/schema_reader.h"
#include "io/square_reader.h"

namespace odls::io {
namespace {

// A diagonal Latin square of odd order n: (2r + c) mod n (2, 1, 3 and -1
// are units mod n when 3 does not divide n).
std::string Cyclic(int n) {
  // Row r is row 0 turned left by 2r places: for n = 5 the rows are 01234, 23401, 40123, 12340 and
  // 34012. One character per symbol limits n to 10.
  std::string digits;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) digits += static_cast<char>('0' + (2 * r + c) % n);
  }
  return digits;
}

// The same square as rows of blank-separated digits.
std::string AsRows(const std::string& digits, int n) {
  // A blank goes before every digit, so a row takes 2n + 1 bytes with its newline. The tests below
  // cut the text by that length: 33 bytes of order 5 are three whole rows, 22 are two.
  std::string rows;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c)
      rows += std::string(" ") + digits[static_cast<std::size_t>(r * n + c)];
    rows += "\n";
  }
  return rows;
}

// Squares of even order are written out, as Cyclic needs an odd one. This one has the rows 0123,
// 2301, 3210 and 1032.
const std::string kOrder4 = "0123230132101032";
const std::string kOrder8 = "0357162421753406742061536043571256024371426175301734206535160247";

// Turns the cells back into one string of digits per square, so that a square read from either
// layout compares with the same expected text.
std::vector<std::string> DigitsOf(const TSquareFile& file) {
  std::vector<std::string> all;
  for (const TReadSquare& square : file.Squares) {
    std::string digits;
    for (std::int8_t cell : square.Cells) digits += static_cast<char>('0' + cell);
    all.push_back(digits);
  }
  return all;
}

TEST(SquareReader, BothLayoutsLineEndsAndTheLastLineWithoutNewline) {
  const std::string five = Cyclic(5);
  const std::string seven = Cyclic(7);
  struct TCase {
    const char* name;
    std::string text;
    std::vector<std::string> squares;
    std::vector<int> lines;
  } cases[] = {
      {"lines", kOrder4 + "\n" + kOrder4 + "\n", {kOrder4, kOrder4}, {1, 2}},
      {"no final newline", kOrder4 + "\n" + kOrder4, {kOrder4, kOrder4}, {1, 2}},
      {"CR LF and blanks",
       "  " + kOrder4 + " \r\n\r\n" + kOrder4 + "\r\n",
       {kOrder4, kOrder4},
       {1, 3}},
      {"rows", AsRows(five, 5) + "\n" + AsRows(five, 5), {five, five}, {1, 7}},
      {"rows, no final newline",
       AsRows(seven, 7).substr(0, AsRows(seven, 7).size() - 1),
       {seven},
       {1}},
      {"both", five + "\n\n" + AsRows(five, 5) + "\n\n" + five, {five, five, five}, {1, 3, 10}},
      {"order 1", "0\n0", {"0", "0"}, {1, 2}},
      {"rows without blanks",
       "0123\n2301\n3210\n1032\n\n" + AsRows(kOrder4, 4) + "\n" + kOrder4,
       {kOrder4, kOrder4, kOrder4},
       {1, 6, 11}},
      {"order 5 rows without blanks", "01234\n23401\n40123\n12340\n34012\n", {five}, {1}},
      {"order 8", kOrder8 + "\n", {kOrder8}, {1}},
  };
  for (const TCase& c : cases) {
    const TSquareFile file = ReadSquares(c.text);
    EXPECT_EQ(file.Error, "") << c.name;
    EXPECT_EQ(DigitsOf(file), c.squares) << c.name;
    std::vector<int> lines;
    for (const TReadSquare& square : file.Squares) {
      lines.push_back(square.Line);
      // ReadSquares reports a square that is not diagonal Latin here and not in Error, so an empty
      // Error alone would not show that the squares are good.
      EXPECT_EQ(square.Invalid, "") << c.name;
    }
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(SquareReader, MalformedFilesStopAtTheirFirstFault) {
  const std::string five = Cyclic(5);
  std::string letter = kOrder8;
  // Index 9 is the tenth character; messages count columns from 1, hence "column 10".
  letter[9] = 'x';
  struct TCase {
    const char* name;
    std::string text;
    // 0 leaves the order to be found from the file. Then four digits alone are taken as a row of
    // order 4, not as a square of order 2, which is why "0110" ends as an unfinished square.
    int order;
    // 0 when the fault belongs to no line, as in a file without squares. For unfinished rows it is
    // the line where the end was noticed: the last row at the end of the file, or the blank line
    // after the rows.
    int line;
    std::string error;
  } cases[] = {
      {"empty file", "", 0, 0, "no squares in the file"},
      {"blank lines only", "\n  \n\r\n", 0, 0, "no squares in the file"},
      {"short line", kOrder8 + "\n" + kOrder8.substr(0, 63) + "\n", 0, 2,
       "short line: 63 digits, a square of order 8 has 64"},
      {"long line", kOrder8 + "\n" + kOrder8 + "0\n", 0, 2,
       "long line: 65 digits, a square of order 8 has 64"},
      {"short first line", kOrder8.substr(0, 63), 0, 1,
       "63 digits: a square of order N from 1 to 10 has N*N digits"},
      {"too long for any order", std::string(121, '0'), 0, 1,
       "121 digits: a square of order N from 1 to 10 has N*N digits"},
      {"a letter", kOrder8 + "\n" + letter + "\n", 0, 2, "column 10: 'x' is not a digit"},
      {"a control byte", kOrder4 + "\n\x01", 0, 2, "column 1: byte 0x01 is not a digit"},
      {"a sign", "-1 2\n", 0, 1, "column 1: '-' is not a digit"},
      {"mixed orders", kOrder4 + "\n" + five + "\n", 0, 2,
       "a square of order 5 among squares of order 4 (line 1)"},
      {"not the order asked for", kOrder4 + "\n", 5, 1,
       "a square of order 4 among squares of order 5"},
      {"rows after lines of another order", kOrder4 + "\n" + AsRows(five, 5), 0, 2,
       "a square of order 5 among squares of order 4 (line 1)"},
      {"unfinished rows at the end", AsRows(five, 5).substr(0, 33), 0, 3,
       "the square begun on line 1 has 3 rows, its order 5 needs 5"},
      {"unfinished rows before a blank line", AsRows(five, 5).substr(0, 22) + "\n" + five, 0, 3,
       "the square begun on line 1 has 2 rows, its order 5 needs 5"},
      {"a row too many", AsRows(five, 5) + AsRows(five, 5), 0, 6,
       "the square begun on line 1 already has 5 rows (a blank line must end it)"},
      {"a short row", " 0 1 2 3 4\n 2 3 4 0\n", 0, 2,
       "short row: 4 digits, a square of order 5 has 5"},
      {"a long row", " 0 1 2 3 4\n 2 3 4 0 1 2\n", 0, 2,
       "long row: 6 digits, a square of order 5 has 5"},
      {"two digits in a row", " 0 1 2 3 4\n 23 4 0 1\n", 0, 2,
       "'23' in a row of blank-separated digits: one digit per symbol"},
      {"a line square inside rows", " 0 1 2 3 4\n" + five + "\n", 0, 2,
       "a line of 25 digits inside the square of rows begun on line 1 (a blank line must end it)"},
      {"order 2 where the order is not asked", "0110\n", 0, 1,
       "the square begun on line 1 has 1 row, its order 4 needs 4"},
      {"a short row without blanks", "01234\n2340\n", 0, 2,
       "short row: 4 digits, a square of order 5 has 5"},
      {"a row of eleven", " 0 1 2 3 4 5 6 7 8 9 0\n", 0, 1,
       "a row of 11 digits: orders go up to 10"},
  };
  for (const TCase& c : cases) {
    const TSquareFile file = ReadSquares(c.text, c.order);
    EXPECT_EQ(file.Error, c.error) << c.name;
    EXPECT_EQ(file.ErrorLine, c.line) << c.name;
    // Holds even where a good square came before the fault, as in "short line": a malformed file
    // gives no squares at all.
    EXPECT_TRUE(file.Squares.empty()) << c.name;
  }
}

TEST(SquareReader, SquaresThatAreNotDiagonalLatinAreKeptWithTheirFault) {
  const std::string five = Cyclic(5);
  std::string rowRepeat = kOrder4;
  rowRepeat[1] = '0';  // row 1: 0 0 2 3
  // Rows Latin, column 1 not: row 0 twice.
  const std::string columnRepeat = five.substr(0, 5) + five.substr(0, 5) + five.substr(10);
  // Rows and columns Latin with one diagonal constant: (r - c) and (r + c) mod 5.
  std::string mainDiagonal;
  std::string antiDiagonal;
  // On the main diagonal r - c is 0, so symbol 0 fills it; on the other one r + c is 4, so symbol
  // 4 does. Each square keeps its second diagonal Latin, so that just one fault can be reported.
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 5; ++c) {
      // Adding 5 keeps the remainder from going negative: r = 0, c = 4 gives 1, where -4 would
      // give a character that is no digit.
      mainDiagonal += static_cast<char>('0' + (r - c + 5) % 5);
      antiDiagonal += static_cast<char>('0' + (r + c) % 5);
    }
  }
  std::string outside = kOrder4;
  // Index 6 is row 1, column 2 counted from 0, which the message gives as row 2, column 3.
  outside[6] = '7';
  struct TCase {
    const char* name;
    std::string text;
    int line;
    std::string fault;
  } cases[] = {
      {"row", kOrder4 + "\n" + rowRepeat + "\n", 2, "symbol 0 repeated in row 1"},
      {"row in rows", AsRows(kOrder4, 4) + "\n" + AsRows(rowRepeat, 4), 6,
       "symbol 0 repeated in row 1"},
      {"column in rows", AsRows(columnRepeat, 5), 2, "symbol 0 repeated in column 1"},
      {"main diagonal", mainDiagonal + "\n", 1, "symbol 0 repeated in the main diagonal"},
      {"anti-diagonal", antiDiagonal + "\n", 1, "symbol 4 repeated in the anti-diagonal"},
      {"outside the order", "\n" + outside, 2, "symbol 7 in row 2, column 3 is outside 0..3"},
  };
  for (const TCase& c : cases) {
    const TSquareFile file = ReadSquares(c.text);
    ASSERT_EQ(file.Error, "") << c.name;
    // back() on an empty vector is undefined, so the test must stop here if no square was kept.
    ASSERT_FALSE(file.Squares.empty()) << c.name;
    const TReadSquare& last = file.Squares.back();
    EXPECT_EQ(last.Invalid, c.fault) << c.name;
    EXPECT_EQ(last.InvalidLine, c.line) << c.name;
    // The faulty square comes last, and its fault must not mark the good one before it.
    if (file.Squares.size() == 2) {
      EXPECT_EQ(file.Squares[0].Invalid, "") << c.name;
    }
  }
}

TEST(SchemaReader, PermutationsOverAnyLines) {
  // Entry 3r + c of the map is cell 3c + r: position 1 (row 0, column 1) holds 3. The numbers are
  // kept in the order they are read.
  const TSchemaFile transpose = ReadSchema("0 3 6\n1 4 7\n2 5 8", 3);
  EXPECT_EQ(transpose.Error, "");
  EXPECT_EQ(transpose.Map, (std::vector<int>{0, 3, 6, 1, 4, 7, 2, 5, 8}));
  // Line breaks carry no meaning: one number on the first line and three on the second still make
  // the four of order 2, with a tab, a CR and repeated blanks between them.
  const TSchemaFile identity = ReadSchema("\t0\r\n1 2   3\n\n", 2);
  EXPECT_EQ(identity.Error, "");
  EXPECT_EQ(identity.Map, (std::vector<int>{0, 1, 2, 3}));
}

TEST(SchemaReader, FaultsWithTheirLines) {
  struct TCase {
    const char* name;
    std::string text;
    int order;
    // For "too few" this is the last line that held a number, 2, and not one of the blank lines
    // after it; with no number at all it is 0.
    int line;
    std::string error;
  } cases[] = {
      {"empty", "", 2, 0, "0 cell numbers, order 2 needs 4"},
      {"too few", "0 1\n2\n\n", 2, 2, "3 cell numbers, order 2 needs 4"},
      {"too many", "0 1 2 3\n0", 2, 2, "more than 4 cell numbers (order 2)"},
      {"repeated", "0 1\n2 1", 2, 2, "cell 1 appears twice (first on line 1): not a permutation"},
      {"outside", "0 1 2\n4", 2, 2, "cell 4 is outside 0..3 (order 2)"},
      {"negative", "0 -1 2 3", 2, 1, "cell -1 is outside 0..3 (order 2)"},
      {"huge", "0\n99999999999999999999", 2, 2,
       "cell 99999999999999999999 is outside 0..3 (order 2)"},
      {"not a number", "0 1\n2 x3", 2, 2, "'x3' is not a cell number"},
      {"trailing junk", "0 1 2 3a", 2, 1, "'3a' is not a cell number"},
  };
  for (const TCase& c : cases) {
    const TSchemaFile file = ReadSchema(c.text, c.order);
    EXPECT_EQ(file.Error, c.error) << c.name;
    EXPECT_EQ(file.ErrorLine, c.line) << c.name;
    // Numbers read before the fault are dropped too, so a caller cannot pick up half a
    // permutation.
    EXPECT_TRUE(file.Map.empty()) << c.name;
  }
}

TEST(SquareReader, FedLineByLineEachSquareComesOutWithItsLastLine) {
  // The line after which each square is out, in both layouts, then a fault
  // that stops the reading with the squares before it given.
  const std::vector<std::string> lines{kOrder4,   "", "0 1 2 3",      "2 3 0 1", "3 2 1 0",
                                       "1 0 3 2", "", kOrder4 + "\r", "0123456"};
  TSquareReader reader;
  std::vector<std::size_t> outAfter;
  std::size_t taken = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool ok = reader.Take(lines[i], static_cast<int>(i + 1));
    // Only the last line is refused: its seven digits read as a row of order 7 after squares of
    // order 4.
    EXPECT_EQ(ok, i + 1 < lines.size()) << i;
    for (const TReadSquare& square : reader.Squares()) {
      EXPECT_EQ(square.Order, 4);
      EXPECT_EQ(square.Invalid, "");
      outAfter.push_back(i + 1);
      ++taken;
    }
    reader.Squares().clear();
  }
  // The rows' square is out at the blank line that ends it.
  EXPECT_EQ(outAfter, (std::vector<std::size_t>{1, 7, 8}));
  EXPECT_EQ(taken, 3u);
  EXPECT_EQ(reader.Order(), 4);
  EXPECT_EQ(reader.ErrorLine(), 9);
  EXPECT_EQ(reader.Error(), "a square of order 7 among squares of order 4 (line 1)");
  // The fault is final: even a good square is refused afterwards, End fails as well, and no square
  // is added.
  EXPECT_FALSE(reader.Take(kOrder4, 10));  // nothing more once malformed
  EXPECT_FALSE(reader.End(10));
  EXPECT_TRUE(reader.Squares().empty());

  // The end closes a square of rows; a file whose squares were all taken
  // still held squares.
  TSquareReader rows(4);
  // Entries 2 to 5 of lines are the four rows 0123, 2301, 3210 and 1032, numbered here from 1.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(rows.Take(lines[static_cast<std::size_t>(2 + i)], i + 1));
  // Four rows complete the order, yet the square is held back until a blank line or the end closes
  // it, since one more row would be a fault.
  EXPECT_TRUE(rows.Squares().empty());
  EXPECT_TRUE(rows.End(4));
  ASSERT_EQ(rows.Squares().size(), 1u);
  rows.Squares().clear();
  TSquareReader none;
  EXPECT_TRUE(none.Take("  ", 1));
  EXPECT_FALSE(none.End(1));
  EXPECT_EQ(none.Error(), "no squares in the file");
  EXPECT_EQ(none.ErrorLine(), 0);
}

}  // namespace
}  // namespace odls::io
