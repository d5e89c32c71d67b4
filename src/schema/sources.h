// The random schema and the fixed ODLS table.  Both fix exactly the cells of
// row 0 (0..7) and pair the other 56 cells into 28 partner pairs.
#pragma once

#include <cstdint>

#include "schema/cells.h"

namespace odls {

// The fixed table of menu choice 2: an involution fixing 0..7.
extern const Schema FixedOdlsSchema;

// A source of draws: for n >= 1, an integer in 0..n-1.
using TRandomBelow = std::int32_t (*)(std::int32_t n);

// Fills all 64 entries with a uniformly random pairing of cells 8..63 (row 0
// fixed).  Makes exactly 28 draws, draw(55), draw(53), ..., draw(1), from the
// seeded generator (or from `draw`, for tests).  Its three pool bookkeeping
// checks stop the program with run-time error 227; none can fail.
void BuildRandomSchema(Schema& schema, TRandomBelow draw = nullptr);

// ---- The steps of BuildRandomSchema, for tests ------------------------------
// The cells not yet paired.  The occupied slots are always a prefix 0..L-1,
// L the number of unpaired cells; slots L..63 hold -1.
struct CellPool {
  std::int32_t Slots[64];
};

// Slots 0..55 hold the cells 8..63 in increasing order, slots 56..63 -1.
void FillCellPool(CellPool& pool);

// Moves the last occupied slot into the slot of `value` (the lowest one
// holding it) and empties the last slot.  A value not in the pool, or an empty
// pool, stops the program with run-time error 227.
void RemoveFromPool(CellPool& pool, CellIndex value);

// Draw k (0..27), with L = 56 - 2k cells in the pool: p = draw(L - 1) + 1,
// pairs the cell in slot p with the cell in slot 0 and removes both.  A slot p
// that holds no cell stops the program with run-time error 227.
void DrawPartnerPair(Schema& schema, CellPool& pool, std::int32_t k, TRandomBelow draw);

}  // namespace odls
