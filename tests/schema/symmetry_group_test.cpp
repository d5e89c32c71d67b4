// The group of a schema against brute force: SchemaSymmetries must give
// exactly the line-keeping maps g with g(Schema[c]) == Schema[g(c)] for all
// 64 cells c, each once, the identity first, each with the renaming that
// brings the k-th fixed cell's value k back onto the fixed cells in order.
//
// The line-keeping maps are found here by a search of their own over cell
// maps, knowing nothing of how the library builds them: a map keeps the
// lines when the image of every row, column and diagonal is again one of
// those 18 lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "schema/cells.h"
#include "schema/sources.h"
#include "schema/symmetry.h"

namespace odls {
namespace {

using TCellMap = std::array<std::int8_t, 64>;

// ---- The 18 lines and the maps that keep them -------------------------------------

struct TLines {
  int Cells[18][8];
  int Count[64] = {};   // lines through each cell (2 or 3)
  int Through[64][3];   // their numbers
  int Joining[64][64];  // the line through two cells, -1 if none (at most one)
  bool On[18][64] = {};
  TLines() {
    for (int k = 0; k < 8; ++k) {
      for (int i = 0; i < 8; ++i) {
        Cells[k][i] = k * 8 + i;      // row k
        Cells[8 + k][i] = i * 8 + k;  // column k
      }
      Cells[16][k] = k * 8 + k;      // main diagonal
      Cells[17][k] = k * 8 + 7 - k;  // anti-diagonal
    }
    for (auto& row : Joining)
      for (int& line : row) line = -1;
    for (int line = 0; line < 18; ++line) {
      for (int a : Cells[line]) {
        On[line][a] = true;
        Through[a][Count[a]++] = line;
        for (int b : Cells[line]) {
          if (a != b) Joining[a][b] = line;
        }
      }
    }
  }
};

const TLines& Lines() {
  static const TLines lines;
  return lines;
}

// Depth-first over the cells in a fixed order (the two diagonals, whose
// images pin down most of the rest, then row by row): a cell may go to an
// unused cell only if, for every line through it, the images so far of that
// line still lie on one line, and no two lines go onto the same line.
class TLineKeepingSearch {
 public:
  std::vector<TCellMap> Run() {
    const TLines& lines = Lines();
    std::vector<int> order;
    std::array<bool, 64> listed{};
    for (int line : {16, 17, 0, 1, 2, 3, 4, 5, 6, 7}) {
      for (int c : lines.Cells[line]) {
        if (!listed[c]) order.push_back(c);
        listed[c] = true;
      }
    }
    order_ = order;
    image_.fill(-1);
    used_.fill(false);
    for (auto& t : target_) t = -1;
    for (auto& f : first_) f = -1;
    for (auto& n : placed_) n = 0;
    taken_.fill(false);
    Extend(0);
    return found_;
  }

 private:
  void Extend(std::size_t depth) {
    if (depth == order_.size()) {
      TCellMap g;
      for (int c = 0; c < 64; ++c) g[c] = static_cast<std::int8_t>(image_[c]);
      found_.push_back(g);
      return;
    }
    const TLines& lines = Lines();
    const int c = order_[depth];
    for (int x = 0; x < 64; ++x) {
      if (used_[x]) continue;
      // Check every line through c, noting the targets this choice fixes.
      int fixes[3];
      bool ok = true;
      for (int k = 0; k < lines.Count[c] && ok; ++k) {
        const int line = lines.Through[c][k];
        fixes[k] = -1;
        if (placed_[line] == 0) continue;
        if (target_[line] >= 0) {
          ok = lines.On[target_[line]][x];
          continue;
        }
        const int onto = lines.Joining[first_[line]][x];
        ok = onto >= 0 && !taken_[onto];
        for (int j = 0; j < k && ok; ++j) ok = fixes[j] != onto;
        fixes[k] = onto;
      }
      if (!ok) continue;
      image_[c] = x;
      used_[x] = true;
      for (int k = 0; k < lines.Count[c]; ++k) {
        const int line = lines.Through[c][k];
        if (placed_[line]++ == 0) first_[line] = x;
        if (fixes[k] >= 0) {
          target_[line] = fixes[k];
          taken_[fixes[k]] = true;
        }
      }
      Extend(depth + 1);
      for (int k = 0; k < lines.Count[c]; ++k) {
        const int line = lines.Through[c][k];
        if (--placed_[line] == 0) first_[line] = -1;
        if (fixes[k] >= 0) {
          target_[line] = -1;
          taken_[fixes[k]] = false;
        }
      }
      used_[x] = false;
      image_[c] = -1;
    }
  }

  std::vector<int> order_;
  std::array<int, 64> image_;
  std::array<bool, 64> used_;
  int target_[18];  // the line a line goes onto, once two of its cells are placed
  int first_[18];   // the image of its first placed cell
  int placed_[18];  // how many of its cells are placed
  std::array<bool, 18> taken_;
  std::vector<TCellMap> found_;
};

const std::vector<TCellMap>& AllLineKeepingMaps() {
  static const std::vector<TCellMap> maps = TLineKeepingSearch().Run();
  return maps;
}

TCellMap Identity() {
  TCellMap g;
  for (int c = 0; c < 64; ++c) g[c] = static_cast<std::int8_t>(c);
  return g;
}

TCellMap Compose(const TCellMap& g, const TCellMap& h) {  // g after h
  TCellMap gh;
  for (int c = 0; c < 64; ++c) gh[c] = g[h[c]];
  return gh;
}

bool Commutes(const TCellMap& g, const Schema& schema) {
  for (int c = 0; c < 64; ++c) {
    if (g[schema[c]] != schema[g[c]]) return false;
  }
  return true;
}

// g o Schema o g^-1: cell g(c) is partnered with g(Schema[c]).
Schema Conjugate(const Schema& schema, const TCellMap& g) {
  Schema moved;
  for (int c = 0; c < 64; ++c) moved[g[c]] = g[schema[c]];
  return moved;
}

// The main diagonal goes onto the anti-diagonal.
bool SwapsTheDiagonals(const TCellMap& g) { return g[0] % 9 != 0; }

// ---- The comparison -----------------------------------------------------------------

// Compares SchemaSymmetries with the brute-force group; returns the
// brute-force group (empty on a mismatch, which is reported).
std::vector<TCellMap> ExpectGroupAsBruteForce(const Schema& schema, const std::string& what) {
  std::set<TCellMap> want;
  for (const TCellMap& g : AllLineKeepingMaps()) {
    if (Commutes(g, schema)) want.insert(g);
  }
  const std::vector<TSymmetry> group = SchemaSymmetries(schema);
  std::set<TCellMap> got;
  for (const TSymmetry& s : group) got.insert(s.To);
  EXPECT_EQ(got.size(), group.size()) << what << ": a map given twice";
  EXPECT_FALSE(group.empty()) << what;
  if (group.empty()) return {};
  EXPECT_EQ(group[0].To, Identity()) << what << ": the identity comes first";
  // Counted, with the first of each kind named by where it sends cells 0
  // and 1 (and, for a map that does not commute, the first cell c with
  // g(Schema[c]) != Schema[g(c)]).
  int missing = 0;
  int missingSwaps = 0;
  int extra = 0;
  std::ostringstream firstMissing;
  std::ostringstream firstExtra;
  for (const TCellMap& g : want) {
    if (got.count(g) != 0) continue;
    if (missing++ == 0) firstMissing << "0 -> " << int(g[0]) << ", 1 -> " << int(g[1]);
    missingSwaps += SwapsTheDiagonals(g) ? 1 : 0;
  }
  for (const TCellMap& g : got) {
    if (want.count(g) != 0) continue;
    if (extra++ == 0) {
      firstExtra << "0 -> " << int(g[0]) << ", 1 -> " << int(g[1]);
      for (int c = 0; c < 64; ++c) {
        if (g[schema[c]] != schema[g[c]]) {
          firstExtra << ", fails at cell " << c;
          break;
        }
      }
    }
  }
  EXPECT_EQ(missing, 0) << what << ": of the " << want.size() << " maps that commute, " << missing
                        << " are not given (" << missingSwaps
                        << " of them swap the diagonals), the first " << firstMissing.str();
  EXPECT_EQ(extra, 0) << what << ": " << extra << " maps given do not commute, the first "
                      << firstExtra.str();

  // The renaming: the k-th fixed cell holds k, and the moved square holds
  // the rank of each fixed cell there again.
  const TFixedCells fixed = FixedCellsOf(schema);
  std::array<std::int8_t, 64> square;
  for (int c = 0; c < 64; ++c) square[c] = static_cast<std::int8_t>((c * 5 + c / 8) % 8);
  for (int k = 0; k < fixed.Count; ++k) square[fixed.Cells[k]] = static_cast<std::int8_t>(k);
  for (const TSymmetry& s : group) {
    std::array<std::int8_t, 64> moved;
    moved.fill(-1);
    MoveSquare(s, square.data(), moved.data());
    for (int k = 0; k < fixed.Count; ++k) {
      EXPECT_EQ(moved[fixed.Cells[k]], k) << what << ": fixed cell " << fixed.Cells[k]
                                          << " after the map sending 0 to " << int(s.To[0]);
    }
  }
  if (missing != 0 || extra != 0) return {};
  return {want.begin(), want.end()};
}

// "what n", for the messages.
std::string Numbered(const std::string& what, int n) {
  std::ostringstream text;
  text << what << ' ' << n;
  return text.str();
}

// ---- Schemas --------------------------------------------------------------------------

std::mt19937 gDraws;
std::int32_t SeededBelow(std::int32_t n) {
  return std::uniform_int_distribution<std::int32_t>(0, n - 1)(gDraws);
}
Schema RandomSchema(std::uint32_t seed) {
  gDraws.seed(seed);
  Schema schema;
  BuildRandomSchema(schema, SeededBelow);
  return schema;
}

Schema Transpose() {
  Schema schema;
  BuildTransposeSchema(schema);
  return schema;
}

// B is A mirrored in the anti-diagonal, whose cells are the fixed ones.
Schema AntiTranspose() {
  Schema schema;
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) schema[r * 8 + c] = (7 - c) * 8 + 7 - r;
  }
  return schema;
}

// The subgroup generated by the maps (closed under composition).
std::vector<TCellMap> Generated(const std::vector<TCellMap>& generators) {
  std::set<TCellMap> group = {Identity()};
  std::vector<TCellMap> todo = {Identity()};
  while (!todo.empty()) {
    const TCellMap g = todo.back();
    todo.pop_back();
    for (const TCellMap& h : generators) {
      const TCellMap gh = Compose(g, h);
      if (group.insert(gh).second) todo.push_back(gh);
    }
  }
  return {group.begin(), group.end()};
}

// An involution with 8 fixed cells that commutes with every map of the
// subgroup: its fixed cells are a union of orbits of cells, its pairs a
// union of orbits of cell pairs.  `allowed(c, d)` says whether c may be
// partnered with d (c == d: fixed).  false when the draw fails (no orbits
// that add up to 8 fixed cells, or a pairing that closes in a conflict).
template <typename TAllowed>
bool TwistedSchema(const std::vector<TCellMap>& subgroup, std::mt19937& draws, TAllowed allowed,
                   Schema& schema) {
  std::array<int, 64> orbit;
  orbit.fill(-1);
  std::vector<std::vector<int>> orbits;
  for (int c = 0; c < 64; ++c) {
    if (orbit[c] >= 0) continue;
    std::vector<int> cells;
    for (const TCellMap& g : subgroup) {
      if (orbit[g[c]] < 0) {
        orbit[g[c]] = static_cast<int>(orbits.size());
        cells.push_back(g[c]);
      }
    }
    orbits.push_back(cells);
  }
  // Fixed cells: orbits drawn in a random order while they fit into 8.
  std::vector<int> picks(orbits.size());
  for (std::size_t k = 0; k < picks.size(); ++k) picks[k] = static_cast<int>(k);
  std::shuffle(picks.begin(), picks.end(), draws);
  schema.fill(-1);
  int fixedCount = 0;
  for (int k : picks) {
    const std::vector<int>& cells = orbits[k];
    if (fixedCount + static_cast<int>(cells.size()) > 8) continue;
    bool ok = true;
    for (int c : cells) ok = ok && allowed(c, c);
    if (!ok) continue;
    for (int c : cells) schema[c] = c;
    fixedCount += static_cast<int>(cells.size());
  }
  if (fixedCount != 8) return false;
  // Pairs: the lowest open cell with a random allowed partner, and the
  // orbit of the pair under the subgroup.
  for (int a = 0; a < 64; ++a) {
    if (schema[a] >= 0) continue;
    std::vector<int> partners;
    for (int b = 0; b < 64; ++b) {
      if (b != a && schema[b] < 0 && allowed(a, b)) partners.push_back(b);
    }
    std::shuffle(partners.begin(), partners.end(), draws);
    bool placed = false;
    for (int b : partners) {
      Schema trial = schema;
      bool ok = true;
      for (const TCellMap& g : subgroup) {
        const int x = g[a];
        const int y = g[b];
        if ((trial[x] >= 0 && trial[x] != y) || (trial[y] >= 0 && trial[y] != x) ||
            !allowed(x, y)) {
          ok = false;
          break;
        }
        trial[x] = y;
        trial[y] = x;
      }
      if (ok) {
        schema = trial;
        placed = true;
        break;
      }
    }
    if (!placed) return false;
  }
  return IsInvolution(schema) && CountFixedCells(schema) == 8 && schema[kStartCell] != kStartCell;
}

// ---- Tests -------------------------------------------------------------------------------

// The independent enumeration itself: 1536 maps, all different, each a
// permutation of the cells that sends every line onto a line, closed under
// composition with a few of them.
TEST(SchemaGroup, TheSearchFindsThe1536LineKeepingMaps) {
  const std::vector<TCellMap>& maps = AllLineKeepingMaps();
  ASSERT_EQ(maps.size(), 1536u);
  const std::set<TCellMap> distinct(maps.begin(), maps.end());
  EXPECT_EQ(distinct.size(), maps.size());
  EXPECT_EQ(distinct.count(Identity()), 1u);
  const TLines& lines = Lines();
  std::set<std::set<int>> lineSets;
  for (const auto& line : lines.Cells) lineSets.insert(std::set<int>(line, line + 8));
  ASSERT_EQ(lineSets.size(), 18u);
  int swapping = 0;
  for (const TCellMap& g : maps) {
    std::set<int> cells(g.begin(), g.end());
    ASSERT_EQ(cells.size(), 64u);
    for (const auto& line : lines.Cells) {
      std::set<int> image;
      for (int c : line) image.insert(g[c]);
      ASSERT_EQ(lineSets.count(image), 1u) << "a line goes onto no line";
    }
    swapping += SwapsTheDiagonals(g) ? 1 : 0;
  }
  EXPECT_EQ(swapping, 768) << "half of them swap the diagonals";
  for (std::size_t k = 0; k < maps.size(); k += 97) {
    for (std::size_t j = 0; j < maps.size(); j += 101) {
      ASSERT_EQ(distinct.count(Compose(maps[k], maps[j])), 1u) << k << " after " << j;
    }
  }
}

TEST(SchemaGroup, TheProgramsSchemasAndTheAntiTranspose) {
  EXPECT_EQ(ExpectGroupAsBruteForce(FixedOdlsSchema, "fixed table").size(), 1u);
  EXPECT_EQ(ExpectGroupAsBruteForce(Transpose(), "transpose").size(), 768u);
  EXPECT_EQ(ExpectGroupAsBruteForce(AntiTranspose(), "anti-transpose").size(), 768u);
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    ExpectGroupAsBruteForce(RandomSchema(seed),
                            Numbered("random schema, seed", static_cast<int>(seed)));
  }
}

// Conjugating a schema by a line-keeping map conjugates its group: the same
// size, other maps (the fixed cells move, so do the renamings).
TEST(SchemaGroup, ConjugatesOfTheseSchemas) {
  const std::vector<TCellMap>& maps = AllLineKeepingMaps();
  std::mt19937 draws(20261224);
  const std::pair<const char*, Schema> schemas[] = {{"fixed table", FixedOdlsSchema},
                                                    {"transpose", Transpose()},
                                                    {"anti-transpose", AntiTranspose()},
                                                    {"random schema", RandomSchema(7)}};
  for (const auto& [name, schema] : schemas) {
    const std::size_t size = SchemaSymmetries(schema).size();
    for (int trial = 0; trial < 12; ++trial) {
      const TCellMap& g = maps[draws() % maps.size()];
      std::ostringstream text;
      text << name << " conjugated by the map sending 0 to " << int(g[0]) << ", 1 to " << int(g[1]);
      const std::string what = text.str();
      EXPECT_EQ(ExpectGroupAsBruteForce(Conjugate(schema, g), what).size(), size) << what;
    }
  }
}

// Schemas built to commute with subgroups of the line-keeping maps, so that
// their groups are large and of every kind, diagonal-swapping maps among
// them.
TEST(SchemaGroup, TwistedSchemasWithLargeGroups) {
  const std::vector<TCellMap>& maps = AllLineKeepingMaps();
  std::mt19937 draws(1852);
  const auto any = [](int, int) { return true; };
  int built = 0;
  int withSwaps = 0;
  std::map<std::size_t, int> sizes;
  for (int trial = 0; trial < 3000 && built < 400; ++trial) {
    std::vector<TCellMap> generators;
    const int count = 1 + static_cast<int>(draws() % 2);
    for (int k = 0; k < count; ++k) generators.push_back(maps[draws() % maps.size()]);
    const std::vector<TCellMap> subgroup = Generated(generators);
    Schema schema;
    if (!TwistedSchema(subgroup, draws, any, schema)) continue;
    ++built;
    const std::vector<TCellMap> group =
        ExpectGroupAsBruteForce(schema, Numbered("twisted schema", built));
    if (HasFailure()) return;
    for (const TCellMap& g : subgroup) ASSERT_TRUE(Commutes(g, schema)) << "the construction";
    ++sizes[group.size()];
    withSwaps += std::any_of(group.begin(), group.end(), SwapsTheDiagonals) ? 1 : 0;
  }
  // The draw must reach what it is for: many schemas, large groups, and
  // diagonal-swapping maps in a good share of them.
  EXPECT_GE(built, 400);
  EXPECT_GE(withSwaps, built / 5);
  EXPECT_GE(sizes.rbegin()->first, 16u);
  EXPECT_GE(sizes.size(), 5u);
}

// Partner pairs inside row 0, the fixed cells elsewhere: a map must commute
// on row 0 as on every other row.  Rows 1..7 commute with a subgroup of the
// maps that keep row 0; row 0 is then paired afresh at random, so that many
// maps of that subgroup commute everywhere but on row 0.
TEST(SchemaGroup, PairsInsideRowZero) {
  const std::vector<TCellMap>& maps = AllLineKeepingMaps();
  // The maps that keep row 0 as a set, so that it is a union of orbits.
  std::vector<TCellMap> keepRowZero;
  for (const TCellMap& g : maps) {
    bool keeps = true;
    for (int c = 0; c < 8; ++c) keeps = keeps && g[c] < 8;
    if (keeps) keepRowZero.push_back(g);
  }
  ASSERT_EQ(keepRowZero.size(), 2u * 48u) << "(r, c) -> (r, p(c)) or (r, 7 - p(c)) with p(0) = 0";
  std::mt19937 draws(8);
  const auto inRowZero = [](int c) { return c < 8; };
  const auto allowed = [&](int a, int b) {
    if (a == b) return !inRowZero(a);
    return inRowZero(a) == inRowZero(b);
  };
  int built = 0;
  int nontrivial = 0;
  int commuteOffRowZero = 0;  // maps that commute on rows 1..7 alone
  for (int trial = 0; trial < 3000 && built < 150; ++trial) {
    std::vector<TCellMap> generators;
    const int count = 1 + static_cast<int>(draws() % 2);
    for (int k = 0; k < count; ++k) generators.push_back(keepRowZero[draws() % keepRowZero.size()]);
    const std::vector<TCellMap> subgroup = Generated(generators);
    Schema schema;
    if (!TwistedSchema(subgroup, draws, allowed, schema)) continue;
    std::array<int, 8> row{0, 1, 2, 3, 4, 5, 6, 7};
    std::shuffle(row.begin(), row.end(), draws);
    for (int k = 0; k < 8; k += 2) {
      schema[row[k]] = row[k + 1];
      schema[row[k + 1]] = row[k];
    }
    ++built;
    const std::vector<TCellMap> group =
        ExpectGroupAsBruteForce(schema, Numbered("row 0 paired, schema", built));
    if (HasFailure()) return;
    nontrivial += group.size() > 1 ? 1 : 0;
    for (const TCellMap& g : subgroup) {
      bool offRowZero = true;
      for (int c = 8; c < 64 && offRowZero; ++c) offRowZero = g[schema[c]] == schema[g[c]];
      commuteOffRowZero += offRowZero && !Commutes(g, schema) ? 1 : 0;
    }
  }
  EXPECT_GE(built, 150);
  EXPECT_GE(nontrivial, built / 4);
  EXPECT_GE(commuteOffRowZero, built) << "the schemas must tell row 0 apart";
}

}  // namespace
}  // namespace odls
