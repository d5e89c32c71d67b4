// The diagonal mates and transversals (mates.h) against independent
// counts: every normalised diagonal Latin square of the orders 1..7 from an
// enumerator of the test's own, brute force over all pairs up to order 6
// and on a sample at 7, the plain method (mates/plain/plain.h) square by
// square, the published figures of the orders up to 7, the census's
// squares of a scheme (each has its image among its mates), and the main
// class (the mates move with the square).
#include "mates/mates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <new>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "all_squares.h"
#include "base/tasks.h"
#include "base/threads.h"
#include "census/census.h"
#include "mates/plain/plain.h"
#include "random_square.h"

namespace odls::mates {
namespace {

using census::TScheme;
using test_squares::RandomSquare;

// ---- Independent helpers ------------------------------------------------------

using test::AllNormalised;

bool OrthogonalPlain(const TSquare& a, const TSquare& b) {
  const int n = a.Order;
  std::array<bool, 100> seen{};
  for (int x = 0; x < n * n; ++x) {
    const int pair = a.Cells[x] * n + b.Cells[x];
    if (seen[pair]) return false;
    seen[pair] = true;
  }
  return true;
}

// The transversal's cells: one a row and a column, every symbol, one on each
// diagonal (the centre on both).
bool IsDiagonalTransversal(const TSquare& a, const TTransversal& t) {
  const int n = a.Order;
  std::set<int> columns, symbols;
  int main = 0, anti = 0;
  for (int r = 0; r < n; ++r) {
    const int c = t.Columns[r];
    columns.insert(c);
    symbols.insert(a.Cells[r * n + c]);
    main += r == c ? 1 : 0;
    anti += r + c == n - 1 ? 1 : 0;
  }
  return static_cast<int>(columns.size()) == n && static_cast<int>(symbols.size()) == n &&
         main == 1 && anti == 1;
}

std::vector<TTransversal> PlainTransversals(const TSquare& a) {
  std::vector<TTransversal> out;
  for (const std::vector<int>& columns : plain::Transversals(a)) {
    TTransversal t;
    t.Order = a.Order;
    for (int r = 0; r < a.Order; ++r) t.Columns[r] = static_cast<std::uint8_t>(columns[r]);
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<TSquare> PlainMates(const TSquare& a) {
  std::vector<TSquare> out;
  plain::CountMates(a, [&](const TSquare& b) { out.push_back(b); });
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<TSquare> SchemeSquares(const TScheme& p) {
  std::vector<TSquare> out;
  census::TSchemeResult result;
  census::SearchScheme(p, census::TSearchOptions{}, result,
                       [&](const TSquare& a) { out.push_back(a); });
  std::sort(out.begin(), out.end());
  return out;
}

const std::vector<TSquare>& Order7() {
  static const std::vector<TSquare> squares = AllNormalised(7);
  return squares;
}

// ---- The figures of the orders 1..7 ----------------------------------------------

struct TOrderFigures {
  int Order;
  std::uint64_t Squares, WithMate, Pairs;
  std::map<std::uint64_t, std::uint64_t> Spectrum;  // mates -> squares
};

TEST(MatesTest, PublishedFiguresOfTheSmallOrders) {
  const std::vector<TOrderFigures> table = {
      {1, 1, 1, 1, {{1, 1}}},
      {2, 0, 0, 0, {}},
      {3, 0, 0, 0, {}},
      {4, 2, 2, 2, {{1, 2}}},
      {5, 8, 4, 4, {{0, 4}, {1, 4}}},
      {6, 128, 0, 0, {{0, 128}}},
      {7, 171200, 256, 320, {{0, 170944}, {1, 224}, {3, 32}}},
  };
  TMateFinder finder;
  for (const TOrderFigures& row : table) {
    SCOPED_TRACE(row.Order);
    const std::vector<TSquare> squares = row.Order == 7 ? Order7() : AllNormalised(row.Order);
    TOrderFigures got{row.Order, squares.size(), 0, 0, {}};
    std::set<TSquare> classesWithMate;
    for (const TSquare& a : squares) {
      const TMatesCount count = finder.Find(a);
      ++got.Spectrum[count.Mates];
      got.Pairs += count.Mates;
      if (count.Mates > 0) {
        ++got.WithMate;
        classesWithMate.insert(census::CanonicalForm(a));
      }
    }
    EXPECT_EQ(got.Squares, row.Squares);
    EXPECT_EQ(got.WithMate, row.WithMate);
    EXPECT_EQ(got.Pairs, row.Pairs);
    EXPECT_EQ(got.Spectrum, row.Spectrum);
    const std::map<int, std::size_t> classes = {{1, 1}, {4, 1}, {5, 1}, {7, 5}};
    EXPECT_EQ(classesWithMate.size(), classes.count(row.Order) ? classes.at(row.Order) : 0u);
  }
}

// ---- Brute force and the plain method -----------------------------------------

// Up to order 6 the mates of every square are the normalised squares
// orthogonal to it, each pair tested; the transversals are the plain
// method's and each is one.
TEST(MatesTest, EveryPairUpToOrderSix) {
  TMateFinder finder;
  for (int n = 1; n <= 6; ++n) {
    const std::vector<TSquare> squares = AllNormalised(n);
    for (const TSquare& a : squares) {
      SCOPED_TRACE(census::SquareDigits(a));
      std::vector<TSquare> brute;
      for (const TSquare& b : squares) {
        if (OrthogonalPlain(a, b)) brute.push_back(b);
      }
      EXPECT_EQ(DiagonalMates(a), brute);
      const std::vector<TTransversal> transversals = DiagonalTransversals(a);
      EXPECT_EQ(transversals, PlainTransversals(a));
      for (const TTransversal& t : transversals) EXPECT_TRUE(IsDiagonalTransversal(a, t));
      EXPECT_EQ(finder.Find(a).Transversals, transversals.size());
    }
  }
}

// At order 7 brute force on a sample: every square with a mate in steps and
// some without, against all 171,200 squares.
TEST(MatesTest, BruteForceOnASampleOfOrderSeven) {
  const std::vector<TSquare>& squares = Order7();
  std::vector<TSquare> sample;
  TMateFinder finder;
  int withMate = 0;
  for (std::size_t k = 0; k < squares.size(); ++k) {
    if (finder.Find(squares[k]).Mates > 0) {
      if (withMate++ % 8 == 0) sample.push_back(squares[k]);
    } else if (k % 5000 == 17) {
      sample.push_back(squares[k]);
    }
  }
  ASSERT_GT(sample.size(), 60u);
  for (const TSquare& a : sample) {
    SCOPED_TRACE(census::SquareDigits(a));
    std::vector<TSquare> brute;
    for (const TSquare& b : squares) {
      if (OrthogonalPlain(a, b)) brute.push_back(b);
    }
    EXPECT_EQ(DiagonalMates(a), brute);
  }
}

// Every square of order 7: the same transversals and mates counts as the
// plain method; the transversals of a sample compared one by one.
TEST(MatesTest, PlainMethodOnEverySquareOfOrderSeven) {
  TMateFinder finder;
  const std::vector<TSquare>& squares = Order7();
  for (std::size_t k = 0; k < squares.size(); ++k) {
    const TSquare& a = squares[k];
    const TMatesCount fast = finder.Find(a);
    const plain::TPlainCount slow = plain::CountMates(a);
    ASSERT_EQ(fast.Transversals, slow.Transversals) << census::SquareDigits(a);
    ASSERT_EQ(fast.Mates, slow.Mates) << census::SquareDigits(a);
    if (k % 997 == 0) {
      const std::vector<TTransversal> transversals = DiagonalTransversals(a);
      ASSERT_EQ(transversals, PlainTransversals(a)) << census::SquareDigits(a);
      for (const TTransversal& t : transversals) ASSERT_TRUE(IsDiagonalTransversal(a, t));
    }
  }
}

// Orders 8 to 10: squares of schemes (which have mates, up to hundreds) and
// random squares (mostly none), mates and transversals as the plain method
// finds them.
TEST(MatesTest, PlainMethodAtOrdersEightToTen) {
  std::vector<TSquare> squares;
  const std::vector<TSquare> sodls = SchemeSquares(census::TransposeScheme(8));
  for (std::size_t k = 0; k < sodls.size(); k += 97) squares.push_back(sodls[k]);
  const std::vector<TSquare> nine = SchemeSquares(census::SchemeClasses(9)[22].Representative);
  for (std::size_t k = 0; k < nine.size(); k += 9) squares.push_back(nine[k]);
  std::mt19937 random(19);
  for (int n : {8, 9, 10, 10, 10}) squares.push_back(RandomSquare(n, random));
  for (const TSquare& a : squares) {
    SCOPED_TRACE(census::SquareDigits(a));
    const std::vector<TSquare> mates = DiagonalMates(a);
    EXPECT_EQ(mates, PlainMates(a));
    EXPECT_EQ(DiagonalTransversals(a), PlainTransversals(a));
    for (const TSquare& b : mates) {
      EXPECT_TRUE(census::IsNormalised(b) && OrthogonalPlain(a, b));
    }
  }
}

// ---- The census and the main class ----------------------------------------------

// A square of a scheme p is orthogonal to A o p, so Normalised(A o p) is
// one of its mates: at order 7 every class with squares, at order 8 the
// transpose and a few classes, at order 9 one class.
TEST(MatesTest, EverySquareOfASchemeHasItsImageAmongItsMates) {
  const std::vector<std::pair<int, int>> classes = {{7, 5},  {7, 12}, {7, 13}, {7, 14},
                                                    {7, 21}, {7, 22}, {7, 23}, {8, 10},
                                                    {8, 6},  {8, 28}, {8, 51}, {9, 22}};
  TMateFinder finder;
  for (const auto& [n, index] : classes) {
    SCOPED_TRACE(::testing::Message() << "order " << n << " class " << index);
    const TScheme& p = census::SchemeClasses(n)[index].Representative;
    const std::vector<TSquare> squares = SchemeSquares(p);
    EXPECT_FALSE(squares.empty());
    for (const TSquare& a : squares) {
      const TSquare image = census::Normalised(census::Moved(a, p));
      bool found = false;
      std::uint64_t handed = 0;
      const TMatesCount count = finder.Find(a, [&](const TSquare& b) {
        found = found || b == image;
        ++handed;
      });
      EXPECT_TRUE(found) << census::SquareDigits(a);
      EXPECT_EQ(handed, count.Mates);
    }
  }
}

// The mates of sigma(A o g), for a line-keeping g and a renaming sigma, are
// the Normalised(B o g) for the mates B of A: seeded random g and sigma on
// squares of orders 7 to 9 with mates, and on some without.
TEST(MatesTest, MatesMoveWithTheSquareOverItsMainClass) {
  std::vector<TSquare> squares;
  TMateFinder finder;
  for (std::size_t k = 0; k < Order7().size(); ++k) {
    if (finder.Find(Order7()[k]).Mates > 0 || k % 20000 == 3) squares.push_back(Order7()[k]);
  }
  const std::vector<TSquare> eight = SchemeSquares(census::SchemeClasses(8)[51].Representative);
  for (std::size_t k = 0; k < eight.size(); k += 37) squares.push_back(eight[k]);
  const std::vector<TSquare> nine = SchemeSquares(census::SchemeClasses(9)[22].Representative);
  for (std::size_t k = 0; k < nine.size(); k += 16) squares.push_back(nine[k]);
  std::mt19937 random(7);
  for (const TSquare& a : squares) {
    const int n = a.Order;
    const std::vector<TScheme>& group = census::LineKeepingSchemes(n);
    const std::vector<TSquare> mates = DiagonalMates(a);
    for (int trial = 0; trial < 3; ++trial) {
      const TScheme& g = group[random() % group.size()];
      std::array<std::uint8_t, 10> rename{};
      std::iota(rename.begin(), rename.begin() + n, 0);
      std::shuffle(rename.begin(), rename.begin() + n, random);
      TSquare moved = census::Moved(a, g);
      for (int x = 0; x < n * n; ++x) moved.Cells[x] = rename[moved.Cells[x]];
      std::vector<TSquare> expected;
      for (const TSquare& b : mates) expected.push_back(census::Normalised(census::Moved(b, g)));
      std::sort(expected.begin(), expected.end());
      ASSERT_EQ(DiagonalMates(moved), expected) << census::SquareDigits(a);
      ASSERT_EQ(finder.Find(moved).Transversals, finder.Find(a).Transversals);
    }
  }
}

// One finder over squares of many orders in turn gives what a fresh one
// gives (its buffers are reused, never read stale).
TEST(MatesTest, OneFinderForSquaresOfEveryOrder) {
  std::mt19937 random(3);
  std::vector<TSquare> squares = SchemeSquares(census::TransposeScheme(8));
  squares.resize(40);
  for (int n : {1, 4, 5, 7, 9, 10, 6}) squares.push_back(RandomSquare(n, random));
  for (const TSquare& a : Order7()) {
    if (squares.size() > 60) break;
    if (FindMates(a).Mates > 0) squares.push_back(a);
  }
  std::shuffle(squares.begin(), squares.end(), random);
  TMateFinder shared;
  for (const TSquare& a : squares) {
    TMateFinder fresh;
    EXPECT_EQ(shared.Find(a), fresh.Find(a)) << census::SquareDigits(a);
  }
}

// ---- One square split among threads ----------------------------------------------

// Squares of the orders 7 to 10 for the split: every one of order 7 with
// mates in a stride, SODLS of order 8, squares of a class of order 9 (with
// mates, up to tens), random ones of orders 9 and 10 (many transversals,
// mostly no mate) and of the small orders.
std::vector<TSquare> SplitSquares() {
  std::vector<TSquare> squares;
  TMateFinder finder;
  for (std::size_t k = 0; k < Order7().size() && squares.size() < 40; k += 7) {
    if (finder.Find(Order7()[k]).Mates > 0) squares.push_back(Order7()[k]);
  }
  const std::vector<TSquare> sodls = SchemeSquares(census::TransposeScheme(8));
  for (std::size_t k = 0; k < sodls.size(); k += 151) squares.push_back(sodls[k]);
  const std::vector<TSquare> nine = SchemeSquares(census::SchemeClasses(9)[22].Representative);
  for (std::size_t k = 0; k < nine.size(); k += 23) squares.push_back(nine[k]);
  std::mt19937 random(41);
  for (int n : {1, 4, 5, 6, 9, 9, 10, 10, 10, 10}) squares.push_back(RandomSquare(n, random));
  return squares;
}

std::vector<TSquare> SortedMates(const TMateSplit& split, const std::vector<std::size_t>& order,
                                 TMatesCount& sum) {
  TMateFinder finder;
  std::vector<TSquare> mates;
  sum = split.Top();
  for (std::size_t k : order) {
    std::uint64_t handed = 0;
    const TMatesCount part = split.Search(k, finder, [&](const TSquare& b) {
      mates.push_back(b);
      ++handed;
    });
    EXPECT_EQ(part.Transversals, 0u);
    EXPECT_EQ(part.Mates, handed);
    EXPECT_EQ(split.Search(k, finder), part) << "part " << k << " again, without a sink";
    sum.Mates += part.Mates;
    sum.Nodes += part.Nodes;
  }
  std::sort(mates.begin(), mates.end());
  return mates;
}

// The parts and the top add up to the whole search, node for node, and
// hold its mates each once, for any number of parts asked for (one: the
// root; many: down to depth n - 1), the parts searched in any order by one
// finder.
TEST(MatesSplitTest, PartsAddUpToTheWholeSearch) {
  std::mt19937 random(5);
  TMateFinder whole;
  for (const TSquare& a : SplitSquares()) {
    SCOPED_TRACE(census::SquareDigits(a));
    std::vector<TSquare> expected;
    const TMatesCount count = whole.Find(a, [&](const TSquare& b) { expected.push_back(b); });
    std::sort(expected.begin(), expected.end());
    for (std::size_t parts : {std::size_t{1}, std::size_t{2}, std::size_t{30}, std::size_t{5000}}) {
      SCOPED_TRACE(::testing::Message() << parts << " parts wanted");
      const TMateSplit split(a, parts);
      ASSERT_LE(split.Depth(), std::max(0, a.Order - 1));
      if (parts == 1) {
        EXPECT_EQ(split.Depth(), 0);
      }
      if (split.Depth() < a.Order - 1 && split.Parts() > 0) {
        EXPECT_GE(split.Parts(), parts);
      }
      std::vector<std::size_t> order(split.Parts());
      std::iota(order.begin(), order.end(), 0);
      std::shuffle(order.begin(), order.end(), random);
      TMatesCount sum;
      EXPECT_EQ(SortedMates(split, order, sum), expected);
      EXPECT_EQ(sum, count);
    }
  }
}

// On 1, 2 and many threads the split finds what one finder finds: the
// same figures, the same mates, handed once each on the calling thread.
TEST(MatesSplitTest, OnThreadsAsOneFinder) {
  TMateFinder whole;
  const std::vector<TSquare> squares = SplitSquares();
  for (int threads : {1, 2, 7, 32}) {
    for (const TSquare& a : squares) {
      SCOPED_TRACE(::testing::Message() << threads << " threads, " << census::SquareDigits(a));
      std::vector<TSquare> expected, found;
      const TMatesCount count = whole.Find(a, [&](const TSquare& b) { expected.push_back(b); });
      const std::thread::id caller = std::this_thread::get_id();
      bool elsewhere = false;
      int ran = 0;
      EXPECT_EQ(FindMatesSplit(
                    a, threads,
                    [&](const TSquare& b) {
                      elsewhere = elsewhere || std::this_thread::get_id() != caller;
                      found.push_back(b);
                    },
                    &ran),
                count);
      EXPECT_EQ(FindMatesSplit(a, threads), count) << "without a sink";
      EXPECT_FALSE(elsewhere);
      EXPECT_GE(ran, 1);
      EXPECT_LE(ran, threads);
      std::sort(expected.begin(), expected.end());
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected);
    }
  }
}

// Sets the thread-start seam for one scope.
struct TFailingStart {
  explicit TFailingStart(int k) { FailThreadStartAt(k); }
  ~TFailingStart() { FailThreadStartAt(-1); }
  TFailingStart(const TFailingStart&) = delete;
  TFailingStart& operator=(const TFailingStart&) = delete;
};

// A heavy enough square (a square of order 9 with the most mates of the
// sample) that its split has a part for every thread.
TSquare HeavySquare() {
  const std::vector<TSquare> nine = SchemeSquares(census::SchemeClasses(9)[22].Representative);
  TMateFinder finder;
  TSquare heaviest = nine.front();
  std::uint64_t most = 0;
  for (std::size_t k = 0; k < nine.size(); k += 5) {
    const std::uint64_t nodes = finder.Find(nine[k]).Nodes;
    if (nodes > most) most = nodes, heaviest = nine[k];
  }
  return heaviest;
}

// A thread that cannot start is done without: the threads started before
// it search every part, down to the caller alone, with the same result.
TEST(MatesSplitTest, ThreadsThatCannotStartAreDoneWithout) {
  const TSquare a = HeavySquare();
  std::vector<TSquare> expected;
  const TMatesCount count = FindMates(a, [&](const TSquare& b) { expected.push_back(b); });
  std::sort(expected.begin(), expected.end());
  ASSERT_GT(count.Mates, 0u);
  ASSERT_GE(TMateSplit(a, 8 * kSplitPartsPerThread).Parts(), 8u);
  struct {
    int Threads, FailingStart, Ran;
  } const cases[] = {{8, -1, 8}, {8, 0, 1}, {8, 3, 4}, {8, 6, 7}, {4, 5, 4}, {1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.Threads << " threads, start " << c.FailingStart << " fails");
    const TFailingStart seam(c.FailingStart);
    std::vector<TSquare> found;
    int ran = 0;
    EXPECT_EQ(FindMatesSplit(
                  a, c.Threads, [&](const TSquare& b) { found.push_back(b); }, &ran),
              count);
    EXPECT_EQ(ran, c.Ran);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
  }
}

// The tasks of RunTasks (base/tasks.h) with the mates' stack: each once on as many threads as could
// start (never more than tasks), and an exception from one carried to the
// caller after the join.
TEST(MatesSplitTest, TasksRunOnceAndCarryAnExceptionBack) {
  struct {
    int Threads, FailingStart;
    std::size_t Tasks;
    int Ran;
  } const cases[] = {{1, -1, 10, 1}, {4, -1, 1000, 4}, {8, -1, 3, 3},
                     {8, 2, 100, 3}, {4, -1, 0, 1},    {8, 0, 50, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Threads << " threads, " << c.Tasks << " tasks");
    const TFailingStart seam(c.FailingStart);
    std::vector<std::atomic<int>> runs(c.Tasks);
    std::vector<std::atomic<int>> threadOf(c.Tasks);
    const int ran = RunTasks(
        c.Threads, c.Tasks,
        [&](std::size_t k, int thread) {
          runs[k].fetch_add(1);
          threadOf[k].store(thread);
        },
        detail::kThreadStackBytes);
    EXPECT_EQ(ran, c.Ran);
    for (std::size_t k = 0; k < c.Tasks; ++k) {
      EXPECT_EQ(runs[k].load(), 1) << "task " << k;
      EXPECT_TRUE(threadOf[k].load() >= 0 && threadOf[k].load() < ran) << "task " << k;
    }
  }
  std::atomic<int> after{0};
  EXPECT_THROW(RunTasks(
                   4, 400,
                   [&](std::size_t k, int) {
                     if (k == 17) throw std::bad_alloc();
                     after.fetch_add(1);
                   },
                   detail::kThreadStackBytes),
               std::bad_alloc);
  EXPECT_LT(after.load(), 400);
}

}  // namespace
}  // namespace odls::mates
