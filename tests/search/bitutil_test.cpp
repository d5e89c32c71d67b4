// The bit helpers against plain counts over the grid: every 8-bit input
// where a helper reads one value mask or one line, seeded random words
// elsewhere.
#include "search/bitutil.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace odls {
namespace {

// The cells of each line of the grid: rows, columns, main and anti-diagonal.
struct TLines {
  // Rows and Columns hold eight masks indexed by row or column number; Diagonals holds the main
  // one at 0 and the anti-diagonal at 1. The tests index by these positions.
  std::vector<TCellMask> Rows, Columns, Diagonals;
};

TLines AllLines() {
  TLines lines;
  for (int k = 0; k < 8; ++k) {
    TCellMask row = 0;
    TCellMask column = 0;
    for (int x = 0; x < 8; ++x) {
      row |= CellBit(k * 8 + x);
      column |= CellBit(x * 8 + k);
    }
    lines.Rows.push_back(row);
    lines.Columns.push_back(column);
  }
  TCellMask diag = 0;
  TCellMask anti = 0;
  for (int k = 0; k < 8; ++k) {
    diag |= CellBit(k * 8 + k);
    // Row k meets the anti-diagonal in column 7 - k, from cell 7 at k = 0 down to cell 56 at k =
    // 7.
    anti |= CellBit(k * 8 + 7 - k);
  }
  lines.Diagonals = {diag, anti};
  return lines;
}

int NaiveCount(std::uint64_t x) {
  int n = 0;
  for (int b = 0; b < 64; ++b) n += static_cast<int>((x >> b) & 1);
  return n;
}

// The cells of `open` alone on a line of `lines` holding no cell of `placed`.
TCellMask NaiveLone(const std::vector<TCellMask>& lines, TCellMask open, TCellMask placed) {
  // Gathered with OR, so a cell lone on both diagonals still gives one bit.
  TCellMask lone = 0;
  for (TCellMask line : lines) {
    if (NaiveCount(open & line) == 1 && (placed & line) == 0) lone |= open & line;
  }
  return lone;
}

bool NaiveHitsAll(const std::vector<TCellMask>& lines, TCellMask x) {
  for (TCellMask line : lines) {
    if ((x & line) == 0) return false;
  }
  return true;
}

// Moves cell (r, c) to (c, r), so bit 1 goes to bit 8 and the main diagonal stays in place.
TCellMask NaiveTranspose(TCellMask x) {
  TCellMask t = 0;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      if ((x & CellBit(r * 8 + c)) != 0) t |= CellBit(c * 8 + r);
    }
  }
  return t;
}

TEST(BitUtil, ValueMaskHelpersOverEveryByte) {
  for (int n = 0; n < 256; ++n) {
    const auto x = static_cast<TValueMask>(n);
    // Filled in ascending order, so the comparisons below check the order of the visits as well as
    // the set of values.
    std::vector<int> naive;
    for (int v = 0; v < 8; ++v) {
      if ((n >> v) & 1) naive.push_back(v);
    }
    EXPECT_EQ(CountValues(x), static_cast<int>(naive.size())) << n;
    std::vector<int> seen;
    ForEachValue(x, [&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, naive) << n;
    std::vector<int> popped;
    // The loop has no step of its own: it ends because PopLowestValue removes the value it returns
    // from rest.
    for (TValueMask rest = x; rest != 0;) popped.push_back(PopLowestValue(rest));
    EXPECT_EQ(popped, naive) << n;
    // Zero has no lowest value, and front() on the empty list would be undefined. For n = 12 the
    // lowest value is 2 and dropping it leaves 8.
    if (n != 0) {
      EXPECT_EQ(LowestValue(x), naive.front()) << n;
      EXPECT_EQ(DropLowestValue(x), n & ~(1 << naive.front())) << n;
    }
    EXPECT_EQ(IsSingleBit(x), naive.size() == 1) << n;
  }
}

// Each line is independent of the others, so every (open, placed) pair of
// bytes is tried on every line, with the rest of the grid random.
TEST(BitUtil, LoneCellsMatchNaiveCountsOnEveryLine) {
  const TLines lines = AllLines();
  // The fixed seed repeats the same words on each run, so a failure can be reproduced.
  std::mt19937_64 random(20261222);
  // Lays bit k of the byte on the k-th lowest cell of the line: byte 5 on column 0 gives cells 0
  // and 16.
  const auto spread = [](std::uint32_t byte, const TCellMask line) {
    TCellMask cells = 0;
    int k = 0;
    for (TCellMask rest = line; rest != 0; ++k) {
      const int cell = PopLowestBit(rest);
      if ((byte >> k) & 1) cells |= CellBit(cell);
    }
    return cells;
  };
  // The three helpers share one signature, so a single loop drives them all, each beside the lines
  // it must agree with.
  struct {
    const char* name;
    const std::vector<TCellMask>* lines;
    TCellMask (*lone)(TCellMask, TCellMask);
  } cases[] = {
      {"rows", &lines.Rows, LoneCellsOfMissingRows},
      {"columns", &lines.Columns, LoneCellsOfMissingColumns},
      {"diagonals", &lines.Diagonals, LoneCellsOfMissingDiagonals},
  };
  for (const auto& c : cases) {
    for (std::size_t k = 0; k < c.lines->size(); ++k) {
      const TCellMask line = (*c.lines)[k];
      for (std::uint32_t o = 0; o < 256; ++o) {
        for (std::uint32_t p = 0; p < 256; ++p) {
          // Sparse random surroundings, so that other lines are lone too.
          const TCellMask around = random() & random() & ~line;
          const TCellMask open = spread(o, line) | around;
          // Removing open keeps the two masks disjoint; where bytes o and p share a bit, the cell
          // counts as open and not as placed.
          const TCellMask placed = (spread(p, line) | (random() & random() & random())) & ~open;
          // The naive answer covers all lines of this kind, not just the one being filled, because
          // the random surroundings can make cells lone elsewhere.
          const TCellMask want = NaiveLone(*c.lines, open, placed);
          ASSERT_EQ(c.lone(open, placed), want)
              << c.name << " line " << k << " open " << o << " placed " << p;
        }
      }
    }
  }
  for (int n = 0; n < 20000; ++n) {
    const TCellMask open = random() & random();
    const TCellMask placed = random() & random() & random() & ~open;
    // A cell lone on two lines is counted once: the union of the lines.
    ASSERT_EQ(LoneCellsOfMissingLines(open, placed), NaiveLone(lines.Rows, open, placed) |
                                                         NaiveLone(lines.Columns, open, placed) |
                                                         NaiveLone(lines.Diagonals, open, placed))
        << n;
  }
}

TEST(BitUtil, LineHitsAndTransposeMatchNaive) {
  const TLines lines = AllLines();
  // All 18 lines together: eight rows, eight columns and two diagonals.
  std::vector<TCellMask> every = lines.Rows;
  every.insert(every.end(), lines.Columns.begin(), lines.Columns.end());
  every.insert(every.end(), lines.Diagonals.begin(), lines.Diagonals.end());
  std::mt19937_64 random(7);
  for (int n = 0; n < 50000; ++n) {
    // Dense words hit most lines; sparse ones miss some.
    TCellMask x = random();
    // Zero to three further words are merged in, so a bit is set with chance 1/2, 3/4, 7/8 or
    // 15/16.
    for (int k = n % 4; k > 0; --k) x |= random();
    // Emptying a whole line guarantees a miss even in a dense word. The periods 3, 5 and 7 share
    // no factor with the index cycles, so each line gets its turn.
    if (n % 3 == 0) x &= ~lines.Rows[static_cast<std::size_t>(n % 8)];
    if (n % 5 == 0) x &= ~lines.Columns[static_cast<std::size_t>(n % 8)];
    if (n % 7 == 0) x &= ~lines.Diagonals[static_cast<std::size_t>(n % 2)];
    ASSERT_EQ(HitsEveryRow(x), NaiveHitsAll(lines.Rows, x)) << std::hex << x;
    ASSERT_EQ(HitsEveryColumn(x), NaiveHitsAll(lines.Columns, x)) << std::hex << x;
    ASSERT_EQ(HitsEveryLine(x), NaiveHitsAll(every, x)) << std::hex << x;
    ASSERT_EQ(TransposeCells(x), NaiveTranspose(x)) << std::hex << x;
    ASSERT_EQ(CountBits(x), NaiveCount(x));
    std::vector<int> cells;
    ForEachCell(x, [&](int cell) { cells.push_back(cell); });
    ASSERT_EQ(static_cast<int>(cells.size()), NaiveCount(x));
    // Cells that lie in x, rise strictly and number as many as its bits must be exactly the cells
    // of x, each visited once.
    for (std::size_t k = 0; k < cells.size(); ++k) {
      ASSERT_NE(x & CellBit(cells[k]), 0u);
      if (k > 0) {
        ASSERT_LT(cells[k - 1], cells[k]);
      }
    }
  }
  // The expected mask includes the cell itself. Cell 1 has its row and column, 15 cells; corner 0
  // adds the main diagonal, giving 22.
  for (int cell = 0; cell < 64; ++cell) {
    TCellMask want = 0;
    for (TCellMask line : every) {
      if ((line & CellBit(cell)) != 0) want |= line;
    }
    EXPECT_EQ(LinesThrough(cell), want) << cell;
  }
}

TEST(BitUtil, PairWordAndTheUpperPairs) {
  std::mt19937 random(3);
  for (int n = 0; n < 1000; ++n) {
    TValueMask rows[8];
    for (TValueMask& row : rows) row = static_cast<TValueMask>(random());
    // Row a fills bits a * 8 to a * 8 + 7, so value 3 of row 2 is bit 19.
    const std::uint64_t word = PairWord(rows);
    for (int a = 0; a < 8; ++a) {
      for (int b = 0; b < 8; ++b) {
        ASSERT_EQ((word >> (a * 8 + b)) & 1, (rows[a] >> b) & 1u) << a << " " << b;
      }
    }
  }
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      // Strictly a < b: bit 1 for (0, 1) is set, bit 8 for (1, 0) and the diagonal are clear, 28
      // set bits in all.
      EXPECT_EQ((kUpperPairs >> (a * 8 + b)) & 1, a < b ? 1u : 0u) << a << " " << b;
    }
  }
}

}  // namespace
}  // namespace odls
