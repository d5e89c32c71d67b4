// The state of a partial square pair: the tables built from the schema, the
// seeded state, and the check of every mask against the cells.
#include "search/state.h"

#include <cstring>

namespace odls::engine {
namespace {

TCellMask MoveBySchema(const Schema& schema, TCellMask cells) {
  TCellMask moved = 0;
  ForEachCell(cells, [&](int cell) { moved |= CellBit(schema[cell]); });
  return moved;
}

}  // namespace

void BuildEngineTables(const Schema& schema, TEngineTables& t) {
  ODLS_ASSERT(IsFinishedSchema(schema));
  t.Leaders = 0;
  t.Transpose = true;
  for (int cell = 0; cell < 64; ++cell) {
    if (schema[cell] != TransposedCell(cell)) t.Transpose = false;
  }
  for (int cell = 0; cell < 64; ++cell) {
    const int r = cell / 8;
    const int c = cell % 8;
    const int image = schema[cell];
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
  t.Fixed = FixedCellsOf(schema);
}

void SeedState(const TEngineTables& t, TEngineState& s) {
  std::memset(s.LineA, 0xFF, sizeof s.LineA);
  std::memset(s.LineB, 0xFF, sizeof s.LineB);
  std::memset(s.Pairs, 0, sizeof s.Pairs);
  s.Empty = ~TCellMask{0};
  for (int v = 0; v < 8; ++v) s.Able[v] = s.AbleImage[v] = ~TCellMask{0};
  for (int k = 0; k < t.Fixed.Count && k < kFixedCellCount; ++k) {
    const int c = t.Fixed.Cells[k];
    RemoveFromLines(s.LineA, t.WriteSlot[c], k);
    RemoveFromLines(s.LineB, t.WriteSlot[c], k);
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
  }
  CheckStateMasks(t, s, true);
}

void CheckStateMasks(const TEngineTables& t, const TEngineState& s, bool linesOfBKept) {
  if constexpr (!kCheckInvariants) {
    static_cast<void>(t);
    static_cast<void>(s);
    static_cast<void>(linesOfBKept);
  } else {
    // The squares as the masks hold them: A[x] is the v with x in Able[v],
    // for every filled x, and exactly one such v.
    int a[64];
    for (int x = 0; x < 64; ++x) {
      a[x] = -1;
      if ((s.Empty & CellBit(x)) != 0) continue;
      for (int v = 0; v < 8; ++v) {
        if ((s.Able[v] & CellBit(x)) == 0) continue;
        ODLS_ASSERT(a[x] < 0);
        a[x] = v;
      }
      ODLS_ASSERT(a[x] >= 0);
    }
    TValueMask lineA[kLineSlots];
    TValueMask lineB[kLineSlots];
    TValueMask pairs[8] = {};
    std::memset(lineA, 0xFF, sizeof lineA);
    std::memset(lineB, 0xFF, sizeof lineB);
    for (int x = 0; x < 64; ++x) {
      const int m = t.Image[x];
      ODLS_ASSERT(((s.Empty >> x) & 1) == ((s.Empty >> m) & 1));  // pairs fill together
      if (a[x] < 0) continue;
      RemoveFromLines(lineA, t.WriteSlot[x], a[x]);
      RemoveFromLines(lineB, t.WriteSlot[x], a[m]);  // B[x] = A[Schema[x]]
      pairs[a[x]] |= ValueBit(a[m]);
    }
    for (int slot = 0; slot < kNoDiagWrite; ++slot) {
      ODLS_ASSERT(s.LineA[slot] == lineA[slot]);
      ODLS_ASSERT(!linesOfBKept || s.LineB[slot] == lineB[slot]);
    }
    for (int v = 0; v < 8; ++v) ODLS_ASSERT(s.Pairs[v] == pairs[v]);
    // The empty cells where A = v is allowed by the lines of A through the
    // cell and of B through its image.
    const auto freeIn = [&](const TValueMask* lines, int cell) {
      const std::uint8_t* k = t.ReadSlot[cell];
      return static_cast<TValueMask>(lines[k[0]] & lines[k[1]] & lines[k[2]]);
    };
    for (int v = 0; v < 8; ++v) {
      TCellMask able = 0;
      TCellMask image = 0;
      for (int x = 0; x < 64; ++x) {
        const bool holds = a[x] == v;
        const bool allowed =
            a[x] < 0 && (freeIn(lineA, x) & freeIn(lineB, t.Image[x]) & ValueBit(v)) != 0;
        if (holds || allowed) able |= CellBit(x);
      }
      for (int x = 0; x < 64; ++x) {
        if ((able & CellBit(t.Image[x])) != 0) image |= CellBit(x);
      }
      ODLS_ASSERT(s.Able[v] == able);
      ODLS_ASSERT(s.AbleImage[v] == image);
    }
  }
}

}  // namespace odls::engine
