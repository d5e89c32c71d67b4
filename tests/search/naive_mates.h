// A second model of the mate search, different in method from the reference:
// no cell choice (the cells in row-major order), no flags and no pair table
// (every constraint recomputed from the cells at each placement), and its
// result a set.  Slow; for small trees such as the fixed table's.
#pragma once

#include <set>

#include "schema/cells.h"
#include "search/mate_checker.h"

namespace odls::test {

class TNaiveMates {
 public:
  explicit TNaiveMates(const Schema& schema) : schema_(schema) {
    a_.fill(-1);
    int k = 0;
    for (int c = 0; c < 64; ++c) {
      if (schema_[Index(c)] == c) a_[Index(c)] = k++;
    }
  }

  // Every square A with B = A moved by the schema such that both are
  // diagonal Latin and orthogonal, the fixed cells holding 0..7 in order.
  std::set<TCells> Run() {
    found_.clear();
    Fill(0);
    return found_;
  }

 private:
  static std::size_t Index(int cell) { return static_cast<std::size_t>(cell); }
  int A(int cell) const { return a_[Index(cell)]; }
  int B(int cell) const { return a_[Index(schema_[Index(cell)])]; }

  // No value twice in a line of A or of B through the cell.
  bool LinesHold(int x) const {
    const int r = x / 8, c = x % 8;
    for (const bool inB : {false, true}) {
      const auto value = [&](int y) { return inB ? B(y) : A(y); };
      const int v = value(x);
      if (v < 0) continue;
      for (int t = 0; t < 8; ++t) {
        const int others[4] = {r * 8 + t, t * 8 + c, r == c ? t * 9 : x,
                               r + c == 7 ? t * 8 + 7 - t : x};
        for (int y : others) {
          if (y != x && value(y) == v) return false;
        }
      }
    }
    return true;
  }

  // No pair (A[x], B[x]) in two cells.
  bool PairsDistinct() const {
    bool seen[64] = {};
    for (int y = 0; y < 64; ++y) {
      if (A(y) < 0) continue;
      const int pair = A(y) * 8 + B(y);
      if (seen[pair]) return false;
      seen[pair] = true;
    }
    return true;
  }

  void Fill(int c) {
    while (c < 64 && A(c) >= 0) ++c;
    if (c == 64) {
      found_.insert(a_);
      return;
    }
    const int m = schema_[Index(c)];
    if (m < 0 || m > 63 || m == c) return;
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) {
        a_[Index(c)] = i;
        a_[Index(m)] = j;
        if (LinesHold(c) && LinesHold(m) && PairsDistinct()) Fill(c + 1);
        a_[Index(c)] = -1;
        a_[Index(m)] = -1;
      }
    }
  }

  const Schema& schema_;
  TCells a_{};
  std::set<TCells> found_;
};

}  // namespace odls::test
