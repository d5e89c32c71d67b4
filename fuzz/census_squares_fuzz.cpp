// Fuzz target: odls-census's square file reader (--check) and schema file
// reader (--schema) on any bytes.
//
// Byte 0 chooses the order asked of both readers (byte % 11, 0: the first
// square's order for the square reader, 1 for the schema reader); the rest
// is the file.  Beyond not crashing, a file read without error must give
// squares of one order 1..10 with N*N symbols 0..9, their lines increasing,
// each marked invalid exactly when it is not diagonal Latin; written back
// one per line, they must read back to the same squares.  A schema read
// without error must be a permutation of its cells.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "io/schema_reader.h"
#include "io/square_reader.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckSquares(std::string_view text, int order) {
  using odls::io::TReadSquare;
  const odls::io::TSquareFile file = odls::io::ReadSquares(text, order);
  if (!file.Error.empty()) {
    Check(file.Squares.empty());
    Check(file.ErrorLine >= 0);
    return;
  }
  Check(!file.Squares.empty());
  const int n = file.Squares.front().Order;
  Check(n >= 1 && n <= 10);
  Check(order == 0 || n == order);
  int line = 0;
  std::string written;
  for (const TReadSquare& square : file.Squares) {
    Check(square.Order == n);
    Check(square.Line > line);
    line = square.Line;
    Check(square.Cells.size() == static_cast<std::size_t>(n * n));
    for (std::int8_t cell : square.Cells) Check(cell >= 0 && cell <= 9);
    int row = -1;
    const std::string fault = odls::io::DiagonalLatinFault(n, square.Cells.data(), row);
    Check(fault == square.Invalid);
    Check(fault.empty() ? square.InvalidLine == 0 : square.InvalidLine >= square.Line);
    for (std::int8_t cell : square.Cells) written += static_cast<char>('0' + cell);
    written += '\n';
  }
  const odls::io::TSquareFile again = odls::io::ReadSquares(written, n);
  Check(again.Error.empty());
  Check(again.Squares.size() == file.Squares.size());
  for (std::size_t i = 0; i < again.Squares.size(); ++i) {
    Check(again.Squares[i].Cells == file.Squares[i].Cells);
    Check(again.Squares[i].Line == static_cast<int>(i) + 1);
  }
}

void CheckSchema(std::string_view text, int order) {
  const odls::io::TSchemaFile file = odls::io::ReadSchema(text, order);
  if (!file.Error.empty()) {
    Check(file.Map.empty());
    return;
  }
  const std::size_t cells = static_cast<std::size_t>(order * order);
  Check(file.Map.size() == cells);
  std::vector<bool> seen(cells, false);
  for (int cell : file.Map) {
    Check(cell >= 0 && static_cast<std::size_t>(cell) < cells &&
          !seen[static_cast<std::size_t>(cell)]);
    seen[static_cast<std::size_t>(cell)] = true;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int order = data[0] % 11;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckSquares(text, order);
  CheckSchema(text, order == 0 ? 1 : order);
  return 0;
}
