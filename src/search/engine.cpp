// The solver of the fast mate search and the plain-order walk around it.
#include "search/engine.h"

#include <algorithm>
#include <cstring>

#include "search/engine_core.h"

namespace odls::fast {
namespace {

TCellMask LinesThrough(int cell) {
  const int r = cell / 8;
  const int c = cell % 8;
  TCellMask lines = (kRow0Cells << (8 * r)) | (kCol0Cells << c);
  if (r == c) lines |= kDiagCells;
  if (r + c == 7) lines |= kAntiDiagCells;
  return lines;
}

TCellMask MoveBySchema(const Schema& schema, TCellMask cells) {
  TCellMask moved = 0;
  for (; cells != 0; cells = DropLowestBit(cells)) moved |= CellBit(schema[LowestBit(cells)]);
  return moved;
}

void ClearValue(TValueMask* lines, const std::uint8_t* slots, int value) {
  const auto keep = static_cast<TValueMask>(~ValueBit(value));
  lines[slots[0]] &= keep;
  lines[slots[1]] &= keep;
  lines[slots[2]] &= keep;
}

// PlacePair; with kKeepB false the lines of B are left as they are (the
// solver on the transpose reads B's lines from A's, see FreeInBOf).
template <bool kKeepB>
void PlaceValues(const TEngineTables& t, TEngineState& s, int c, int i, int j) {
  const int m = t.Image[c];
  ClearValue(s.LineA, t.WriteSlot[c], i);
  ClearValue(s.LineA, t.WriteSlot[m], j);
  if (kKeepB) {
    ClearValue(s.LineB, t.WriteSlot[m], i);
    ClearValue(s.LineB, t.WriteSlot[c], j);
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

// The values free in B at the cell.  With the transpose, B's lines through
// a cell are A's lines through its image, and LineB is not kept by the
// solver.
template <bool kMirror>
inline TValueMask FreeInBOf(const TEngineTables& t, const TEngineState& s, int cell) {
  return kMirror ? FreeInA(t, s, t.Image[cell]) : FreeInB(t, s, cell);
}

// What Propagate leaves to branch on: the placements of one cell pair (Cell
// is its leader) or of one value pair (A, B): A at x and B at Schema[x] for
// every x of Cells.
struct TBranch {
  int Cell = -1;
  int A = 0;
  int B = 0;
  TCellMask Cells = 0;
  int HalfCell = -1;  // or: A at HalfCell is HalfValue, A at its image one of Seconds
  int HalfValue = 0;
  unsigned Seconds = 0;
};

// The cells of `open` that are alone in their row, in rows holding no cell
// of `placed`.
TCellMask LoneCellsOfMissingRows(TCellMask open, TCellMask placed) {
  TCellMask count = open - ((open >> 1) & 0x5555555555555555ull);
  count = (count & 0x3333333333333333ull) + ((count >> 2) & 0x3333333333333333ull);
  count = (count + (count >> 4)) & 0x0F0F0F0F0F0F0F0Full;  // bits per byte
  TCellMask ones = count ^ 0x0101010101010101ull;          // zero byte: one bit
  ones = ~(((ones & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | ones) & 0x8080808080808080ull;
  TCellMask filled = ((placed & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | placed;
  TCellMask rows = (ones & ~filled) >> 7;  // 1 in byte r: row r qualifies
  return open & (rows * 0xFF);
}

TCellMask LoneCellsOfMissingDiagonals(TCellMask open, TCellMask placed) {
  TCellMask lone = 0;
  for (TCellMask diag : {kDiagCells, kAntiDiagCells}) {
    const TCellMask there = open & diag;
    if (there != 0 && DropLowestBit(there) == 0 && (placed & diag) == 0) lone |= there;
  }
  return lone;
}

// The cells of `open` that are alone in a line (row, column or diagonal)
// holding no cell of `placed`.
TCellMask LoneCellsOfMissingLines(TCellMask open, TCellMask placed) {
  // Rows: bytes of `open` with one bit, in rows with no placed cell.
  TCellMask lone = LoneCellsOfMissingRows(open, placed);
  // Columns: fold rows together keeping "seen once" and "seen twice".
  TCellMask once = open;
  TCellMask twice = 0;
  TCellMask seen = placed;
  for (int shift = 32; shift >= 8; shift >>= 1) {
    const TCellMask low = (TCellMask{1} << shift) - 1;
    const TCellMask a = once & low;
    const TCellMask b = (once >> shift) & low;
    twice = (twice & low) | ((twice >> shift) & low) | (a & b);
    once = a | b;
    seen = (seen & low) | ((seen >> shift) & low);
  }
  const TCellMask columns = once & ~twice & ~seen & 0xFF;
  lone |= open & (columns * kCol0Cells);
  return lone | LoneCellsOfMissingDiagonals(open, placed);
}

// True when value v can still be completed on every line of A and of B.
// With the transpose the lines of B are those of A, and the columns of
// Able[v] are the rows of AbleImage[v].
template <bool kMirror>
inline bool MeetsEveryLine(const TEngineState& s, int v) {
  const TCellMask all = s.Able[v];
  if (kMirror) {
    return HitsEveryRow(all) && HitsEveryRow(s.AbleImage[v]) && (all & kDiagCells) != 0 &&
           (all & kAntiDiagCells) != 0;
  }
  return HitsEveryLine(all) && HitsEveryLine(s.AbleImage[v]);
}

// Follows forced choices to a fixpoint and tests the necessary conditions of
// a completion.  False: no completion exists.  True: `branch` names the cell
// pair or value pair with the fewest placements left (at least 2), or has
// Cell = -1 and Cells = 0 when the square pair is complete.  Every rule
// below holds in every completion of the state, so no completion is lost:
//  - a cell pair takes exactly one (i, j): i != j, the pair (i, j) unused, i
//    allowed in A at c and in B at its image m, j in A at m and in B at c;
//  - every value lies once on every line of A and of B;
//  - every value pair (a, b), a != b, is held by exactly one cell pair: by
//    a cell x with A[x] = a allowed and A[Schema[x]] = b allowed.
//
// kMirror: the schema is the transpose, B is A transposed, and every test on
// the lines of B is the same test on the lines of A; it is left out.
// Bits a * 8 + b with a < b of a pair table read as one word (byte a = Pairs[a]).
constexpr std::uint64_t kUpperPairs = [] {
  std::uint64_t bits = 0;
  for (int a = 0; a < 8; ++a) {
    for (int b = a + 1; b < 8; ++b) bits |= std::uint64_t{1} << (a * 8 + b);
  }
  return bits;
}();

// The placements (i, j) left for the cell pair of leader c.
template <bool kMirror>
inline int CellOptions(const TEngineTables& t, const TEngineState& s, int c, int& onlyI,
                       int& onlyJ) {
  const int m = t.Image[c];
  const unsigned first = FreeInA(t, s, c) & FreeInBOf<kMirror>(t, s, m);
  const unsigned second = FreeInA(t, s, m) & FreeInBOf<kMirror>(t, s, c);
  int options = 0;
  for (unsigned is = first; is != 0; is &= is - 1) {
    const int i = LowestBit(is);
    // Pairs[i] holds (i, i), so j == i never counts.
    const unsigned js = second & ~static_cast<unsigned>(s.Pairs[i]);
    if (js != 0) {
      options += CountBits(js);
      onlyI = i;
      onlyJ = LowestBit(js);
    }
  }
  return options;
}

template <bool kMirror>
bool Propagate(const TEngineTables& t, TEngineState& s, TBranch& branch) {
  for (;;) {
    int least = 1 << 20;
    branch = TBranch{};
    for (int v = 0; v < 8; ++v) {
      if (!MeetsEveryLine<kMirror>(s, v)) return false;
    }
    // Unused value pairs (a, b), a < b: the cells x with A[x] = a and
    // A[Schema[x]] = b allowed (a filled cell never shows for an unused
    // pair).  A pair with one cell left is placed, and the pass repeated.
    TCellMask pairCells[28];
    std::uint8_t pairA[28];
    std::uint8_t pairB[28];
    int pairCount = 0;
    bool single = false;
    // The pair table read as one word: bit a * 8 + b for the pair (a, b).
    std::uint64_t pairWord = 0;
    for (int a = 0; a < 8; ++a) pairWord |= std::uint64_t{s.Pairs[a]} << (8 * a);
    for (std::uint64_t open = ~pairWord & kUpperPairs; open != 0; open = DropLowestBit(open)) {
      const int bit = LowestBit(open);
      const int a = bit >> 3;
      const int b = bit & 7;
      const TCellMask cells = s.Able[a] & s.AbleImage[b];
      if (cells == 0) return false;
      single |= DropLowestBit(cells) == 0;
      pairCells[pairCount] = cells;
      pairA[pairCount] = static_cast<std::uint8_t>(a);
      pairB[pairCount] = static_cast<std::uint8_t>(b);
      ++pairCount;
    }
    if (single) {
      // Every listed pair stays unused until it is placed itself; its cells
      // are read afresh after the placements before it.
      for (int k = 0; k < pairCount; ++k) {
        const TCellMask cells = s.Able[pairA[k]] & s.AbleImage[pairB[k]];
        if (cells == 0) return false;
        if (DropLowestBit(cells) == 0)
          PlaceValues<!kMirror>(t, s, LowestBit(cells), pairA[k], pairB[k]);
      }
      continue;
    }
    // The same masks count the placements of every cell pair, bit-sliced:
    // at least one, at least two, at least three.  A cell pair of leader c
    // is placed by (a, b) when c shows for (a, b) or for (b, a); with the
    // transpose, c shows for (b, a) exactly when Schema[c] shows for (a, b).
    const TCellMask open = s.Empty & t.Leaders;
    TCellMask once = 0;
    TCellMask twice = 0;
    TCellMask thrice = 0;
    int bestKey = 1 << 20;
    for (int k = 0; k < pairCount; ++k) {
      const TCellMask cells = pairCells[k];
      bestKey = std::min(bestKey, CountBits(cells) * 32 + k);
      thrice |= twice & cells;
      twice |= once & cells;
      once |= cells;
      if (!kMirror) {
        const TCellMask back = s.Able[pairB[k]] & s.AbleImage[pairA[k]];
        thrice |= twice & back;
        twice |= once & back;
        once |= back;
      }
    }
    if (kMirror) {
      const TCellMask once2 = TransposeCells(once);
      const TCellMask twice2 = TransposeCells(twice);
      const TCellMask thrice2 = TransposeCells(thrice);
      thrice = thrice | thrice2 | (twice & once2) | (once & twice2);
      twice = twice | twice2 | (once & once2);
      once = once | once2;
    }
    once &= open;
    twice &= open;
    thrice &= open;
    if (pairCount > 0) {
      least = bestKey / 32;
      const int k = bestKey % 32;
      branch.A = pairA[k];
      branch.B = pairB[k];
      branch.Cells = pairCells[k];
    }
    if ((open & ~once) != 0) return false;  // a cell pair with no placement
    const TCellMask lone = open & ~twice;
    if (lone != 0) {
      int i = 0;
      int j = 0;
      const int c = LowestBit(lone);
      CellOptions<kMirror>(t, s, c, i, j);
      PlaceValues<!kMirror>(t, s, c, i, j);
      continue;
    }
    const TCellMask two = twice & ~thrice;
    if (two != 0 && least > 2) {
      least = 2;
      branch = TBranch{};
      branch.Cell = LowestBit(two);
    }
    // A value missing from a line of A (of B) with one cell left for it there:
    // A at that cell is the value, A at its image one of the values allowed
    // there whose pair with it is unused.  Looked for only while no choice
    // of two is at hand: it then rarely forces or cuts enough to repay the
    // search for such values.
    bool forced = false;
    for (int v = 0; v < 8 && !forced && least > 2; ++v) {
      for (int side = 0; side < (kMirror ? 1 : 2) && !forced; ++side) {
        const TCellMask all = side == 0 ? s.Able[v] : s.AbleImage[v];
        TCellMask singles;
        if (kMirror) {
          // The empty cells are symmetric under the transpose.
          const TCellMask allT = s.AbleImage[v];
          singles = LoneCellsOfMissingRows(all & s.Empty, all & ~s.Empty) |
                    LoneCellsOfMissingDiagonals(all & s.Empty, all & ~s.Empty);
          const TCellMask columns = LoneCellsOfMissingRows(allT & s.Empty, allT & ~s.Empty);
          if (columns != 0) singles |= TransposeCells(columns);
        } else {
          singles = LoneCellsOfMissingLines(all & s.Empty, all & ~s.Empty);
        }
        if (singles == 0) continue;
        int x = LowestBit(singles);
        if (side == 1) x = t.Image[x];
        const int y = t.Image[x];
        const unsigned seconds =
            FreeInA(t, s, y) & FreeInBOf<kMirror>(t, s, x) & ~static_cast<unsigned>(s.Pairs[v]);
        const int options = CountBits(seconds);
        if (options == 0) return false;
        if (options == 1) {
          PlaceValues<!kMirror>(t, s, x, v, LowestBit(seconds));
          forced = true;
        } else if (options < least) {
          least = options;
          branch = TBranch{};
          branch.HalfCell = x;
          branch.HalfValue = v;
          branch.Seconds = seconds;
        }
      }
    }
    if (forced) continue;
    if (least > 2) {
      // No choice of two: the cell pair with the fewest placements, if it
      // beats the best value pair or lone value.
      for (TCellMask leaders = open; leaders != 0; leaders = DropLowestBit(leaders)) {
        int i = 0;
        int j = 0;
        const int c = LowestBit(leaders);
        const int options = CellOptions<kMirror>(t, s, c, i, j);
        if (options < least) {
          least = options;
          branch = TBranch{};
          branch.Cell = c;
        }
      }
    }
    return true;
  }
}

void RecordSquare(const TEngineState& s, std::vector<TSquare>& found) {
  TSquare square;
  for (int v = 0; v < 8; ++v) {
    for (TCellMask cells = s.Able[v]; cells != 0; cells = DropLowestBit(cells)) {
      square[static_cast<std::size_t>(LowestBit(cells))] = static_cast<std::int8_t>(v);
    }
  }
  found.push_back(square);
}

// All completions of s (which it may change), in no particular order.
template <bool kMirror>
void Solve(const TEngineTables& t, TEngineState& s, TRootScratch& scratch) {
  ++scratch.SolverNodes;
  TBranch branch;
  if (!Propagate<kMirror>(t, s, branch)) return;
  // The last child is solved in s itself, which is not read again.
  if (branch.Cell >= 0) {
    const int c = branch.Cell;
    const int m = t.Image[c];
    const unsigned first = FreeInA(t, s, c) & FreeInBOf<kMirror>(t, s, m);
    const unsigned second = FreeInA(t, s, m) & FreeInBOf<kMirror>(t, s, c);
    std::uint8_t options[64];
    int count = 0;
    for (unsigned is = first; is != 0; is &= is - 1) {
      const int i = LowestBit(is);
      for (unsigned js = second & ~static_cast<unsigned>(s.Pairs[i]); js != 0; js &= js - 1) {
        options[count++] = static_cast<std::uint8_t>(i * 8 + LowestBit(js));
      }
    }
    for (int k = 0; k + 1 < count; ++k) {
      TEngineState child = s;
      PlaceValues<!kMirror>(t, child, c, options[k] / 8, options[k] % 8);
      Solve<kMirror>(t, child, scratch);
    }
    if (count > 0) {
      PlaceValues<!kMirror>(t, s, c, options[count - 1] / 8, options[count - 1] % 8);
      Solve<kMirror>(t, s, scratch);
    }
  } else if (branch.HalfCell >= 0) {
    unsigned js = branch.Seconds;
    for (; DropLowestBit(js) != 0; js &= js - 1) {
      TEngineState child = s;
      PlaceValues<!kMirror>(t, child, branch.HalfCell, branch.HalfValue, LowestBit(js));
      Solve<kMirror>(t, child, scratch);
    }
    PlaceValues<!kMirror>(t, s, branch.HalfCell, branch.HalfValue, LowestBit(js));
    Solve<kMirror>(t, s, scratch);
  } else if (branch.Cells != 0) {
    TCellMask cells = branch.Cells;
    for (; DropLowestBit(cells) != 0; cells = DropLowestBit(cells)) {
      TEngineState child = s;
      PlaceValues<!kMirror>(t, child, LowestBit(cells), branch.A, branch.B);
      Solve<kMirror>(t, child, scratch);
    }
    PlaceValues<!kMirror>(t, s, LowestBit(cells), branch.A, branch.B);
    Solve<kMirror>(t, s, scratch);
  } else {
    RecordSquare(s, scratch.Found);
  }
}

// Appends the children of a plain search node, in the plain order, leaving
// out those proved dead.  False when the plain step stops with the
// invariant failure; the failing node is then appended last.
bool ExpandAsPlain(const TEngineTables& t, const TRootNode& node, std::vector<TRootNode>& out) {
  const TEngineState& s = node.State;
  const int c = node.Cell;
  const int m = t.Image[c];
  const TValueMask first = FreeInA(t, s, c) & FreeInB(t, s, m);
  const TValueMask second = FreeInA(t, s, m) & FreeInB(t, s, c);
  for (int i = 0; i < 8; ++i) {
    if ((first & ValueBit(i)) == 0) continue;
    for (int j = 0; j < 8; ++j) {
      if (j == i || (s.Pairs[i] & ValueBit(j)) != 0) continue;
      if ((s.Pairs[j] & ValueBit(i)) != 0) {
        out.push_back(TRootNode{s, static_cast<std::int8_t>(c), true});
        return false;
      }
      if ((second & ValueBit(j)) == 0) continue;
      TRootNode child{s, -1, false};
      PlacePair(t, child.State, c, i, j);
      if (ProvedDead(t, child.State)) continue;
      child.Cell = static_cast<std::int8_t>(ChooseCellAsPlain(t, child.State));
      out.push_back(child);
    }
  }
  return true;
}

}  // namespace

void BuildEngineTables(const Schema& schema, TEngineTables& t) {
  t.Leaders = 0;
  t.Mirror = true;
  for (int cell = 0; cell < 64; ++cell) {
    if (schema[static_cast<std::size_t>(cell)] != (cell % 8) * 8 + cell / 8) t.Mirror = false;
  }
  for (int cell = 0; cell < 64; ++cell) {
    const int r = cell / 8;
    const int c = cell % 8;
    const int image = schema[static_cast<std::size_t>(cell)];
    t.Image[cell] = static_cast<std::int8_t>(image);
    const int diag = r == c ? kDiagSlot : (r + c == 7 ? kAntiSlot : kNoDiagRead);
    t.ReadSlot[cell][0] = static_cast<std::uint8_t>(r);
    t.ReadSlot[cell][1] = static_cast<std::uint8_t>(8 + c);
    t.ReadSlot[cell][2] = static_cast<std::uint8_t>(diag);
    t.WriteSlot[cell][0] = static_cast<std::uint8_t>(r);
    t.WriteSlot[cell][1] = static_cast<std::uint8_t>(8 + c);
    t.WriteSlot[cell][2] = static_cast<std::uint8_t>(diag == kNoDiagRead ? kNoDiagWrite : diag);
    t.Kill[cell] = LinesThrough(cell) | MoveBySchema(schema, LinesThrough(image));
    if (image > cell) t.Leaders |= CellBit(cell);
  }
}

void SeedState(const Schema& schema, const TEngineTables& t, TEngineState& s) {
  std::memset(s.LineA, 0xFF, sizeof s.LineA);
  std::memset(s.LineB, 0xFF, sizeof s.LineB);
  std::memset(s.Pairs, 0, sizeof s.Pairs);
  s.Empty = ~TCellMask{0};
  for (int v = 0; v < 8; ++v) s.Able[v] = s.AbleImage[v] = ~TCellMask{0};
  int k = 0;
  for (int c = 0; c < 64 && k < 8; ++c) {
    if (schema[static_cast<std::size_t>(c)] != c) continue;
    ClearValue(s.LineA, t.WriteSlot[c], k);
    ClearValue(s.LineB, t.WriteSlot[c], k);
    s.Pairs[k] |= ValueBit(k);
    const TCellMask bit = CellBit(c);
    s.Empty &= ~bit;
    for (int v = 0; v < 8; ++v) {
      s.Able[v] &= ~bit;
      s.AbleImage[v] &= ~bit;
    }
    // The cell is its own image, so Kill[c] serves both masks.
    s.Able[k] = (s.Able[k] & ~t.Kill[c]) | bit;
    s.AbleImage[k] = (s.AbleImage[k] & ~t.Kill[c]) | bit;
    ++k;
  }
}

void PlacePair(const TEngineTables& t, TEngineState& s, int c, int i, int j) {
  PlaceValues<true>(t, s, c, i, j);
}

int ChooseCellAsPlain(const TEngineTables& t, const TEngineState& s) {
  int result = -1;
  int least = 65;
  for (TCellMask empty = s.Empty; empty != 0; empty = DropLowestBit(empty)) {
    const int x = LowestBit(empty);
    const unsigned inB = FreeInB(t, s, x);
    int count = 0;
    for (unsigned is = FreeInA(t, s, x); is != 0; is &= is - 1) {
      count += CountBits(inB & ~static_cast<unsigned>(s.Pairs[LowestBit(is)]));
    }
    if (count < least) {
      least = count;
      result = x;
      if (count < 2) return result;
    }
  }
  return result;
}

bool ProvedDead(const TEngineTables& t, const TEngineState& s) {
  TEngineState copy = s;
  TBranch branch;
  return t.Mirror ? !Propagate<true>(t, copy, branch) : !Propagate<false>(t, copy, branch);
}

void SplitTree(const TEngineTables& t, const TEngineState& seeded, std::size_t target,
               std::vector<TRootNode>& roots) {
  roots.clear();
  // The plain search starts at cell 8 without choosing it.
  roots.push_back(TRootNode{seeded, 8, false});
  std::vector<TRootNode> next;
  while (roots.size() < target) {
    next.clear();
    bool grew = false;
    for (const TRootNode& node : roots) {
      if (node.Cell < 0 || node.Fails) {
        next.push_back(node);
        continue;
      }
      grew = true;
      if (!ExpandAsPlain(t, node, next)) break;
    }
    roots.swap(next);
    if (!grew || (!roots.empty() && roots.back().Fails)) break;
  }
}

void SolveCompletions(const TEngineTables& t, const TEngineState& from, TRootScratch& scratch) {
  scratch.Found.clear();
  TEngineState s = from;
  if (t.Mirror) {
    Solve<true>(t, s, scratch);
  } else {
    Solve<false>(t, s, scratch);
  }
}

void RunRoot(const TEngineTables& t, const TRootNode& root, TRootScratch& scratch,
             std::vector<TSquare>& out) {
  SolveCompletions(t, root.State, scratch);
  AppendInPlainOrder(t, root.State, root.Cell, scratch.Found, scratch, out);
}

void AppendInPlainOrder(const TEngineTables& t, const TEngineState& from, int cell,
                        const std::vector<TSquare>& squares, TRootScratch& scratch,
                        std::vector<TSquare>& out) {
  const std::size_t n = squares.size();
  if (n == 0) return;
  if (n == 1) {
    out.push_back(squares[0]);
    return;
  }
  // The plain search reaches the squares in the order of the (i, j) chosen
  // along their paths, the cells being chosen by the plain rule.
  scratch.Keys.resize(n);
  scratch.Order.resize(n);
  const std::size_t depth = static_cast<std::size_t>(CountBits(from.Empty)) / 2;
  for (std::size_t k = 0; k < n; ++k) {
    const TSquare& square = squares[k];
    auto& key = scratch.Keys[k];
    TEngineState walk = from;
    std::size_t d = 0;
    for (int x = cell; x >= 0; x = ChooseCellAsPlain(t, walk)) {
      const int i = square[static_cast<std::size_t>(x)];
      const int j = square[static_cast<std::size_t>(t.Image[x])];
      key[d++] = static_cast<std::uint8_t>(i * 8 + j);
      PlacePair(t, walk, x, i, j);
    }
    scratch.Order[k] = static_cast<std::uint32_t>(k);
  }
  std::sort(scratch.Order.begin(), scratch.Order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return std::memcmp(scratch.Keys[a].data(), scratch.Keys[b].data(), depth) < 0;
  });
  for (std::uint32_t k : scratch.Order) out.push_back(squares[k]);
}

}  // namespace odls::fast

namespace odls {

bool SchemaSuitsFastSearch(const Schema& schema) {
  int fixed = 0;
  for (int c = 0; c < 64; ++c) {
    const int image = schema[static_cast<std::size_t>(c)];
    if (image < 0 || image > 63 || schema[static_cast<std::size_t>(image)] != c) return false;
    if (image == c) ++fixed;
  }
  return fixed == 8 && schema[8] != 8;
}

}  // namespace odls
