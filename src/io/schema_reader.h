// The reader of --schema files: a permutation p of the N*N cells as N*N cell
// numbers (cell r*N + c for row r, column c), whitespace separated, over any
// number of lines; entry x is p(x), so that the square moved by it is
// B[x] = A[p(x)].
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace odls::io {

struct TSchemaFile {
  std::vector<int> Map;  // N*N entries, a permutation of 0..N*N-1 (when Error is empty)
  std::string Error;
  int ErrorLine = 0;  // 0 for a fault of the whole file
};

TSchemaFile ReadSchema(std::string_view text, int order);

}  // namespace odls::io
