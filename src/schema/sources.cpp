#include "schema/sources.h"

#include "driver/console.h"
#include "driver/random.h"

namespace odls {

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

void BuildRandomSchema(Schema& schema, TRandomBelow draw) {
  if (draw == nullptr) draw = RandomBelow;
  schema.fill(-1);
  for (CellIndex c = 0; c < 8; ++c) schema[c] = c;
  std::int32_t pool[64];
  for (int k = 0; k < 64; ++k) pool[k] = k < 56 ? k + 8 : -1;
  auto removeFromPool = [&pool](CellIndex value) {
    int found = -1;
    for (int s = 0; s < 64 && found < 0; ++s) if (pool[s] == value) found = s;
    int last = -1;
    for (int s = 63; s >= 0 && last < 0; --s) if (pool[s] >= 0) last = s;
    if (found < 0) RunError(227);
    if (last < 0) RunError(227);
    pool[found] = pool[last];
    pool[last] = -1;
  };
  for (int k = 0; k < 28; ++k) {
    const int p = draw(55 - 2 * k) + 1;
    if (pool[p] < 0) RunError(227);
    const CellIndex a = pool[p];
    const CellIndex b = pool[0];
    schema[a] = b;
    schema[b] = a;
    removeFromPool(a);
    removeFromPool(b);
  }
}

}  // namespace odls
