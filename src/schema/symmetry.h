// The symmetries of a schema: the cell maps that keep the lines of the grid
// and commute with the schema, each with the renaming of the symbols that
// brings the fixed cells back to their seeded values.
//
// A cell map g keeps the lines when it sends every row, column and diagonal
// onto a row, column or diagonal.  On the 8 x 8 grid with both diagonals
// these are exactly the maps
//   (r, c) -> (p(r), p(c)),  (p(c), p(r)),  (p(r), 7 - p(c)),  (p(c), 7 - p(r))
// for the 384 permutations p of 0..7 with p(7 - i) = 7 - p(i): the same
// permutation on rows and columns, the transpose and the reflection
// (r, c) -> (r, 7 - c), and their products; 1536 maps in all.  Exactly
// these: the rows and the columns are the two families of 8 pairwise
// disjoint lines and the diagonals the one family of 2 (they share no cell
// on an even grid), so such a map sends the rows onto the rows or onto the
// columns, and the diagonals onto the diagonals.  Written as
// (r, c) -> (s(r), t(c)), or that followed by the transpose, it keeps the
// diagonals exactly when t = s or t = 7 - s, and s(7 - i) = 7 - s(i).
//
// Why they carry square pairs onto square pairs.  Let B[x] = A[Schema[x]],
// g keep the lines and g(Schema[c]) = Schema[g(c)] for every c.  Put
// A'[g(c)] = s(A[c]) for a renaming s of the symbols.  Then
//   B'[g(c)] = A'[Schema[g(c)]] = A'[g(Schema[c])] = s(A[Schema[c]]) = s(B[c]),
// so A' and B' are diagonal Latin squares (g keeps the lines), orthogonal
// (s renames the pairs one to one), and B' is A' moved by the schema.  A map
// that commutes with the schema sends fixed cells to fixed cells; with s
// chosen so that the k-th fixed cell's value k lands as the rank of its image,
// A' holds 0..7 on the fixed cells in increasing cell order again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "schema/cells.h"

namespace odls {

// A cell map with its symbol renaming: square A becomes A' with
// A'[To[c]] = Rename[A[c]].
struct TSymmetry {
  std::array<std::int8_t, 64> To;
  std::array<std::int8_t, 8> Rename;
};

// The line-keeping maps that commute with the schema, the identity first,
// each with its renaming.  The schema must be an involution with exactly 8
// fixed cells (with any other count only the identity is given); the result
// is a group under composition.
std::vector<TSymmetry> SchemaSymmetries(const Schema& schema);

// out = the square moved by the symmetry (64 cells, row-major).
void MoveSquare(const TSymmetry& symmetry, const std::int8_t* in, std::int8_t* out);

}  // namespace odls
