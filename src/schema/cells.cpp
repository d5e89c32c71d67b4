#include "schema/cells.h"

namespace odls {

void BuildTransposeSchema(Schema& schema) {
  // The upper triangle with the diagonal: 36 passes.  On the diagonal a == b,
  // so the eight diagonal cells become the fixed cells.
  for (std::int32_t i = 0; i < 8; ++i) {
    for (std::int32_t j = i; j < 8; ++j) {
      const CellIndex a = CellOf(i, j);
      const CellIndex b = CellOf(j, i);
      schema[a] = b;
      schema[b] = a;
    }
  }
}

}  // namespace odls
