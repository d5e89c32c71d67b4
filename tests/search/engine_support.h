// Test support for the fast engine: its squares collected from a sink,
// converted from the known squares and the reference's runs, checked by the
// independent checker, and compared in order with the first difference shown.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/text_match.h"
#include "schema/cells.h"
#include "search/engine_core.h"
#include "search/mate_checker.h"
#include "search/search_support.h"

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

}  // namespace odls::test
