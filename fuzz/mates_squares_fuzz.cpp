// Fuzz target: odls-mates's path from the bytes of a square file to the mates
// of its squares.
//
// Byte 0 chooses the order asked of the square reader (byte % 11, 0: the
// first square's) and a line-keeping map (byte / 11); the rest is the file,
// read as odls-mates reads it (io::ReadSquares).  Every diagonal
// Latin square of order 1..8 read (at most kMaxSquares per input, so that a
// run stays fast: the plain method takes about 0.1 ms for an order-8 square)
// is handed to one finder kept from input to input, as odls-mates keeps one
// per thread, so buffers grown for one order serve the next.  Its
// transversals and mates must be those of the plain method (mates/plain),
// set for set; every mate handed to the sink must be normalised, diagonal
// Latin, orthogonal to the square and met once; the count must be the
// number of mates handed on.  The square moved by the chosen line-keeping
// map, with its symbols renamed, is in the same main class and must have
// as many transversals and mates.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "io/square_reader.h"
#include "mates/mates.h"
#include "mates/plain/plain.h"
#include "squares/squares.h"

namespace {

using odls::census::TSquare;

constexpr int kMaxFuzzOrder = 8;
constexpr int kMaxSquares = 8;

void Check(bool condition) {
  if (!condition) std::abort();
}

odls::mates::TMateFinder& Finder() {
  static odls::mates::TMateFinder finder;
  return finder;
}

void CheckSquare(const TSquare& a, unsigned mapChoice) {
  const int n = a.Order;
  odls::mates::TMateFinder& finder = Finder();

  std::vector<std::vector<int>> transversals;
  for (const odls::mates::TTransversal& t : finder.Transversals(a)) {
    Check(t.Order == n);
    transversals.emplace_back(t.Columns.begin(), t.Columns.begin() + n);
    for (int r = n; r < odls::mates::kMaxOrder; ++r)
      Check(t.Columns[static_cast<std::size_t>(r)] == 0);
  }
  std::sort(transversals.begin(), transversals.end());
  Check(transversals == odls::mates::plain::Transversals(a));

  std::vector<TSquare> mates;
  const odls::mates::TMatesCount count = finder.Find(a, [&](const TSquare& b) {
    Check(b.Order == n);
    Check(odls::census::IsDiagonalLatin(b));
    Check(odls::census::IsNormalised(b));
    Check(odls::census::Orthogonal(a, b));
    mates.push_back(b);
  });
  Check(count.Transversals == transversals.size());
  Check(count.Mates == mates.size());
  std::sort(mates.begin(), mates.end());
  Check(std::adjacent_find(mates.begin(), mates.end()) == mates.end());

  std::vector<TSquare> plainMates;
  const odls::mates::plain::TPlainCount plain =
      odls::mates::plain::CountMates(a, [&](const TSquare& b) { plainMates.push_back(b); });
  std::sort(plainMates.begin(), plainMates.end());
  Check(plain.Transversals == count.Transversals);
  Check(plain.Mates == count.Mates);
  Check(plainMates == mates);

  // The same main class: moved by a line-keeping map, the symbols rotated.
  const std::vector<odls::census::TScheme>& maps = odls::census::LineKeepingSchemes(n);
  TSquare moved = odls::census::Moved(a, maps[mapChoice % maps.size()]);
  const int shift = static_cast<int>(mapChoice % static_cast<unsigned>(n));
  for (int x = 0; x < n * n; ++x) {
    moved.Cells[static_cast<std::size_t>(x)] =
        static_cast<std::uint8_t>((moved.Cells[static_cast<std::size_t>(x)] + shift) % n);
  }
  Check(odls::census::IsDiagonalLatin(moved));
  const odls::mates::TMatesCount again = finder.Find(moved);
  Check(again.Transversals == count.Transversals);
  Check(again.Mates == count.Mates);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int order = data[0] % 11;
  const unsigned mapChoice = data[0] / 11u;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const odls::io::TSquareFile file = odls::io::ReadSquares(text, order);
  int checked = 0;
  for (const odls::io::TReadSquare& read : file.Squares) {
    if (!read.Invalid.empty() || read.Order > kMaxFuzzOrder) continue;
    if (checked++ == kMaxSquares) break;
    TSquare a;
    a.Order = read.Order;
    for (std::size_t x = 0; x < read.Cells.size(); ++x) {
      a.Cells[x] = static_cast<std::uint8_t>(read.Cells[x]);
    }
    Check(odls::census::IsDiagonalLatin(a));
    // Each square of the input, then its line number folded into the map.
    CheckSquare(a, mapChoice * 131u + static_cast<unsigned>(read.Line));
  }
  return 0;
}
