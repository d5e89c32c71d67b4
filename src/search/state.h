// The state of a partial square pair as the fast search keeps it: the
// tables built once from the schema, the masks of the state, the plain
// step's options at a cell pair (the one walk of them), the placement of a
// pair, and the check of the masks against the cells.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/contract.h"
#include "schema/cells.h"
#include "search/bitutil.h"

namespace odls::engine {

// Line slots of one square's free-value masks.  The first kGridLines are
// the 18 lines of the grid, numbered so throughout the engine: rows 0..7,
// columns 8..15, the main diagonal kDiagSlot, the anti-diagonal kAntiSlot.
// Then kNoDiagRead, always all free (read for a cell on no diagonal), and
// kNoDiagWrite, a sink written in its place.
constexpr int kDiagSlot = 16;
constexpr int kAntiSlot = 17;
constexpr int kGridLines = 18;
constexpr int kNoDiagRead = 18;
constexpr int kNoDiagWrite = 19;
constexpr int kLineSlots = 20;

// Everything about the cells that depends only on the schema; built once.
struct TEngineTables {
  std::int8_t Image[64];          // Schema[c]
  std::uint8_t ReadSlot[64][3];   // row, column, diagonal-or-18
  std::uint8_t WriteSlot[64][3];  // row, column, diagonal-or-19
  // Kill[c]: the cells x where a value placed in A at c can no longer go in
  // A: the lines of c, and the cells whose images lie on B's lines through
  // Schema[c].  Kill[Schema[c]] is Kill[c] moved by the schema.
  TCellMask Kill[64];
  TCellMask Leaders;  // the smaller cell of every partner pair
  bool Transpose;     // the schema is the transpose: B is A transposed
  TFixedCells Fixed;  // the fixed cells; the k-th holds k
};

// The state of a partial square pair.  Invariants (kept by PlacePair,
// recomputed from the cells by CheckStateMasks where invariants are checked):
//  - LineA / LineB: bit v of a slot is set while value v is absent from that
//    line of A / B; slots 18 and 19 play no part.  Exception: inside the
//    solver on the transpose schema LineB is not kept, since B's lines
//    through a cell are A's lines through its image.
//  - Pairs[a] bit b: the ordered pair (a, b) is held by some cell; symmetric,
//    and (k, k) is always held (by the fixed cells).
//  - Empty: the cells of A (and so of B) not yet filled.
//  - Able[v]: the cells holding v in A, and the empty cells x where A[x] = v
//    is still allowed by the lines of A through x and of B through Schema[x].
//  - AbleImage[v] = Able[v] moved by the schema: bit x is bit Schema[x] of Able[v].
struct TEngineState {
  TValueMask LineA[kLineSlots];
  TValueMask LineB[kLineSlots];
  TValueMask Pairs[8];
  TCellMask Empty;
  TCellMask Able[8];
  TCellMask AbleImage[8];
};
// The solver copies the state for every child but the last: it must stay
// small and trivially copyable (184 bytes, three cache lines).
static_assert(sizeof(TEngineState) == 184);
static_assert(std::is_trivially_copyable_v<TEngineState>);

inline TValueMask FreeInA(const TEngineTables& t, const TEngineState& s, int cell) {
  const std::uint8_t* k = t.ReadSlot[cell];
  return s.LineA[k[0]] & s.LineA[k[1]] & s.LineA[k[2]];
}
inline TValueMask FreeInB(const TEngineTables& t, const TEngineState& s, int cell) {
  const std::uint8_t* k = t.ReadSlot[cell];
  return s.LineB[k[0]] & s.LineB[k[1]] & s.LineB[k[2]];
}

// The values free in B at the cell.  kLinesOfBFromA: the schema is the
// transpose, whose B is A transposed, so that B's lines through a cell are
// A's lines through its image; the solver then keeps no lines of B.
template <bool kLinesOfBFromA = false>
inline TValueMask FreeInBOf(const TEngineTables& t, const TEngineState& s, int cell) {
  return kLinesOfBFromA ? FreeInA(t, s, t.Image[cell]) : FreeInB(t, s, cell);
}

// The one walk of the plain step's options at the cell pair of c (c and its
// image m = Schema[c] empty): for every i free in A at c and in B at m, in
// increasing order, options(i, js) with js the values j free in A at m and
// in B at c for which the pair (i, j) is unused (js may be 0).  The plain
// step tests j after it has placed i; that placement takes only i from the
// lines, and Pairs[i] holds (i, i), so j == i is never in js and the test
// before the placement is the same.  options returns false to end the walk;
// the walk then returns false.  The solver, the splitting of the tree into
// roots and the listing of the fillings of R all take their options here.
template <bool kLinesOfBFromA = false, class F>
inline bool ForEachPlainOption(const TEngineTables& t, const TEngineState& s, int c, F&& options) {
  const int m = t.Image[c];
  const TValueMask first = FreeInA(t, s, c) & FreeInBOf<kLinesOfBFromA>(t, s, m);
  const TValueMask second = FreeInA(t, s, m) & FreeInBOf<kLinesOfBFromA>(t, s, c);
  for (TValueMask is = first; is != 0;) {
    const int i = PopLowestValue(is);
    if (!options(i, static_cast<TValueMask>(second & ~s.Pairs[i]))) return false;
  }
  return true;
}

// The placements (i, j) of ForEachPlainOption one by one, in the plain
// step's order: place(i, j) for every option.
template <bool kLinesOfBFromA = false, class F>
inline void ForEachPlainPlacement(const TEngineTables& t, const TEngineState& s, int c, F&& place) {
  ForEachPlainOption<kLinesOfBFromA>(t, s, c, [&](int i, TValueMask js) {
    ForEachValue(js, [&](int j) { place(i, j); });
    return true;
  });
}

using TSquare = std::array<std::int8_t, 64>;

// Builds the tables; the schema must suit the fast search.
void BuildEngineTables(const Schema& schema, TEngineTables& tables);

// The state after the fixed cells are seeded (the k-th fixed cell holds k in
// both squares).
void SeedState(const TEngineTables& tables, TEngineState& state);

// Removes the value from the three line masks named by `slots`.
inline void RemoveFromLines(TValueMask* lines, const std::uint8_t* slots, int value) {
  const auto keep = static_cast<TValueMask>(~ValueBit(value));
  lines[slots[0]] &= keep;
  lines[slots[1]] &= keep;
  lines[slots[2]] &= keep;
}

// Fills the cell pair of c: A in c and B in Schema[c] get i, A in
// Schema[c] and B in c get j.  c and Schema[c] must be empty and distinct,
// and (i, j) unused.  With kKeepLinesOfB false the lines of B are left as
// they are (the solver on the transpose reads B's lines from A's).
template <bool kKeepLinesOfB = true>
inline void PlacePair(const TEngineTables& t, TEngineState& s, int c, int i, int j) {
  const int m = t.Image[c];
  ODLS_ASSERT(c >= 0 && c < 64 && m != c);
  ODLS_ASSERT((s.Empty & CellBit(c)) != 0 && (s.Empty & CellBit(m)) != 0);
  ODLS_ASSERT(i >= 0 && i < 8 && j >= 0 && j < 8 && (s.Pairs[i] & ValueBit(j)) == 0);
  ODLS_ASSERT((s.Able[i] & CellBit(c)) != 0 && (s.Able[j] & CellBit(m)) != 0);
  RemoveFromLines(s.LineA, t.WriteSlot[c], i);
  RemoveFromLines(s.LineA, t.WriteSlot[m], j);
  if (kKeepLinesOfB) {
    RemoveFromLines(s.LineB, t.WriteSlot[m], i);
    RemoveFromLines(s.LineB, t.WriteSlot[c], j);
  }
  s.Pairs[i] |= ValueBit(j);
  s.Pairs[j] |= ValueBit(i);
  const TCellMask bitC = CellBit(c);
  const TCellMask bitM = CellBit(m);
  const TCellMask both = bitC | bitM;
  s.Empty &= ~both;
  for (int v = 0; v < 8; ++v) {
    s.Able[v] &= ~both;
    s.AbleImage[v] &= ~both;
  }
  s.Able[i] = (s.Able[i] & ~t.Kill[c]) | bitC;
  s.Able[j] = (s.Able[j] & ~t.Kill[m]) | bitM;
  s.AbleImage[i] = (s.AbleImage[i] & ~t.Kill[m]) | bitM;
  s.AbleImage[j] = (s.AbleImage[j] & ~t.Kill[c]) | bitC;
}

// Recomputes every mask of the state from its filled cells and compares
// (LineB only when `linesOfBKept`); a difference fails a contract.  Does
// nothing where invariants are not checked.
void CheckStateMasks(const TEngineTables& t, const TEngineState& s, bool linesOfBKept);

}  // namespace odls::engine
