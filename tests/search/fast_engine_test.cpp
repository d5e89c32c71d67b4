// The fast engine against the reference search: the same squares in the same
// order, on the fixed table, on random schemas, on schemas built around
// known squares, and on the whole transpose tree against its committed order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/console_harness.h"
#include "schema/cells.h"
#include "schema/sources.h"
#include "search/bad_schemas.h"
#include "search/engine.h"
#include "search/engine_support.h"
#include "search/fast_search.h"
#include "search/known_squares.h"
#include "search/mate_checker.h"
#include "search/order.h"
#include "search/pool.h"
#include "search/reference/search.h"
#include "search/search_support.h"
#include "search/state.h"
#include "search/symmetric.h"
#include "search/transpose_order.h"
#include "support/text_match.h"

// The run-time error stop ends the process at once, with the pool's other
// workers still running (the death tests below stop so on purpose): under
// ThreadSanitizer that exit is not a leak to report, and would turn the
// expected exit code into the sanitizer's.
#if defined(__SANITIZE_THREAD__)
#define ODLS_TEST_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ODLS_TEST_UNDER_TSAN 1
#endif
#endif
#ifdef ODLS_TEST_UNDER_TSAN
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }
#endif

namespace odls {
namespace {

using engine::TSquare;
using test::CheckMate;
using test::Collect;
using test::ExpectSameSequence;
using test::MaskPaces;
using test::SquareOf;
using test::SquaresOf;
using test::TSquares;

TSquares RunFast(const Schema& schema, int workers, TFastOutcome& outcome) {
  TSquares squares;
  outcome = EnumerateMatesFast(schema, workers, Collect, &squares);
  return squares;
}

TSquares RunFast(const Schema& schema, int workers) {
  TFastOutcome outcome;
  TSquares squares = RunFast(schema, workers, outcome);
  EXPECT_EQ(outcome, TFastOutcome::Exhausted);
  return squares;
}

const TSquare kFirstTransposeSquare = SquareOf(test::kFirstTransposeSquare);
const TSquare kFirstFixedSquare = SquareOf(test::kFixedSquares[0]);

TEST(FastEngine, FixedTableMatchesPlainSearch) {
  const TSquares plain = test::ReferenceSquares(FixedOdlsSchema);
  ASSERT_EQ(plain.size(), 2u);
  EXPECT_EQ(plain[0], kFirstFixedSquare);
  for (int workers : {0, 1, 3}) {
    ExpectSameSequence(RunFast(FixedOdlsSchema, workers), plain,
                       "workers " + std::to_string(workers));
  }
}

TEST(FastEngine, RandomSchemasMatchPlainSearch) {
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const Schema schema = test::RandomSchema(seed);
    const TSquares plain = test::ReferenceSquares(schema);
    ExpectSameSequence(RunFast(schema, 0), plain, "seed " + std::to_string(seed) + " one thread");
    ExpectSameSequence(RunFast(schema, 2), plain, "seed " + std::to_string(seed) + " pool");
  }
}

// Schemas holding a known square: the first transpose square A and its
// transpose, both moved by a symmetry of the diagonal Latin squares (rows
// and columns permuted alike by a p with p(7 - i) = 7 - p(i)), the transpose
// then given new symbol names.
TEST(FastEngine, SchemasAroundKnownSquaresMatchPlainSearch) {
  std::mt19937 random(2024);
  int built = 0;
  for (int attempt = 0; built < 60 && attempt < 1000; ++attempt) {
    int p[8];
    int half[4] = {0, 1, 2, 3};
    std::shuffle(half, half + 4, random);
    for (int i = 0; i < 4; ++i) {
      const bool flip = (random() & 1) != 0;
      p[i] = flip ? 7 - half[i] : half[i];
      p[7 - i] = 7 - p[i];
    }
    int names[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    std::shuffle(names, names + 8, random);
    TSquare a;
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        a[static_cast<std::size_t>(r * 8 + c)] =
            kFirstTransposeSquare[static_cast<std::size_t>(p[r] * 8 + p[c])];
      }
    }
    Schema schema;
    TSquare known;
    if (!test::TwistedSchema(a, names, schema, known)) continue;
    ++built;
    ASSERT_EQ(CheckMate(schema, known), "");
    const TSquares plain = test::ReferenceSquares(schema);
    EXPECT_NE(std::find(plain.begin(), plain.end(), known), plain.end()) << "attempt " << attempt;
    ExpectSameSequence(RunFast(schema, 0), plain,
                       "attempt " + std::to_string(attempt) + " one thread");
    ExpectSameSequence(RunFast(schema, 4), plain, "attempt " + std::to_string(attempt) + " pool");
  }
  EXPECT_EQ(built, 60);
}

// The transpose tree split into roots as the engine splits it, and the
// squares of each root solved on its own (by four threads), for the roots
// that `solve` admits; the others are left empty.
struct TTransposeRoots {
  engine::TSearch Search;  // its sink collects into Got
  TSquares Got;
  std::vector<engine::TRootNode> Roots;
  std::vector<std::vector<engine::TSquare>> Squares;  // by root
};

template <typename Admit>
void SolveTransposeRoots(TTransposeRoots& tree, Admit solve) {
  test::StartCollecting(test::Transpose(), 0, tree.Got, tree.Search);
  ASSERT_TRUE(tree.Search.Tables.Transpose);
  engine::SplitTree(tree.Search.Tables, tree.Search.Seeded, 1024, tree.Roots);
  ASSERT_GT(tree.Roots.size(), 100u);
  tree.Squares.assign(tree.Roots.size(), {});
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([&] {
      engine::TRootScratch scratch;
      for (std::size_t k; (k = next.fetch_add(1)) < tree.Roots.size();) {
        if (solve(tree.Roots[k].State))
          engine::RunRoot(tree.Search.Tables, tree.Roots[k], scratch, tree.Squares[k]);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
}

// The transpose's schema and the squares of its whole tree on one thread,
// their count and first square checked.
void RunTransposeOnOneThread(Schema& schema, TSquares& squares) {
  BuildTransposeSchema(schema);
  squares = RunFast(schema, 0);
  ASSERT_EQ(squares.size(), 1152u);
  ASSERT_EQ(squares[0], kFirstTransposeSquare);
}

TEST(FastEngine, WholeTransposeTreeGivesTheKnownSquares) {
  Schema schema;
  TSquares one;
  ASSERT_NO_FATAL_FAILURE(RunTransposeOnOneThread(schema, one));
  ExpectSameSequence(one, SquaresOf(test::TransposeOrder()), "the reference's committed order");
  std::set<TSquare> distinct(one.begin(), one.end());
  EXPECT_EQ(distinct.size(), one.size());
  for (const TSquare& square : one) {
    ASSERT_EQ(CheckMate(schema, square), "") << test::Show(square);
  }
  ExpectSameSequence(RunFast(schema, 7), one, "pool of 7");

  // Without the symmetry reduction (symmetric.h) the tree is split into
  // roots and every root solved: the squares come in the plain order of the
  // first-step groups (i-major, then j), and the squares of the groups with
  // A(1, 0) > A(0, 1), the transposes of earlier ones, are exactly what
  // solving their own roots gives, in the plain order.
  for (std::size_t k = 1; k < one.size(); ++k) {
    ASSERT_LE(one[k - 1][8] * 8 + one[k - 1][1], one[k][8] * 8 + one[k][1]) << "square " << k;
  }
  TTransposeRoots tree;
  SolveTransposeRoots(tree, [](const engine::TEngineState& s) {
    EXPECT_EQ(s.Empty & (CellBit(8) | CellBit(1)), 0u) << "a root above the first step";
    return test::ValueAt(s, 8) >= test::ValueAt(s, 1);
  });
  ASSERT_FALSE(HasFatalFailure());
  TSquares direct;
  for (const auto& squares : tree.Squares)
    direct.insert(direct.end(), squares.begin(), squares.end());
  TSquares unreduced;
  engine::TSearchReport path;
  EXPECT_EQ(engine::EnumerateMatesWith(schema, 7, Collect, &unreduced, false, &path),
            TFastOutcome::Exhausted);
  EXPECT_FALSE(path.Reduced);
  ExpectSameSequence(unreduced, one, "unreduced, pool of 7");
  TSquares transposed;
  for (const TSquare& square : unreduced) {
    if (square[8] > square[1]) transposed.push_back(square);
  }
  EXPECT_EQ(transposed.size(), 576u);
  ExpectSameSequence(transposed, direct, "groups with A(1, 0) > A(0, 1)");
}

TEST(FastEngine, RejectsSchemasTheSearchCannotRun) {
  for (const test::TBadSchema& bad : test::BadSchemas()) {
    const TFastOutcome want =
        bad.WrongFixedCount ? TFastOutcome::WrongFixedCount : TFastOutcome::Unsuitable;
    EXPECT_FALSE(SchemaSuitsFastSearch(bad.Table)) << bad.Name;
    for (int workers : {0, 2}) {
      TFastOutcome outcome;
      EXPECT_TRUE(RunFast(bad.Table, workers, outcome).empty()) << bad.Name;
      EXPECT_EQ(outcome, want) << bad.Name << " workers " << workers;
    }
  }
}

// A stop inside the tree (the plain search's invariant failure) hands on
// exactly the squares before it, in order, however many workers run ahead.
TEST(FastEngine, StopAtARootHandsOnExactlyTheSquaresBeforeIt) {
  const Schema& schema = FixedOdlsSchema;
  TSquares got;
  engine::TSearch search;
  test::StartCollecting(schema, 0, got, search);
  const engine::TEngineTables& tables = search.Tables;
  std::vector<engine::TRootNode> roots;
  engine::SplitTree(tables, search.Seeded, 256, roots);
  ASSERT_GT(roots.size(), 100u);
  const TSquares all = RunFast(schema, 0);
  ASSERT_EQ(all.size(), 2u);
  // Squares before each root, and the cuts around the roots holding squares.
  std::vector<std::size_t> before(roots.size() + 1, 0);
  std::vector<std::size_t> cuts = {0, roots.size() - 1};
  engine::TRootScratch scratch;
  std::vector<engine::TSquare> squares;
  for (std::size_t k = 0; k < roots.size(); ++k) {
    squares.clear();
    engine::RunRoot(tables, roots[k], scratch, squares);
    before[k + 1] = before[k] + squares.size();
    if (!squares.empty()) {
      cuts.push_back(k);
      cuts.push_back(k + 1);
    }
  }
  ASSERT_EQ(before.back(), all.size());
  for (std::size_t cut : cuts) {
    if (cut >= roots.size()) continue;
    std::vector<engine::TRootNode> stopped(roots.begin(),
                                           roots.begin() + static_cast<std::ptrdiff_t>(cut) + 1);
    stopped.back().Fails = true;
    for (int workers : {0, 5}) {
      got.clear();
      search.Workers = workers;
      EXPECT_EQ(engine::RunRoots(search, stopped), TFastOutcome::InvariantFailed);
      const TSquares want(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(before[cut]));
      ExpectSameSequence(got, want,
                         "cut " + std::to_string(cut) + " workers " + std::to_string(workers));
    }
  }
}

// The same on the transpose schema: a stop hands on the squares of the roots
// before it, every root solved, and nothing of the groups beyond it, also
// where the stop falls in a first-step group (i, j) with i > j, whose
// squares are the transposes of those of (j, i) handed on before.
TEST(FastEngine, StopAtARootOfTheTransposeTreeHandsOnExactlyTheSquaresBeforeIt) {
  TTransposeRoots tree;
  SolveTransposeRoots(tree, [](const engine::TEngineState&) { return true; });
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<engine::TRootNode>& roots = tree.Roots;
  const std::vector<std::vector<engine::TSquare>>& perRoot = tree.Squares;

  // Every root solved on its own: together the committed order.
  const TSquares order = SquaresOf(test::TransposeOrder());
  TSquares solved;
  std::vector<std::size_t> before(roots.size() + 1, 0);
  for (std::size_t k = 0; k < roots.size(); ++k) {
    solved.insert(solved.end(), perRoot[k].begin(), perRoot[k].end());
    before[k + 1] = solved.size();
  }
  ExpectSameSequence(solved, order, "every root solved");

  // The cuts: the first root holding squares, the first root of a group
  // (i, j) with i > j holding squares and the root after it, each on the
  // caller and on a pool; the last root on a pool alone.
  const auto isTransposedGroup = [&](std::size_t k) {
    return test::ValueAt(roots[k].State, 8) > test::ValueAt(roots[k].State, 1);
  };
  std::size_t firstHolding = roots.size(), firstTransposed = roots.size();
  for (std::size_t k = 0; k < roots.size(); ++k) {
    if (perRoot[k].empty()) continue;
    if (firstHolding == roots.size()) firstHolding = k;
    if (firstTransposed == roots.size() && isTransposedGroup(k)) firstTransposed = k;
  }
  ASSERT_LT(firstTransposed, roots.size() - 1);
  struct {
    std::size_t Cut;
    std::vector<int> Workers;
  } cuts[] = {
      {firstHolding, {0, 5}},
      {firstTransposed, {0, 5}},
      {firstTransposed + 1, {0, 5}},
      {roots.size() - 1, {7}},
  };
  for (const auto& [cut, workerCounts] : cuts) {
    std::vector<engine::TRootNode> stopped(roots.begin(),
                                           roots.begin() + static_cast<std::ptrdiff_t>(cut) + 1);
    stopped.back().Fails = true;
    const TSquares want(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(before[cut]));
    for (int workers : workerCounts) {
      tree.Got.clear();
      tree.Search.Workers = workers;
      EXPECT_EQ(engine::RunRoots(tree.Search, stopped), TFastOutcome::InvariantFailed);
      ExpectSameSequence(tree.Got, want,
                         "cut " + std::to_string(cut) + " workers " + std::to_string(workers));
    }
  }
}

// The pool runs on as many workers as it was asked for (or as could
// start): each task holds its worker until that many tasks run at once,
// and a task that waits 30 s in vain (a pool that starts too few threads)
// fails the case, once.  The tasks are delivered in order all the same.
TEST(FastEngine, PoolRunsOnEveryWorkerThatStarts) {
  struct {
    int Workers;
    int FailingStart;
    int Expected;  // tasks that must run at once
  } const cases[] = {{1, -1, 1}, {3, -1, 3}, {8, -1, 8}, {8, 0, 1}, {8, 5, 5}};
  for (const auto& c : cases) {
    const std::string what =
        std::to_string(c.Workers) + " workers, start " + std::to_string(c.FailingStart) + " fails";
    std::mutex lock;
    std::condition_variable changed;
    std::set<int> workers;
    int running = 0;
    bool gaveUp = false;
    std::vector<std::size_t> delivered;
    const engine::TPoolTask task = [&](std::size_t, int worker) {
      std::unique_lock<std::mutex> hold(lock);
      workers.insert(worker);
      ++running;
      changed.notify_all();
      if (!changed.wait_for(hold, std::chrono::seconds(30),
                            [&] { return running >= c.Expected || gaveUp; })) {
        gaveUp = true;
        changed.notify_all();
      }
      return true;
    };
    const engine::TPoolDelivery deliver = [&](std::size_t k) { delivered.push_back(k); };
    FailThreadStartAt(c.FailingStart);
    engine::RunPool(c.Workers, static_cast<std::size_t>(c.Expected), task, &deliver);
    FailThreadStartAt(-1);
    EXPECT_FALSE(gaveUp) << what << ": fewer than " << c.Expected << " workers ran";
    EXPECT_EQ(workers.size(), static_cast<std::size_t>(c.Expected)) << what;
    std::vector<std::size_t> inOrder(static_cast<std::size_t>(c.Expected));
    for (std::size_t k = 0; k < inOrder.size(); ++k) inOrder[k] = k;
    EXPECT_EQ(delivered, inOrder) << what;
  }
}

// Worker threads that cannot be started (no memory for a stack, a process
// limit) cost nothing but speed: the pool runs on the threads it has, down to
// the caller alone, and hands on the one-thread search's squares, in order.
TEST(FastEngine, PoolRunsOnTheThreadsThatStart) {
  Schema transpose;
  TSquares one;
  ASSERT_NO_FATAL_FAILURE(RunTransposeOnOneThread(transpose, one));
  const TSquares fixed = RunFast(FixedOdlsSchema, 0);
  ASSERT_EQ(fixed.size(), 2u);
  // The whole tree's pool runs on the fixed table in every case, and on the
  // transpose's whole tree (seconds of one thread, minutes in the sanitizer
  // build) where three threads start.
  struct {
    int workers;
    int failingStart;  // the first thread start that fails
    bool wholeTranspose;
  } const cases[] = {{4, 0, false}, {4, 1, false}, {8, 3, true}, {3, 2, false}};
  for (const auto& c : cases) {
    const std::string what =
        std::to_string(c.workers) + " workers, start " + std::to_string(c.failingStart) + " fails";
    const struct {
      const Schema* Table;
      bool Reduce;
      const TSquares* Want;
    } runs[] = {
        {&transpose, true, &one},  // the reduced search's pools
        {&FixedOdlsSchema, false, &fixed},
        {&transpose, false, &one},
    };
    for (const auto& run : runs) {
      if (run.Table == &transpose && !run.Reduce && !c.wholeTranspose) continue;
      TSquares got;
      engine::TSearchReport path;
      FailThreadStartAt(c.failingStart);
      EXPECT_EQ(engine::EnumerateMatesWith(*run.Table, c.workers, Collect, &got, run.Reduce, &path),
                TFastOutcome::Exhausted);
      FailThreadStartAt(-1);
      EXPECT_EQ(path.Reduced, run.Reduce);
      ExpectSameSequence(got, *run.Want, what + ", reduce " + std::to_string(run.Reduce));
    }
  }
  // The seam is off again: every start proceeds.
  ExpectSameSequence(RunFast(FixedOdlsSchema, 3), fixed, "no failure");
}

// The printing entry writes what the reference writes, report by report;
// only the paces, taken at the moment of printing, may differ.
TEST(FastEngine, PrintsTheReportsOfTheReferenceSearch) {
  CpuFrequency = 1000000000;
  test::StartCapture();
  SearchMates(FixedOdlsSchema);
  const std::string reference = MaskPaces(test::StopCapture());
  ASSERT_EQ(reference,
            test::RowsText(test::kFixedSquares[0]) + "ODLS found: 1, pace: * ODLS/s\r\n\r\n" +
                test::RowsText(test::kFixedSquares[1]) + "ODLS found: 2, pace: * ODLS/s\r\n\r\n");
  for (int workers : {0, 3}) {
    test::StartCapture();
    SearchMatesFastOn(FixedOdlsSchema, workers);
    EXPECT_EQ(MaskPaces(test::StopCapture()), reference) << "workers " << workers;
  }
}

// Ends the calling process with a signal in 30 seconds (POSIX only).
void BoundTheChild() {
#ifndef _WIN32
  alarm(30);
#endif
}

// A run-time error raised on a worker of the pool (an allocation that
// fails there) ends the program with 203 after the output written before
// it, on the caller, and never leaves the caller waiting: the child runs
// under an alarm (on POSIX), so that a hang ends in a signal, not in 203.
TEST(FastEngineDeathTest, ErrorOnAWorkerStopsWith203AfterTheOutput) {
  CpuFrequency = 1000000000;
  std::vector<engine::TRootNode> roots;
  {
    TSquares unused;
    engine::TSearch search;
    test::StartCollecting(FixedOdlsSchema, 1, unused, search);
    engine::SplitTree(search.Tables, search.Seeded, engine::RootTarget(1), roots);
  }
  test::StartCapture();
  SearchMatesFastOn(FixedOdlsSchema, 0);
  const std::string reports = test::StopCapture();
  ASSERT_EQ(MaskPaces(reports),
            test::RowsText(test::kFixedSquares[0]) + "ODLS found: 1, pace: * ODLS/s\r\n\r\n" +
                test::RowsText(test::kFixedSquares[1]) + "ODLS found: 2, pace: * ODLS/s\r\n\r\n");
  const struct {
    const char* Name;
    const Schema* Table;
    std::ptrdiff_t FailingTask;
    int Workers;
  } cases[] = {
      // The reduced search's first pool: the 20 roots split for the workers.
      {"transpose, reduced", nullptr, 2, 4},
      // The whole tree's pool, on its last root, the squares before it: with
      // one worker only the error's own wake-up can end the caller's wait.
      {"fixed table", &FixedOdlsSchema, static_cast<std::ptrdiff_t>(roots.size()) - 1, 1},
  };
  const Schema transpose = test::Transpose();
  for (const auto& c : cases) {
    const std::string file =
        std::string("fast_engine_worker_error_") + (c.Table ? "2" : "3") + ".out";
    EXPECT_EXIT(
        {
          BoundTheChild();
          test::RedirectStdoutTo(file);
          engine::FailTaskAt(c.FailingTask);
          SearchMatesFastOn(c.Table != nullptr ? *c.Table : transpose, c.Workers);
        },
        testing::ExitedWithCode(203), "")
        << c.Name;
    const std::string out = test::ReadFile(file);
    const std::size_t report = out.rfind("Runtime error 203 at ");
    ASSERT_NE(report, std::string::npos) << c.Name << ": " << out;
    EXPECT_EQ(out.size(), report + 31) << c.Name << ": " << out;
    const std::string before = MaskPaces(out.substr(0, report));
    if (c.Table == nullptr) {
      EXPECT_EQ(before, "") << c.Name;  // the reduced search prints nothing before its end
    } else {
      // Whole reports, in order, as many as were handed on before the stop.
      const std::string all = MaskPaces(reports);
      EXPECT_EQ(all.compare(0, before.size(), before), 0) << c.Name << ": " << before;
      EXPECT_TRUE(before.empty() || before.size() == all.size() ||
                  before == MaskPaces(test::RowsText(test::kFixedSquares[0]) +
                                      "ODLS found: 1, pace: 0.00 ODLS/s\r\n\r\n"))
          << c.Name << ": " << before;
    }
  }
}

TEST(FastEngineDeathTest, WrongSchemaStopsWithError227BeforePrinting) {
  Schema identity;
  for (int c = 0; c < 64; ++c) identity[static_cast<std::size_t>(c)] = c;
  EXPECT_EXIT(
      {
        test::RedirectStdoutTo("fast_engine_death.out");
        SearchMatesFast(identity);
      },
      testing::ExitedWithCode(227), "");
  const std::string out = test::ReadFile("fast_engine_death.out");
  EXPECT_EQ(out.rfind("Runtime error 227 at ", 0), 0u) << out;
  EXPECT_EQ(out.size(), 31u) << out;
}

}  // namespace
}  // namespace odls
