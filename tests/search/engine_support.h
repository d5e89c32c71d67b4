// The test kit of the fast engine: its squares collected from a sink,
// converted from the known squares and the reference's runs, checked by the
// independent checker, and compared in order with the first difference
// shown; the schemas the tests draw (seeded random ones, the transpose, the
// schema of a known pair) and the line-keeping maps and conjugates that only
// the tests need; the engine run with its report, and a search context over
// a schema.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema/cells.h"
#include "schema/sources.h"
#include "schema/symmetry.h"
#include "search/engine.h"
#include "search/fast_search.h"
#include "search/mate_checker.h"
#include "search/search_support.h"
#include "search/state.h"
#include "support/text_match.h"

namespace odls::test {

using TSquares = std::vector<engine::TSquare>;

// A TSquareSink that appends to the TSquares its context points to.
inline void Collect(const std::int8_t* cells, void* context) {
  engine::TSquare square;
  std::copy(cells, cells + 64, square.begin());
  static_cast<TSquares*>(context)->push_back(square);
}

inline engine::TSquare SquareOf(const TCells& cells) {
  engine::TSquare square;
  for (std::size_t x = 0; x < 64; ++x) square[x] = static_cast<std::int8_t>(cells[x]);
  return square;
}

inline TSquares SquaresOf(const std::vector<TCells>& cells) {
  TSquares squares;
  for (const TCells& c : cells) squares.push_back(SquareOf(c));
  return squares;
}

// The whole reference search, which must run to its end.
inline TSquares ReferenceSquares(const Schema& schema) {
  const TReferenceRun run = RunReference(schema);
  EXPECT_EQ(run.Outcome, TSearchOutcome::Exhausted);
  for (const std::string& e : run.Errors) ADD_FAILURE() << e;
  return SquaresOf(run.Squares);
}

// The independent checker on a square of the engine's cell type.
inline std::string CheckMate(const Schema& schema, const engine::TSquare& square) {
  TCells cells{};
  std::copy(square.begin(), square.end(), cells.begin());
  return CheckMatePair(cells, schema);
}

// The 64 digits of a square, row-major.
inline std::string Show(const engine::TSquare& s) {
  std::string text;
  for (int x = 0; x < 64; ++x) text += static_cast<char>('0' + s[static_cast<std::size_t>(x)]);
  return text;
}

// Compares two square sequences, printing the first difference.
inline void ExpectSameSequence(const TSquares& got, const TSquares& want, const std::string& what) {
  const std::size_t n = std::min(got.size(), want.size());
  for (std::size_t k = 0; k < n; ++k) {
    if (got[k] != want[k]) {
      ADD_FAILURE() << what << ": square " << k << " differs\n  got  " << Show(got[k])
                    << "\n  want " << Show(want[k]);
      return;
    }
  }
  EXPECT_EQ(got.size(), want.size()) << what;
}

// The text with every pace ("pace: " [-]d+.dd " ODLS/s") as "pace: * ODLS/s".
inline std::string MaskPaces(const std::string& text) {
  static const std::string kPace = "pace: ";
  std::string masked;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(kPace, from)) != std::string::npos;) {
    std::string_view rest(text);
    rest.remove_prefix(at + kPace.size());
    const std::size_t before = rest.size();
    Eat(rest, "-");
    const bool pace = EatReal2(rest) && Eat(rest, " ODLS/s");
    masked.append(text, from, at - from);
    masked += pace ? "pace: * ODLS/s" : kPace;
    from = at + kPace.size() + (pace ? before - rest.size() : 0);
  }
  masked.append(text, from, std::string::npos);
  return masked;
}

// The value of A at a cell of the state, -1 when the cell is empty.
inline int ValueAt(const engine::TEngineState& s, int cell) {
  if ((s.Empty & CellBit(cell)) != 0) return -1;
  int v = 0;
  while (v < 8 && (s.Able[v] & CellBit(cell)) == 0) ++v;
  return v;
}

// ---- Schemas -----------------------------------------------------------------

inline Schema Transpose() {
  Schema schema;
  BuildTransposeSchema(schema);
  return schema;
}

// The schema for which B = A moved by it: cell x (holding the pair (a, b))
// is partnered with the cell holding (b, a).  Symbols are then renamed so
// that the k-th fixed cell holds k, as the search seeds it.  False when the
// pair gives no schema the search takes (not 8 fixed cells, or cell 8 fixed).
inline bool SchemaOfPair(const engine::TSquare& a, const engine::TSquare& b, Schema& schema,
                         engine::TSquare& renamedA) {
  int cellOfPair[64];
  for (std::size_t x = 0; x < 64; ++x) cellOfPair[a[x] * 8 + b[x]] = static_cast<int>(x);
  int rename[8];
  int k = 0;
  for (std::size_t x = 0; x < 64; ++x) {
    schema[x] = cellOfPair[b[x] * 8 + a[x]];
    if (schema[x] == static_cast<int>(x)) rename[a[x]] = k++;
  }
  if (k != 8 || schema[8] == 8) return false;
  for (std::size_t x = 0; x < 64; ++x) renamedA[x] = static_cast<std::int8_t>(rename[a[x]]);
  return true;
}

// The schema of a self-orthogonal square A and its transpose under new
// symbol names, the pair (A, names(A^T)), with A renamed as the search
// seeds it (SchemaOfPair): the one generator of schemas around a known
// square.  A may be any transpose square, moved or not.
inline bool TwistedSchema(const engine::TSquare& a, const int (&names)[8], Schema& schema,
                          engine::TSquare& known) {
  engine::TSquare b;
  for (std::size_t x = 0; x < 64; ++x)
    b[x] = static_cast<std::int8_t>(
        names[a[static_cast<std::size_t>(TransposedCell(static_cast<CellIndex>(x)))]]);
  return SchemaOfPair(a, b, schema, known);
}

// ---- Maps ----------------------------------------------------------------------

// The cell map of kind 0..3 with the permutation p of the rows:
// (p(r), p(c)), (p(c), p(r)), (p(r), 7 - p(c)), (p(c), 7 - p(r)).
inline TSymmetry LineKeepingMap(const std::array<int, 8>& p, int kind) {
  TSymmetry g;
  for (int x = 0; x < 64; ++x) {
    const int r = x / 8;
    const int c = x % 8;
    const int row =
        (kind & 1) != 0 ? p[static_cast<std::size_t>(c)] : p[static_cast<std::size_t>(r)];
    int column = (kind & 1) != 0 ? p[static_cast<std::size_t>(r)] : p[static_cast<std::size_t>(c)];
    if ((kind & 2) != 0) column = 7 - column;
    g.To[static_cast<std::size_t>(x)] = static_cast<std::int8_t>(row * 8 + column);
  }
  for (int v = 0; v < 8; ++v) g.Rename[static_cast<std::size_t>(v)] = static_cast<std::int8_t>(v);
  return g;
}

// The 1536 cell maps that keep the lines (schema/symmetry.h), the identity
// first, each once, with the identity renaming: every permutation p of 0..7
// with p(7 - i) = 7 - p(i), found by trying all 40320, in each of the four
// kinds.
inline std::vector<TSymmetry> LineKeepingMaps() {
  std::vector<TSymmetry> maps;
  std::array<int, 8> p = {0, 1, 2, 3, 4, 5, 6, 7};
  do {
    bool antipodal = true;
    for (int i = 0; i < 8; ++i) antipodal = antipodal && p[7 - i] == 7 - p[i];
    if (!antipodal) continue;
    for (int kind = 0; kind < 4; ++kind) maps.push_back(LineKeepingMap(p, kind));
  } while (std::next_permutation(p.begin(), p.end()));
  return maps;
}

// The schema g o Schema o g^-1 (cell g(c) is partnered with g(Schema[c])),
// whose symmetries are those of the schema conjugated by g.
inline Schema ConjugateSchema(const Schema& schema, const TSymmetry& g) {
  Schema moved;
  for (std::size_t c = 0; c < 64; ++c) {
    moved[static_cast<std::size_t>(g.To[c])] = g.To[static_cast<std::size_t>(schema[c])];
  }
  return moved;
}

// ---- The engine ------------------------------------------------------------------

// The whole engine on the schema with the reduction allowed or not, which
// must run to its end; `report` tells what it did.
inline TSquares RunEngine(const Schema& schema, int workers, bool reduce,
                          engine::TSearchReport& report) {
  TSquares squares;
  report = {};
  EXPECT_EQ(engine::EnumerateMatesWith(schema, workers, Collect, &squares, reduce, &report),
            TFastOutcome::Exhausted);
  return squares;
}

inline TSquares RunEngine(const Schema& schema, int workers, bool reduce = true) {
  engine::TSearchReport report;
  return RunEngine(schema, workers, reduce, report);
}

// A search context over the schema whose sink collects into `into`.
inline void StartCollecting(const Schema& schema, int workers, TSquares& into,
                            engine::TSearch& search) {
  engine::StartSearch(schema, workers, Collect, &into, search);
}

}  // namespace odls::test
