// A line-by-line transcription of the plain mate search (byte flags, a pair
// table rebuilt at every choice, square arrays), reporting through a callback
// instead of the console.  The independent yardstick of the engine tests.
#pragma once

#include <cstdint>
#include <functional>

#include "schema/cells.h"

namespace odls::test {

// Walks the tree of square pairs A and B depth first and hands each completed A to the callback.
// The fixed cells of the schema are seeded first with the values 0 to 7 in cell order. From then
// on each step of extend fills one open cell and its image under the schema in both squares, lets
// choose pick the next cell, recurses, and undoes its placements. All state sits in one local
// record that the lambdas share, so runs do not affect each other. The schema must be its own
// inverse and must leave cell (1, 0) unfixed, because the search starts there.
struct TOracleResult {
  bool FixedCountWrong = false;
  bool InvariantFailed = false;
  std::uint64_t Steps = 0;  // calls of the step procedure
};

inline TOracleResult RunPlainOracle(const Schema& schema,
                                    const std::function<void(const std::int8_t*)>& report) {
  // A 1 means the value is still free in that row, column or diagonal, a 0 that it is used. The
  // first index is the line, the last the value.
  struct TFlags {
    std::uint8_t Row[8][8], Col[8][8], Diag[8], Anti[8];
  };
  struct TState {
    const Schema* S;
    std::int32_t A[8][8], B[8][8];
    TFlags FA, FB;
    std::uint8_t Pairs[8][8];
    TOracleResult Result;
    const std::function<void(const std::int8_t*)>* Report;
    bool Stop;
  } st{};
  st.S = &schema;
  st.Report = &report;
  // The diagonal flags count only for cells on those lines: (3, 4) has 3 + 4 = 7, so it tests row
  // 3, column 4 and the anti-diagonal.
  auto isFree = [](const TFlags& f, int r, int c, int v) {
    if (!f.Row[r][v] || !f.Col[c][v]) return false;
    if (r == c && !f.Diag[v]) return false;
    if (r + c == 7 && !f.Anti[v]) return false;
    return true;
  };
  auto place = [](std::int32_t(*sq)[8], TFlags& f, int r, int c, int v) {
    sq[r][c] = v;
    f.Col[c][v] = 0;
    f.Row[r][v] = 0;
    if (r == c) f.Diag[v] = 0;
    if (r + c == 7) f.Anti[v] = 0;
  };
  // The value is read back from the square before the cell is cleared, since it tells which flags
  // to free. An empty cell changes no flag.
  auto remove = [](std::int32_t(*sq)[8], TFlags& f, int r, int c) {
    const int v = sq[r][c];
    if (v >= 0) {
      f.Col[c][v] = 1;
      f.Row[r][v] = 1;
      if (r == c) f.Diag[v] = 1;
      if (r + c == 7) f.Anti[v] = 1;
    }
    sq[r][c] = -1;
  };
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) st.A[r][c] = st.B[r][c] = -1;
  int k = 0;
  for (int c = 0; c < 64; ++c) {
    if (schema[static_cast<std::size_t>(c)] == c) {
      // A ninth fixed cell is counted but not stored: the value 8 would index past the flag
      // arrays, while k = 9 still fails the check below.
      if (k < 8) {
        st.A[c / 8][c % 8] = k;
        st.B[c / 8][c % 8] = k;
      }
      ++k;
    }
  }
  if (k != 8) {
    st.Result.FixedCountWrong = true;
    return st.Result;
  }
  auto init = [](std::int32_t(*sq)[8], TFlags& f) {
    std::uint8_t* p = &f.Row[0][0];
    for (std::size_t n = 0; n < sizeof f; ++n) p[n] = 1;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        const int v = sq[r][c];
        if (v < 0) continue;
        f.Row[r][v] = 0;
        f.Col[c][v] = 0;
        if (r == c) f.Diag[v] = 0;
        if (r + c == 7) f.Anti[v] = 0;
      }
  };
  init(st.A, st.FA);
  init(st.B, st.FB);
  // Each fixed cell holds the same k in A and B, so the pairs (k, k) are used up from the start.
  for (int v = 0; v < 8; ++v) st.Pairs[v][v] = 1;

  std::function<void(int, int)> extend;
  // Takes the open cell with the fewest unused pairs, the first in row order on a tie, or (-1, -1)
  // when A is full. Used pairs are read from the squares, not from Pairs.
  auto choose = [&st, &isFree](int& nr, int& nc) {
    std::uint8_t table[8][8] = {};
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (st.A[r][c] >= 0 && st.B[r][c] >= 0) table[st.A[r][c]][st.B[r][c]] = 1;
    nr = -1;
    nc = -1;
    // A cell has at most 64 pairs, so the first open cell beats this.
    int least = 65;
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        if (st.A[r][c] >= 0) continue;
        int n = 0;
        for (int i = 0; i < 8; ++i)
          if (isFree(st.FA, r, c, i))
            for (int j = 0; j < 8; ++j)
              if (isFree(st.FB, r, c, j) && table[i][j] == 0) ++n;
        if (n < least) {
          least = n;
          nr = r;
          nc = c;
          // Stops at the first count of 0 or 1, so counts 3, 1, 0 give the cell with 1. Steps
          // depends on this rule.
          if (n < 2) return;
        }
      }
  };
  extend = [&](int row, int col) {
    if (st.Stop) return;
    ++st.Result.Steps;
    if (row < 0 && col < 0) {
      std::int8_t cells[64];
      for (int x = 0; x < 64; ++x) {
        if (st.A[x / 8][x % 8] < 0) return;
        cells[x] = static_cast<std::int8_t>(st.A[x / 8][x % 8]);
      }
      (*st.Report)(cells);
      return;
    }
    const int c = row * 8 + col;
    const int m = (*st.S)[static_cast<std::size_t>(c)];
    const int mr = m / 8, mc = m % 8;
    for (int i = 0; i < 8; ++i) {
      if (!isFree(st.FA, row, col, i) || !isFree(st.FB, mr, mc, i)) continue;
      place(st.A, st.FA, row, col, i);
      place(st.B, st.FB, mr, mc, i);
      for (int j = 0; j < 8; ++j) {
        // A gets i here and j at the image, B the reverse, so one step uses both (i, j) and (j,
        // i).
        if (j == i || st.Pairs[i][j]) continue;
        // Pairs is marked and cleared symmetrically, so a lone mirror mark means broken state. The
        // search then ends without undoing anything.
        if (st.Pairs[j][i]) {
          st.Result.InvariantFailed = true;
          st.Stop = true;
          return;
        }
        if (!isFree(st.FA, mr, mc, j) || !isFree(st.FB, row, col, j)) continue;
        place(st.A, st.FA, mr, mc, j);
        place(st.B, st.FB, row, col, j);
        st.Pairs[i][j] = st.Pairs[j][i] = 1;
        int nr, nc;
        choose(nr, nc);
        extend(nr, nc);
        if (st.Stop) return;
        remove(st.A, st.FA, mr, mc);
        remove(st.B, st.FB, row, col);
        st.Pairs[i][j] = st.Pairs[j][i] = 0;
      }
      remove(st.A, st.FA, row, col);
      remove(st.B, st.FB, mr, mc);
    }
  };
  extend(1, 0);
  return st.Result;
}

}  // namespace odls::test
