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

}  // namespace odls
