// The plans of the search: the key order and the cuts (see plan.h).
#include "census/plan.h"

#include <algorithm>
#include <array>

#include "base/contract.h"

namespace odls::census::detail {
namespace {

using TCellSet = std::array<bool, kMaxCells>;

// The positions in plan.Centraliser (identity left out) of the members that send
// the set onto itself.
std::vector<int> StabiliserOf(const TGroup& group, const TPlan& plan, const TCellSet& set) {
  std::vector<int> stab;
  std::vector<int> members;
  for (int x = 0; x < plan.Cells; ++x) {
    if (set[x]) members.push_back(x);
  }
  for (int i = 1; i < static_cast<int>(plan.Centraliser.size()); ++i) {
    const TScheme& g = group.Maps[plan.Centraliser[i]];
    bool keeps = true;
    for (std::size_t q = 0; q < members.size() && keeps; ++q) keeps = set[g.To[members[q]]];
    if (keeps) stab.push_back(i);
  }
  return stab;
}

// The plan's contracts: every cell in it once (Position its inverse), the
// diagonal first (the search fills it with 0..n-1), the centraliser's
// identity first and a key map per member, and each test at a depth where
// the cells it compares are placed: a member tested at depth k sends the
// first k cells of the key order onto themselves, so that the image of a
// prefix reads placed cells only.  The members tested are positions in
// the centraliser, ascending, the identity left out.
void CheckPlan(const TPlan& plan) {
  if constexpr (!kCheckInvariants) return;
  const int n = plan.N;
  ODLS_ASSERT(plan.Cells == n * n && static_cast<int>(plan.Cell.size()) == plan.Cells);
  ODLS_ASSERT(static_cast<int>(plan.Position.size()) == plan.Cells);
  TCellSet seen{};
  for (int j = 0; j < plan.Cells; ++j) {
    const int x = plan.Cell[j];
    ODLS_ASSERT(x < plan.Cells && !seen[x] && plan.Position[x] == j);
    seen[x] = true;
  }
  for (int i = 0; i < n; ++i) ODLS_ASSERT(plan.Cell[i] == i * (n + 1));
  ODLS_ASSERT(!plan.Centraliser.empty() && plan.Centraliser[0] == 0);
  ODLS_ASSERT(plan.KeyMap.size() == plan.Centraliser.size());
  ODLS_ASSERT(static_cast<int>(plan.TestAt.size()) == plan.Cells + 1);
  for (int k = 0; k <= plan.Cells; ++k) {
    int last = 0;
    for (int i : plan.TestAt[k]) {
      ODLS_ASSERT(i > last && i < static_cast<int>(plan.Centraliser.size()));
      last = i;
      for (int j = 0; j < k; ++j) ODLS_ASSERT(plan.Position[plan.KeyMap[i][j]] < k);
    }
  }
}

}  // namespace

// The order.  The diagonal first (its values are forced), then whole lines
// (rows, columns, the anti-diagonal) one after the other: each time the
// line whose union with the cells so far has the largest stabiliser in C,
// among the lines whose cells see their pairs (rule.NeedPairs), and among
// those the one whose cells have the most partners (p(x) or p^-1(x))
// placed by then, so that the value pairs (A[x], A[p(x)]) are known early;
// then the remaining cells one by one (below).  A cut at the end of every
// line that has a stabiliser.
TPlan BuildPlan(const TGroup& group, const TScheme& p, bool latin, bool reduce,
                const TPlanRule& rule) {
  TPlan plan;
  const int n = group.Order;
  plan.N = n;
  plan.Cells = n * n;
  plan.Centraliser = reduce ? CentraliserOf(group, p) : std::vector<int>{0};
  const TScheme inverse = Inverse(p);

  std::vector<std::vector<int>> lines;
  for (int r = 0; r < n; ++r) {
    lines.emplace_back();
    for (int c = 0; c < n; ++c) lines.back().push_back(r * n + c);
  }
  for (int c = 0; c < n; ++c) {
    lines.emplace_back();
    for (int r = 0; r < n; ++r) lines.back().push_back(r * n + c);
  }
  lines.emplace_back();
  for (int i = 0; i < n; ++i) lines.back().push_back(i * n + i);
  lines.emplace_back();
  for (int i = 0; i < n; ++i) lines.back().push_back(i * n + n - 1 - i);

  plan.TestAt.assign(plan.Cells + 1, {});
  TCellSet placed{};
  for (int i = 0; i < n; ++i) {  // the diagonal, which the search fills with 0..n-1
    plan.Cell.push_back(static_cast<std::uint8_t>(i * (n + 1)));
    placed[i * (n + 1)] = true;
  }
  for (int lines_added = 0;
       static_cast<int>(plan.Cell.size()) < plan.Cells && lines_added < rule.MaxLines;
       ++lines_added) {
    int best = -1;
    std::size_t bestStab = 0;
    int bestPairs = -1;
    for (int l = 0; l < static_cast<int>(lines.size()); ++l) {
      TCellSet with = placed;
      int adds = 0;
      for (int x : lines[l]) {
        adds += !placed[x];
        with[x] = true;
      }
      if (adds == 0) continue;
      int pairs = 0;
      for (int x : lines[l]) {
        if (!placed[x]) pairs += with[p.To[x]] + with[inverse.To[x]];
      }
      // A line whose cells see few of their pairs is filled with little
      // more than the lines' constraints: often far more fillings than the
      // cut by its stabiliser saves (the rows first, for a scheme of
      // 8-cycles, took minutes instead of a tenth of a second), but not
      // always; the search estimates the trees of both rules.
      if (rule.NeedPairs && !latin && pairs < adds) continue;
      const std::size_t stab = StabiliserOf(group, plan, with).size();
      if (best < 0 || stab > bestStab || (stab == bestStab && pairs > bestPairs)) {
        best = l;
        bestStab = stab;
        bestPairs = pairs;
      }
    }
    if (best < 0) break;
    if (bestStab == 0 && !rule.WithoutCut) break;  // no cut to be had
    for (int x : lines[best]) {
      if (placed[x]) continue;
      placed[x] = true;
      plan.Cell.push_back(static_cast<std::uint8_t>(x));
    }
    if (bestStab > 0) plan.TestAt[plan.Cell.size()] = StabiliserOf(group, plan, placed);
  }
  // The rest, cell by cell: each time the empty cell y of the highest
  // score, the lowest such y on a tie.  The score is a weighted sum, 16 for
  // each of p(y) and p^-1(y) placed (none for the Latin squares) plus 1 for
  // each placed cell on each line through y; so a known pair outweighs up
  // to 15 placed cells on y's lines, but not more (a cell on two lines
  // through y counts twice, and the lines through y hold up to 36).
  while (static_cast<int>(plan.Cell.size()) < plan.Cells) {
    int best = -1, bestScore = -1;
    for (int y = 0; y < plan.Cells; ++y) {
      if (placed[y]) continue;
      int score = latin ? 0 : 16 * (placed[p.To[y]] + placed[inverse.To[y]]);
      for (const auto& line : lines) {
        if (std::find(line.begin(), line.end(), y) == line.end()) continue;
        for (int z : line) score += placed[z];
      }
      if (score > bestScore) {
        best = y;
        bestScore = score;
      }
    }
    placed[best] = true;
    plan.Cell.push_back(static_cast<std::uint8_t>(best));
  }
  plan.Position.assign(plan.Cells, 0);
  for (int j = 0; j < plan.Cells; ++j) plan.Position[plan.Cell[j]] = static_cast<std::uint8_t>(j);
  plan.KeyMap.resize(plan.Centraliser.size());
  for (std::size_t i = 0; i < plan.Centraliser.size(); ++i) {
    const TScheme& g = group.Maps[plan.Centraliser[i]];
    for (int j = 0; j < plan.Cells; ++j) plan.KeyMap[i].push_back(g.To[plan.Cell[j]]);
  }
  CheckPlan(plan);
  return plan;
}

// The rules of the cut tried: lines that see their pairs, or up to k lines
// by stabiliser alone.  Without a cut: whole lines by their pairs alone, or
// cell by cell (the latter alone took minutes on schemes of 8-cycles at
// order 8).
std::vector<TPlan> CandidatePlans(const TGroup& group, const TScheme& p, bool latin, bool reduce) {
  std::vector<TPlan> plans;
  plans.push_back(BuildPlan(group, p, latin, reduce, {}));
  if (latin) return plans;
  if (reduce && plans[0].Centraliser.size() > 1) {
    for (int lines = 0; lines <= kMaxStaticLines; ++lines) {
      plans.push_back(BuildPlan(group, p, false, true, {false, lines, false}));
    }
  } else {
    for (bool needPairs : {true, false}) {
      plans.push_back(BuildPlan(group, p, false, reduce, {needPairs, 2 * group.Order + 2, true}));
    }
  }
  return plans;
}

}  // namespace odls::census::detail
