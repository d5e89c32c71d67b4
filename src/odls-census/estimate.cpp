#include "odls-census/estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <numeric>

#include "base/random.h"
#include "odls-census/results.h"

namespace odls::census::app {
namespace {

struct TMoments {
  double Mean = 0;
  double Variance = 0;  // the sample variance (n - 1 in the denominator); 0 for one value
};

template <class F>
TMoments MomentsOf(const std::vector<TPieceEstimate>& estimates, F figure) {
  TMoments m;
  const double n = static_cast<double>(estimates.size());
  if (estimates.empty()) return m;
  for (const TPieceEstimate& e : estimates) m.Mean += figure(e);
  m.Mean /= n;
  if (estimates.size() < 2) return m;
  for (const TPieceEstimate& e : estimates)
    m.Variance += (figure(e) - m.Mean) * (figure(e) - m.Mean);
  m.Variance /= n - 1;
  return m;
}

bool AllExact(const TStratum& stratum) {
  return std::all_of(stratum.Estimates.begin(), stratum.Estimates.end(),
                     [](const TPieceEstimate& e) { return e.Exact; });
}

// A figure's projection over some strata, put together: the sums of their
// values, variances and floors, the degrees of freedom Satterthwaite's.
struct TSum {
  double Value = 0, Variance = 0, DfDenominator = 0, Floor = 0;

  TProjected Projected() const {
    const double spread =
        Variance > 0 ? StudentT975(Variance * Variance / DfDenominator) * std::sqrt(Variance) : 0.0;
    return {Value, std::max(Floor, Value - spread), Value + spread};
  }
};

// One figure over the strata: each class's projection (the strata of one
// class are consecutive), and the total's.
template <class F>
TProjected ProjectFigure(const std::vector<TStratum>& strata, F figure,
                         std::vector<TProjected>& perClass) {
  TSum total, group;
  perClass.clear();
  for (std::size_t h = 0; h < strata.size(); ++h) {
    const TStratum& stratum = strata[h];
    const TMoments m = MomentsOf(stratum.Estimates, figure);
    const double big = static_cast<double>(stratum.Pieces);
    const double n = static_cast<double>(stratum.Estimates.size());
    const double f = AllExact(stratum) ? n / big : 0.0;
    const double v = big * big * (1 - f) / n * m.Variance;
    double walked = 0;  // found for certain: the pieces walked whole
    for (const TPieceEstimate& e : stratum.Estimates) walked += e.Exact ? figure(e) : 0.0;
    for (TSum* sum : {&total, &group}) {
      sum->Value += big * m.Mean;
      sum->Variance += v;
      if (v > 0) sum->DfDenominator += v * v / (n - 1);
      sum->Floor += walked;
    }
    if (h + 1 == strata.size() || strata[h + 1].Class != stratum.Class) {
      perClass.push_back(group.Projected());
      group = TSum{};
    }
  }
  return total.Projected();
}

}  // namespace

std::size_t LeastSample(const std::vector<TStratum>& strata) {
  std::size_t least = 0;
  for (const TStratum& stratum : strata) least += std::min(2, stratum.Pieces);
  return least;
}

std::vector<int> DrawOrder(std::uint64_t seed, std::size_t stratum, int pieces) {
  std::vector<int> order(static_cast<std::size_t>(pieces));
  std::iota(order.begin(), order.end(), 0);
  std::uint64_t state = seed ^ (0xA0761D6478BD642Full * (stratum + 1));
  for (std::size_t i = order.size(); i > 1; --i) {
    // Unbiased below i: draws in the top partial range are thrown away.
    const std::uint64_t limit = ~std::uint64_t{0} - (~std::uint64_t{0} % i);
    std::uint64_t draw = SplitMix64(state);
    while (draw >= limit) draw = SplitMix64(state);
    std::swap(order[i - 1], order[static_cast<std::size_t>(draw % i)]);
  }
  return order;
}

std::vector<std::size_t> Allocate(const std::vector<TStratum>& strata, std::size_t more) {
  std::vector<std::size_t> extra(strata.size(), 0);
  std::vector<double> weight(strata.size(), 0);
  std::vector<std::size_t> room(strata.size(), 0);
  for (std::size_t h = 0; h < strata.size(); ++h) {
    const TStratum& s = strata[h];
    room[h] = static_cast<std::size_t>(s.Pieces) - s.Estimates.size();
    const TMoments time =
        MomentsOf(s.Estimates, [](const TPieceEstimate& e) { return e.CpuSeconds; });
    const TMoments cost =
        MomentsOf(s.Estimates, [](const TPieceEstimate& e) { return e.CostSeconds; });
    weight[h] = static_cast<double>(s.Pieces) * std::sqrt(time.Variance) /
                std::sqrt(std::max(cost.Mean, 1e-3));
  }
  // No spread anywhere (or none measured): in proportion to the pieces.
  if (std::all_of(weight.begin(), weight.end(), [](double w) { return w <= 0; })) {
    for (std::size_t h = 0; h < strata.size(); ++h)
      weight[h] = static_cast<double>(strata[h].Pieces);
  }
  // Largest remainders, over the strata with room left, until `more` are
  // placed or no stratum has room.
  while (more > 0) {
    double sum = 0;
    std::size_t roomLeft = 0;
    for (std::size_t h = 0; h < strata.size(); ++h) {
      if (room[h] > extra[h]) {
        sum += weight[h];
        roomLeft += room[h] - extra[h];
      }
    }
    if (roomLeft == 0) break;
    if (sum <= 0) {  // the strata with room left weigh nothing: by their room
      for (std::size_t h = 0; h < strata.size(); ++h) {
        weight[h] = room[h] > extra[h] ? static_cast<double>(room[h] - extra[h]) : 0.0;
      }
      continue;
    }
    const std::size_t round = std::min(more, roomLeft);
    std::vector<std::pair<double, std::size_t>> remainders;
    std::size_t placed = 0;
    for (std::size_t h = 0; h < strata.size(); ++h) {
      if (room[h] <= extra[h]) continue;
      const double share = static_cast<double>(round) * weight[h] / sum;
      const std::size_t whole = std::min(static_cast<std::size_t>(share), room[h] - extra[h]);
      extra[h] += whole;
      placed += whole;
      if (room[h] > extra[h]) remainders.push_back({share - std::floor(share), h});
    }
    // A stratum filled leaves its share to the next round.
    std::sort(remainders.begin(), remainders.end(), [](const auto& a, const auto& b) {
      return a.first > b.first || (a.first == b.first && a.second < b.second);
    });
    for (const auto& [fraction, h] : remainders) {
      if (placed == round) break;
      ++extra[h];
      ++placed;
    }
    more -= placed;
  }
  return extra;
}

void DrawSample(std::vector<TStratum>& strata, std::size_t wanted, std::uint64_t seed, int threads,
                const TPieceRun& run) {
  std::vector<std::vector<int>> order;
  for (std::size_t h = 0; h < strata.size(); ++h) {
    order.push_back(DrawOrder(seed, h, strata[h].Pieces));
  }
  // One round: `count[h]` more pieces of each stratum h, kept in the order
  // of the strata and of the draws.  The pieces run one after another, each
  // on all the threads, so that the run has `threads` of them at any time.
  // Pieces side by side, each on every thread, ran threads times threads
  // (16 for -t 4); side by side with the threads divided among them (one
  // each from `threads` pieces on) the heaviest piece of a round ends alone
  // on its share: on the 16 pieces of the transpose's class of order 9 on 4
  // threads that took 23 to 24 s against 17 to 18 s one after another
  // (65 to 68 s of CPU either way, 94 to 97% of the 4 threads busy one
  // after another).  The light pieces of the census of order 8 lose a
  // little to the search's set-up on one thread (0.95 s against 0.63 s).
  const auto round = [&](const std::vector<std::size_t>& count) {
    const int workers = std::max(threads, 1);
    for (std::size_t h = 0; h < strata.size(); ++h) {
      for (std::size_t k = 0; k < count[h]; ++k) {
        const int piece = strata[h].First + order[h][strata[h].Estimates.size()];
        strata[h].Estimates.push_back(run(h, piece, workers));
        strata[h].Drawn.push_back(piece);
      }
    }
  };
  std::vector<std::size_t> first;
  for (const TStratum& stratum : strata) {
    first.push_back(static_cast<std::size_t>(std::min(2, stratum.Pieces)));
  }
  round(first);
  const std::size_t least = LeastSample(strata);
  round(Allocate(strata, wanted > least ? wanted - least : 0));
}

std::int64_t PiecesWithSquaresUpper(std::int64_t pieces, std::int64_t drawn) {
  // The chance that `drawn` pieces miss all of m, C(N - m, n) / C(N, n),
  // falls as m grows: the largest m where it is still at least 5%.  A
  // chance of exactly 5% (1 of 20 drawn, m = 19) counts as at least 5%
  // whatever the rounding of the product (the 32-bit x87 build keeps it in
  // extended precision): the floor sits a relative 1e-12 below 0.05.
  constexpr double kFloor = 0.05 * (1 - 1e-12);
  std::int64_t upper = 0;
  for (std::int64_t m = 1; m <= pieces - drawn; ++m) {
    double miss = 1;
    for (std::int64_t i = 0; i < drawn && miss >= kFloor; ++i) {
      miss *= static_cast<double>(pieces - m - i) / static_cast<double>(pieces - i);
    }
    if (miss < kFloor) break;
    upper = m;
  }
  return upper;
}

TProjection Project(const std::vector<TStratum>& strata) {
  TProjection projection;
  std::vector<TProjected> nodes, cpu, squares;
  projection.Nodes = ProjectFigure(
      strata, [](const TPieceEstimate& e) { return e.Nodes; }, nodes);
  projection.CpuSeconds = ProjectFigure(
      strata, [](const TPieceEstimate& e) { return e.CpuSeconds; }, cpu);
  projection.Squares = ProjectFigure(
      strata, [](const TPieceEstimate& e) { return e.Squares; }, squares);
  projection.Exact = true;
  for (std::size_t h = 0, c = 0; h < strata.size(); ++h) {
    const bool exact = AllExact(strata[h]) &&
                       strata[h].Estimates.size() == static_cast<std::size_t>(strata[h].Pieces);
    if (h == 0 || strata[h - 1].Class != strata[h].Class) {
      projection.Classes.push_back({strata[h].Class, nodes[c], cpu[c], squares[c], exact, {}});
      ++c;
    } else {
      projection.Classes.back().Exact = projection.Classes.back().Exact && exact;
    }
    projection.Exact = projection.Exact && exact;
  }
  // The strata whose pieces drawn held no square: their high ends.
  double most = 0, mostNodes = 0;
  for (const TStratum& stratum : strata) {
    for (const TPieceEstimate& e : stratum.Estimates) {
      most = std::max(most, e.Squares);
      mostNodes = std::max(mostNodes, e.Nodes);
    }
  }
  const double perPiece = most > 0 ? most : mostNodes;
  TNoSquares& run = projection.NoSquares;
  run.None = most == 0 && !projection.Exact;
  run.PerPiece = perPiece;
  run.SquaresSeen = most > 0;
  for (std::size_t h = 0, c = 0; h < strata.size(); ++h) {
    const TStratum& stratum = strata[h];
    if (h > 0 && strata[h - 1].Class != stratum.Class) ++c;
    TClassProjection& cls = projection.Classes[c];
    if (h == 0 || strata[h - 1].Class != stratum.Class) {
      cls.NoSquares.None = !cls.Exact;
      cls.NoSquares.PerPiece = perPiece;
      cls.NoSquares.SquaresSeen = most > 0;
    }
    const bool none = std::all_of(stratum.Estimates.begin(), stratum.Estimates.end(),
                                  [](const TPieceEstimate& e) { return e.Squares == 0; });
    const std::int64_t drawn = static_cast<std::int64_t>(stratum.Estimates.size());
    std::int64_t upper = 0;
    if (none) {
      upper = PiecesWithSquaresUpper(stratum.Pieces, drawn);
      projection.Squares.High += static_cast<double>(upper) * perPiece;
      cls.Squares.High += static_cast<double>(upper) * perPiece;
    } else {
      cls.NoSquares.None = false;
    }
    for (TNoSquares* no : {&run, &cls.NoSquares}) {
      no->Pieces += stratum.Pieces;
      no->Drawn += drawn;
      no->Upper += upper;
    }
  }
  return projection;
}

namespace {

using json = nlohmann::ordered_json;

// A count projected, as JSON: an integer while a double holds it exactly.
json CountJson(double value) {
  const double rounded = std::round(value);
  if (rounded < 9007199254740992.0) return static_cast<std::uint64_t>(rounded);
  return rounded;
}
json SecondsJson(double seconds) { return std::round(seconds * 1000.0) / 1000.0; }

// A figure for the table: whole below ten million, else four digits.
std::string FigureText(double value) {
  char text[40];
  if (value < 1e7) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%.4g", value);
  }
  return text;
}
std::string SecondsFigure(double seconds) {
  char text[40];
  if (seconds < 1e5) {
    std::snprintf(text, sizeof text, "%.1f", seconds);
  } else {
    std::snprintf(text, sizeof text, "%.4g", seconds);
  }
  return text;
}

std::string Pad(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// "value (low to high)", or the value alone where it is exact.
std::string WithInterval(const TProjected& p, bool seconds) {
  const auto text = [seconds](double v) { return seconds ? SecondsFigure(v) : FigureText(v); };
  if (p.Low == p.High) {
    if (seconds) return text(p.Value);
    char exact[40];
    std::snprintf(exact, sizeof exact, "%.0f", p.Value);
    return exact;
  }
  return text(p.Value) + " (" + text(p.Low) + " to " + text(p.High) + ")";
}

// A span of time: seconds, minutes, hours, days or years.
std::string TimeText(double seconds) {
  char text[48];
  if (seconds < 120) {
    std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 2 * 3600) {
    std::snprintf(text, sizeof text, "%.1f min", seconds / 60);
  } else if (seconds < 2 * 86400) {
    std::snprintf(text, sizeof text, "%.1f hours", seconds / 3600);
  } else if (seconds < 2 * 365.25 * 86400) {
    std::snprintf(text, sizeof text, "%.1f days", seconds / 86400);
  } else {
    std::snprintf(text, sizeof text, "%.3g years", seconds / (365.25 * 86400));
  }
  return text;
}

json FiguresJson(json object, const TProjected& nodes, const TProjected& cpu,
                 const TProjected& squares, const TNoSquares& none) {
  object["nodes"] = CountJson(nodes.Value);
  object["nodes_interval"] = json::array({CountJson(nodes.Low), CountJson(nodes.High)});
  object["cpu_seconds"] = SecondsJson(cpu.Value);
  object["cpu_seconds_interval"] = json::array({SecondsJson(cpu.Low), SecondsJson(cpu.High)});
  object["squares"] = CountJson(squares.Value);
  object["squares_interval"] = json::array({CountJson(squares.Low), CountJson(squares.High)});
  if (none.None) {
    object["squares_none_drawn"] = true;
    object["squares_pieces_upper"] = none.Upper;
    object["squares_per_piece_bound"] = CountJson(none.PerPiece);
  }
  return object;
}

// Where no piece drawn held a square: the bound in pieces, in a class's
// row (after its squares) or on a line of its own (the run's).
std::string NoSquaresText(const TNoSquares& none, bool line) {
  if (!none.None) return "";
  const std::string upper = "at most " + std::to_string(none.Upper) + " of " +
                            std::to_string(none.Pieces) + " pieces hold any";
  if (!line) return " (none in " + std::to_string(none.Drawn) + " drawn; " + upper + ")";
  return "no piece drawn held a square: " + upper + " (95%), each at most " +
         FigureText(none.PerPiece) + " squares (the most " +
         (none.SquaresSeen ? "squares" : "nodes") + " of a piece drawn)";
}

struct TSampleCost {
  std::uint64_t Walked = 0;
  double CpuSeconds = 0;
};

TSampleCost CostOf(const TEstimateRun& run) {
  TSampleCost cost;
  for (const TStratum& stratum : run.Strata) {
    for (const TPieceEstimate& e : stratum.Estimates) {
      cost.Walked += e.Walked;
      cost.CpuSeconds += e.CostSeconds;
    }
  }
  return cost;
}

// The pieces of a class over its strata, and those drawn.
struct TClassCount {
  std::size_t Pieces = 0, Sampled = 0;
};
TClassCount CountOf(const TEstimateRun& run, int cls) {
  TClassCount count;
  for (const TStratum& stratum : run.Strata) {
    if (stratum.Class != cls) continue;
    count.Pieces += static_cast<std::size_t>(stratum.Pieces);
    count.Sampled += stratum.Estimates.size();
  }
  return count;
}

}  // namespace

std::size_t PiecesIn(const TEstimateRun& run) {
  std::size_t pieces = 0;
  for (const TStratum& stratum : run.Strata) pieces += static_cast<std::size_t>(stratum.Pieces);
  return pieces;
}

std::size_t SampledIn(const TEstimateRun& run) {
  std::size_t sampled = 0;
  for (const TStratum& stratum : run.Strata) sampled += stratum.Estimates.size();
  return sampled;
}

std::string EstimateJsonText(const TEstimateRun& run) {
  const TProjection& p = run.Projection;
  json object{{"order", run.Order}};
  if (!run.Census) {
    if (run.SchemeIsIndex) {
      object["scheme"] = std::stoi(run.Scheme);
    } else {
      object["scheme"] = run.Scheme;
    }
  }
  object["seed"] = run.Seed;
  object["pieces"] = PiecesIn(run);
  object["sampled"] = SampledIn(run);
  object["exact"] = p.Exact;
  object = FiguresJson(std::move(object), p.Nodes, p.CpuSeconds, p.Squares, p.NoSquares);
  const TSampleCost cost = CostOf(run);
  object["leaf_nodes"] = run.LeafNodes;
  object["walked_nodes"] = cost.Walked;
  object["cost_cpu_seconds"] = SecondsJson(cost.CpuSeconds);
  object["seconds"] = SecondsJson(run.Seconds);
  if (run.Census) {
    json classes = json::array();
    const std::vector<TSchemeClass>& table = SchemeClasses(run.Order);
    for (const TClassProjection& sp : p.Classes) {
      const TClassCount count = CountOf(run, sp.Class);
      json row{{"index", sp.Class},
               {"cycle_type", table[static_cast<std::size_t>(sp.Class)].CycleType},
               {"pieces", count.Pieces},
               {"sampled", count.Sampled},
               {"exact", sp.Exact}};
      classes.push_back(
          FiguresJson(std::move(row), sp.Nodes, sp.CpuSeconds, sp.Squares, sp.NoSquares));
    }
    object["classes"] = classes;
  }
  // Every piece drawn, in the order of the strata and of the draws.
  json samples = json::array();
  for (const TStratum& stratum : run.Strata) {
    for (std::size_t k = 0; k < stratum.Estimates.size(); ++k) {
      const TPieceEstimate& e = stratum.Estimates[k];
      json sample = json::object();
      if (run.Census) sample["class"] = stratum.Class;
      sample["piece"] = stratum.Drawn[k];
      sample["exact"] = e.Exact;
      sample["nodes"] = CountJson(e.Nodes);
      sample["cpu_seconds"] = SecondsJson(e.CpuSeconds);
      sample["squares"] = CountJson(e.Squares);
      sample["walked_nodes"] = e.Walked;
      sample["cost_cpu_seconds"] = SecondsJson(e.CostSeconds);
      samples.push_back(sample);
    }
  }
  object["samples"] = samples;
  return object.dump(2) + "\n";
}

std::string EstimateTableText(const TEstimateRun& run) {
  const TProjection& p = run.Projection;
  std::string text = "order " + std::to_string(run.Order) + " " +
                     (run.Census ? std::string("census") : "scheme " + run.Scheme) +
                     ": an estimate from " + std::to_string(SampledIn(run)) + " of " +
                     std::to_string(PiecesIn(run)) + " pieces (seed " + std::to_string(run.Seed) +
                     "), 95% intervals\n";
  if (run.Census) {
    const std::vector<TSchemeClass>& table = SchemeClasses(run.Order);
    std::size_t cycleWidth = 10;
    for (const TSchemeClass& c : table) cycleWidth = std::max(cycleWidth, c.CycleType.size());
    text += "\n" + Pad("class", 5) + "  " + "cycle type" + std::string(cycleWidth - 10, ' ') +
            Pad("pieces", 8) + Pad("sampled", 9) + "  nodes; cpu seconds; squares\n";
    for (const TClassProjection& sp : p.Classes) {
      const TClassCount count = CountOf(run, sp.Class);
      const std::string& cycle = table[static_cast<std::size_t>(sp.Class)].CycleType;
      text += Pad(std::to_string(sp.Class), 5) + "  " + cycle +
              std::string(cycleWidth - cycle.size(), ' ') + Pad(std::to_string(count.Pieces), 8) +
              Pad(std::to_string(count.Sampled), 9) + "  " + WithInterval(sp.Nodes, false) + "; " +
              WithInterval(sp.CpuSeconds, true) + "; " + WithInterval(sp.Squares, false) +
              NoSquaresText(sp.NoSquares, false) + "\n";
    }
  }
  const auto line = [&text](const char* name, const std::string& value) {
    text += std::string(name) + std::string(16 - std::string(name).size(), ' ') + value + "\n";
  };
  text += "\n";
  line("nodes", WithInterval(p.Nodes, false));
  line("cpu seconds", WithInterval(p.CpuSeconds, true));
  char hours[64];
  std::snprintf(hours, sizeof hours, "%.4g core-hours", p.CpuSeconds.Value / 3600);
  line("", std::string(hours) + "; on " + std::to_string(run.Threads) + " thread" +
               (run.Threads == 1 ? "" : "s") + " about " +
               TimeText(p.CpuSeconds.Value / run.Threads));
  line("squares", WithInterval(p.Squares, false));
  if (p.NoSquares.None) line("", NoSquaresText(p.NoSquares, true));
  if (p.Exact) line("exact", "every piece walked whole: the run's own figures");
  const TSampleCost cost = CostOf(run);
  line("sample", FigureText(static_cast<double>(cost.Walked)) + " nodes walked, " +
                     SecondsText(cost.CpuSeconds) + " s of CPU, " + SecondsText(run.Seconds) +
                     " s");
  return text;
}

double StudentT975(double df) {
  static constexpr double kTable[30] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                        2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                        2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                        2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
  if (!(df >= 1)) return kTable[0];
  if (df < 31) return kTable[static_cast<int>(df) - 1];
  // Beyond the table, linear in 1/df from t(30) to the normal's 1.960:
  // within 0.001 of t at 40, 60 and 120 degrees.
  return 1.960 + (kTable[29] - 1.960) * 30.0 / df;
}

}  // namespace odls::census::app
