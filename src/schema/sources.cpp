#include "schema/sources.h"

#include "runtime/random.h"
#include "runtime/run_error.h"
#include "runtime/run_errors.h"

namespace odls {

// Row 0 is fixed and row 3 is mapped onto itself (24-31, 25-27, 26-29,
// 28-30); no other row, column or diagonal is mapped onto a line.
const Schema FixedOdlsSchema = {
    0,  1,  2,  3,  4,  5,  6,  7,   //
    45, 40, 41, 44, 36, 47, 20, 54,  //
    46, 59, 55, 34, 14, 38, 23, 22,  //
    31, 27, 29, 25, 30, 26, 28, 24,  //
    56, 42, 19, 51, 12, 52, 21, 63,  //
    9,  10, 33, 49, 11, 8,  16, 13,  //
    53, 43, 60, 35, 37, 48, 15, 18,  //
    32, 58, 57, 17, 50, 62, 61, 39,  //
};

void FillCellPool(CellPool& pool) {
  for (std::int32_t s = 0; s < 56; ++s) pool.Slots[s] = s + 8;
  for (std::int32_t s = 56; s < 64; ++s) pool.Slots[s] = -1;
}

void RemoveFromPool(CellPool& pool, CellIndex value) {
  std::int32_t found = -1;
  for (std::int32_t s = 0; s < 64; ++s) {
    if (pool.Slots[s] == value) {
      found = s;
      break;
    }
  }
  std::int32_t last = -1;
  for (std::int32_t s = 63; s >= 0; --s) {
    if (pool.Slots[s] >= 0) {
      last = s;
      break;
    }
  }
  if (found < 0) RunError(kErrorInvariant);
  if (last < 0) RunError(kErrorInvariant);
  pool.Slots[found] = pool.Slots[last];
  pool.Slots[last] = -1;
}

void DrawPartnerPair(Schema& schema, CellPool& pool, std::int32_t k, TRandomBelow draw) {
  const std::int32_t p = draw(55 - 2 * k) + 1;
  // The drawn slot must hold a cell other than the one in slot 0; a slot
  // outside 1..63 (a generator out of its range) counts as holding none.
  if (p < 1 || p > 63 || pool.Slots[p] < 0) RunError(kErrorInvariant);
  const CellIndex a = pool.Slots[p];
  const CellIndex b = pool.Slots[0];
  schema[a] = b;
  schema[b] = a;
  // p >= 1, so b is still in slot 0 after the first removal.
  RemoveFromPool(pool, a);
  RemoveFromPool(pool, b);
}

void BuildRandomSchema(Schema& schema, TRandomBelow draw) {
  if (draw == nullptr) draw = RandomBelow;
  for (CellIndex c = 0; c < 64; ++c) schema[c] = -1;
  for (CellIndex c = 0; c < 8; ++c) schema[c] = c;
  CellPool pool;
  FillCellPool(pool);
  for (std::int32_t k = 0; k < 28; ++k) DrawPartnerPair(schema, pool, k, draw);
}

}  // namespace odls
