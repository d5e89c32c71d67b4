// The plan of the search of one scheme p: the cells in the order the search
// fills them (the key order), the centraliser C of p in G that reduces it,
// and where the partial squares are cut (see search.cpp for the whole
// reduction).
#pragma once

#include <cstdint>
#include <vector>

#include "squares/group.h"

namespace odls::census::detail {

// Lines of the fixed part after the diagonal, at most.
constexpr int kMaxStaticLines = 6;

struct TPlan {
  int N = 0;
  int Cells = 0;
  std::vector<std::uint8_t> Cell;                 // the key order
  std::vector<std::uint8_t> Position;             // Position[Cell[j]] = j
  std::vector<int> Centraliser;                   // C (group indices), identity first
  std::vector<std::vector<std::uint8_t>> KeyMap;  // KeyMap[i][j] = Centraliser[i](Cell[j])
  std::vector<std::vector<int>> TestAt;  // by depth: positions in Centraliser (no identity)
};

// How BuildPlan picks the lines of the cut.
struct TPlanRule {
  bool NeedPairs = true;  // only lines whose cells see their pairs (see BuildPlan)
  int MaxLines = kMaxStaticLines;
  bool WithoutCut = false;  // lines also where they bring no cut (the unreduced search)
};

// The plan of one rule; C is the centraliser of p when `reduce`, else the
// identity alone.  latin: the plan of the diagonal Latin squares (p the
// identity, no pairs).
TPlan BuildPlan(const TGroup& group, const TScheme& p, bool latin, bool reduce,
                const TPlanRule& rule);

// The plans that the search estimates and chooses from, the first one that
// of the default rule; all have the same C.
std::vector<TPlan> CandidatePlans(const TGroup& group, const TScheme& p, bool latin, bool reduce);

}  // namespace odls::census::detail
