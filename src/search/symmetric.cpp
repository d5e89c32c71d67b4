// The reduced search: the fillings of the chosen cells, the least filling
// of every orbit as a root, and the orbits of the squares found.
#include "search/symmetric.h"

#include <algorithm>
#include <cstring>

namespace odls::fast {
namespace {

constexpr std::size_t kMaxOpen = 21;  // 3 bits a cell in a 64-bit key

// The plain step's view of a partial square pair: the free values of the
// lines of A and B and the used value pairs.
struct TLineState {
  TValueMask LineA[kLineSlots];
  TValueMask LineB[kLineSlots];
  TValueMask Pairs[8];
};

TValueMask FreeIn(const TValueMask* lines, const TEngineTables& t, int cell) {
  const std::uint8_t* k = t.ReadSlot[cell];
  return lines[k[0]] & lines[k[1]] & lines[k[2]];
}

void Take(TValueMask* lines, const TEngineTables& t, int cell, int value) {
  const std::uint8_t* k = t.WriteSlot[cell];
  const auto keep = static_cast<TValueMask>(~ValueBit(value));
  lines[k[0]] &= keep;
  lines[k[1]] &= keep;
  lines[k[2]] &= keep;
}

struct TListing {
  const TEngineTables* Tables;
  std::vector<std::int8_t> Leaders;  // the smaller cell of every pair in R
  std::int8_t Position[64];          // of a cell in TReduction::Open, or -1
  std::uint8_t Digits[kMaxOpen];
  std::size_t Width;
  std::vector<std::uint64_t>* Keys;
};

std::uint64_t KeyOf(const std::uint8_t* digits, std::size_t width) {
  std::uint64_t key = 0;
  for (std::size_t q = 0; q < width; ++q) key = (key << 3) | digits[q];
  return key;
}

void DigitsOf(std::uint64_t key, std::size_t width, std::uint8_t* digits) {
  for (std::size_t q = width; q-- > 0; key >>= 3) digits[q] = static_cast<std::uint8_t>(key & 7);
}

// Every filling of the leaders from `next` on, as the plain step fills a
// cell pair: i free in A at c and in B at its image m, then j free in A at
// m and in B at c (after i is placed), the pair (i, j) unused.
void ListFillings(TListing& listing, const TLineState& s, std::size_t next) {
  if (next == listing.Leaders.size()) {
    listing.Keys->push_back(KeyOf(listing.Digits, listing.Width));
    return;
  }
  const TEngineTables& t = *listing.Tables;
  const int c = listing.Leaders[next];
  const int m = t.Image[c];
  for (unsigned is = FreeIn(s.LineA, t, c) & FreeIn(s.LineB, t, m); is != 0; is &= is - 1) {
    const int i = LowestBit(is);
    TLineState half = s;
    Take(half.LineA, t, c, i);
    Take(half.LineB, t, m, i);
    const unsigned js = FreeIn(half.LineA, t, m) & FreeIn(half.LineB, t, c) &
                        ~static_cast<unsigned>(s.Pairs[i]);
    for (unsigned j_s = js; j_s != 0; j_s &= j_s - 1) {
      const int j = LowestBit(j_s);
      TLineState full = half;
      Take(full.LineA, t, m, j);
      Take(full.LineB, t, c, j);
      full.Pairs[i] |= ValueBit(j);
      full.Pairs[j] |= ValueBit(i);
      listing.Digits[listing.Position[c]] = static_cast<std::uint8_t>(i);
      listing.Digits[listing.Position[m]] = static_cast<std::uint8_t>(j);
      ListFillings(listing, full, next + 1);
    }
  }
}

std::uint64_t HashOf(const TSquare& square) {
  std::uint64_t words[8];
  std::memcpy(words, square.data(), sizeof words);
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  for (std::uint64_t w : words) {
    h ^= w;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return h;
}

void Grow(TOrbitSet& set) {
  const std::size_t size = std::max<std::size_t>(1024, set.Slots.size() * 2);
  set.Slots.assign(size, 0);
  for (std::size_t k = 0; k < set.Squares.size(); ++k) {
    std::size_t slot = HashOf(set.Squares[k]) & (size - 1);
    while (set.Slots[slot] != 0) slot = (slot + 1) & (size - 1);
    set.Slots[slot] = static_cast<std::uint32_t>(k + 1);
  }
}

// False when the square is held already.
bool Insert(TOrbitSet& set, const TSquare& square) {
  if ((set.Squares.size() + 1) * 2 > set.Slots.size()) Grow(set);
  const std::size_t mask = set.Slots.size() - 1;
  for (std::size_t slot = HashOf(square) & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = set.Slots[slot];
    if (held == 0) {
      set.Squares.push_back(square);
      set.Slots[slot] = static_cast<std::uint32_t>(set.Squares.size());
      return true;
    }
    if (set.Squares[held - 1] == square) return false;
  }
}

}  // namespace

bool PlanReduction(const Schema& schema, std::vector<TSymmetry> group, TCellMask cells,
                   TReduction& plan) {
  plan.Group = std::move(group);
  plan.Cells = cells;
  plan.Open.clear();
  plan.Keep.clear();
  for (int c = 0; c < 64; ++c) {
    if ((cells & CellBit(c)) != 0 && schema[static_cast<std::size_t>(c)] != c)
      plan.Open.push_back(static_cast<std::int8_t>(c));
  }
  if (plan.Open.size() > kMaxOpen) return false;
  for (std::size_t k = 0; k < plan.Group.size(); ++k) {
    TCellMask moved = 0;
    for (TCellMask x = cells; x != 0; x = DropLowestBit(x))
      moved |= CellBit(plan.Group[k].To[static_cast<std::size_t>(LowestBit(x))]);
    if (moved == cells) plan.Keep.push_back(static_cast<std::uint16_t>(k));
  }
  return true;
}

bool ReducedRoots(const TEngineTables& t, const TEngineState& seeded, const TReduction& plan,
                  std::vector<TRootNode>& roots, TReductionStats* stats) {
  roots.clear();
  TListing listing;
  listing.Tables = &t;
  std::memset(listing.Position, -1, sizeof listing.Position);
  listing.Width = plan.Open.size();
  for (std::size_t q = 0; q < plan.Open.size(); ++q) {
    const int c = plan.Open[q];
    listing.Position[c] = static_cast<std::int8_t>(q);
    if (t.Image[c] > c) listing.Leaders.push_back(static_cast<std::int8_t>(c));
  }
  std::vector<std::uint64_t> keys;
  listing.Keys = &keys;
  TLineState start;
  std::memcpy(start.LineA, seeded.LineA, sizeof start.LineA);
  std::memcpy(start.LineB, seeded.LineB, sizeof start.LineB);
  std::memcpy(start.Pairs, seeded.Pairs, sizeof start.Pairs);
  ListFillings(listing, start, 0);
  std::sort(keys.begin(), keys.end());

  // For every kept symmetry h, the position in Open of the cell that h
  // sends to each position: h(A) at Open[q] is Rename[A at Open[From[q]]].
  const std::size_t width = listing.Width;
  std::vector<std::uint8_t> from(plan.Keep.size() * width);
  for (std::size_t k = 0; k < plan.Keep.size(); ++k) {
    const TSymmetry& h = plan.Group[plan.Keep[k]];
    for (std::size_t q = 0; q < width; ++q) {
      const int target = listing.Position[h.To[static_cast<std::size_t>(plan.Open[q])]];
      from[k * width + static_cast<std::size_t>(target)] = static_cast<std::uint8_t>(q);
    }
  }
  std::vector<bool> reached(keys.size(), false);
  std::size_t least = 0;
  std::uint8_t digits[kMaxOpen];
  std::uint8_t moved[kMaxOpen];
  for (std::size_t n = 0; n < keys.size(); ++n) {
    if (reached[n]) continue;
    ++least;
    DigitsOf(keys[n], width, digits);
    for (std::size_t k = 0; k < plan.Keep.size(); ++k) {
      const TSymmetry& h = plan.Group[plan.Keep[k]];
      for (std::size_t q = 0; q < width; ++q)
        moved[q] = static_cast<std::uint8_t>(h.Rename[digits[from[k * width + q]]]);
      const std::uint64_t image = KeyOf(moved, width);
      const auto at = std::lower_bound(keys.begin(), keys.end(), image);
      if (at == keys.end() || *at != image) return false;
      reached[static_cast<std::size_t>(at - keys.begin())] = true;
    }
    TRootNode root{seeded, -1, false};
    for (const std::int8_t c : listing.Leaders) {
      const int m = t.Image[c];
      PlacePair(t, root.State, c, digits[listing.Position[c]], digits[listing.Position[m]]);
    }
    if (ProvedDead(t, root.State)) continue;
    root.Cell = static_cast<std::int8_t>(ChooseCellAsPlain(t, root.State));
    roots.push_back(root);
  }
  if (stats != nullptr) {
    stats->Fillings = keys.size();
    stats->Least = least;
    stats->Roots = roots.size();
  }
  return true;
}

void AddOrbitOf(TOrbitSet& set, const TSquare& square) {
  if (!Insert(set, square)) return;
  TSquare moved;
  for (const TSymmetry& g : *set.Group) {
    MoveSquare(g, square.data(), moved.data());
    Insert(set, moved);
  }
}

}  // namespace odls::fast
