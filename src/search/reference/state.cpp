/*
 * Keeps a square and its free-value flags in step while cells are filled and emptied. InitFlags
 * derives the flags from a whole square; after that, PlaceValue and RemoveValue touch only the
 * flags of the lines through one cell. RebuildPairTable reads nothing but the two squares, so its
 * result is independent of any pair table kept step by step.
 */
#include "search/reference/state.h"

#include <cstddef>

namespace odls {

void CreateSquare(std::int32_t n, TLatinSquare& square) {
  square.assign(static_cast<std::size_t>(n),
                std::vector<std::int32_t>(static_cast<std::size_t>(n)));
  // The new cells hold 0, which is a valid symbol, so they must be overwritten with the empty
  // mark.
  FillSquare(square);
}

void FillSquare(TLatinSquare& square) {
  const std::size_t n = square.size();
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t c = 0; c < n; ++c) square[r][c] = -1;
  }
}

void ResetFlags(SquareFlags& flags) {
  for (std::int32_t v = 0; v < 8; ++v) flags.DiagFree[v] = 1;
  for (std::int32_t v = 0; v < 8; ++v) flags.AntiDiagFree[v] = 1;
  for (std::int32_t c = 0; c < 8; ++c) {
    for (std::int32_t v = 0; v < 8; ++v) flags.ColFree[c][v] = 1;
  }
  for (std::int32_t r = 0; r < 8; ++r) {
    for (std::int32_t v = 0; v < 8; ++v) flags.RowFree[r][v] = 1;
  }
}

void InitFlags(const TLatinSquare& square, SquareFlags& flags) {
  // The loops below only clear flags, so a 0 left from an earlier square would keep its value
  // blocked.
  ResetFlags(flags);
  for (std::int32_t k = 0; k < 8; ++k) {
    const std::int32_t v = square[k][k];
    // An empty cell holds -1, which must not be used as an index.
    if (v >= 0) flags.DiagFree[v] = 0;
  }
  for (std::int32_t k = 0; k < 8; ++k) {
    const std::int32_t v = square[k][7 - k];
    if (v >= 0) flags.AntiDiagFree[v] = 0;
  }
  for (std::int32_t r = 0; r < 8; ++r) {
    for (std::int32_t c = 0; c < 8; ++c) {
      const std::int32_t v = square[r][c];
      if (v >= 0) flags.RowFree[r][v] = 0;
    }
  }
  for (std::int32_t c = 0; c < 8; ++c) {
    for (std::int32_t r = 0; r < 8; ++r) {
      const std::int32_t v = square[r][c];
      if (v >= 0) flags.ColFree[c][v] = 0;
    }
  }
}

void PlaceValue(TLatinSquare& square, std::int32_t row, std::int32_t column, std::int32_t value,
                SquareFlags& flags) {
  square[row][column] = value;
  flags.ColFree[column][value] = 0;
  flags.RowFree[row][value] = 0;
  if (row == column) flags.DiagFree[value] = 0;
  // Value 3 at (2, 5) also clears AntiDiagFree[3], since 2 + 5 == 7, and leaves DiagFree alone.
  if (row + column == 7) flags.AntiDiagFree[value] = 0;
}

void RemoveValue(TLatinSquare& square, std::int32_t row, std::int32_t column, SquareFlags& flags) {
  // Setting the flags back without looking at other cells is sound: the
  // availability test never lets a value into a line that already holds it,
  // so this cell was its only holder in each of its lines.
  const std::int32_t v = square[row][column];
  // On a cell that is already empty no flag changes.
  if (v >= 0) {
    flags.ColFree[column][v] = 1;
    flags.RowFree[row][v] = 1;
    if (row == column) flags.DiagFree[v] = 1;
    if (row + column == 7) flags.AntiDiagFree[v] = 1;
  }
  square[row][column] = -1;
}

bool IsComplete(const TLatinSquare& square) {
  for (std::int32_t r = 0; r < 8; ++r) {
    for (std::int32_t c = 0; c < 8; ++c) {
      if (square[r][c] < 0) return false;
    }
  }
  return true;
}

void RebuildPairTable(const TLatinSquare& a, const TLatinSquare& b, PairTable& table) {
  for (std::int32_t i = 0; i < 8; ++i) {
    for (std::int32_t j = 0; j < 8; ++j) table[i][j] = 0;
  }
  for (std::int32_t r = 0; r < 8; ++r) {
    for (std::int32_t c = 0; c < 8; ++c) {
      const std::int32_t va = a[r][c];
      if (va >= 0) {
        const std::int32_t vb = b[r][c];
        // Order matters: values 2 in a and 5 in b mark table[2][5], not table[5][2].
        if (vb >= 0) table[va][vb] = 1;
      }
    }
  }
}

}  // namespace odls
