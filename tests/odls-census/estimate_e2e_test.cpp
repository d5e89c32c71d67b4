// odls-census --estimate end to end: the built program through pipes, its
// projections against the runs they project, its draws repeated by the
// seed, its usage errors.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "odls-census/census_runner.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

json JsonRun(const std::vector<std::string>& args) {
  const test::TRunResult result = test_runner::RunCensus(args, 240);
  EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
  EXPECT_EQ(result.errorOutput, "");
  json value = json::parse(result.output, nullptr, false);
  EXPECT_FALSE(value.is_discarded()) << result.output;
  return value;
}

// The figures that the draws fix: everything but the times.
json Drawn(json estimate) {
  json kept = json::object();
  for (const char* key : {"order", "seed", "pieces", "sampled", "exact", "nodes", "nodes_interval",
                          "squares", "squares_interval", "walked_nodes"}) {
    kept[key] = estimate[key];
  }
  for (json& sample : estimate["samples"]) {
    kept["samples"].push_back(json{
        {"piece", sample["piece"]}, {"nodes", sample["nodes"]}, {"squares", sample["squares"]}});
  }
  return kept;
}

bool Holds(const json& interval, const json& value) {
  return interval[0].get<double>() <= value.get<double>() &&
         value.get<double>() <= interval[1].get<double>();
}

// Class 58 of order 9: 64 pieces, a second on 15 threads, 3,568 squares.
const std::vector<std::string> kScheme58 = {"-n", "9", "--scheme", "58", "--json"};

// The whole run of class 58, once for the tests of this file.
const json& Scheme58Run() {
  static const json run = JsonRun(kScheme58);
  return run;
}

std::vector<std::string> With(std::vector<std::string> args, std::vector<std::string> more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

TEST(CensusEstimate, EveryPieceDrawnHoldsTheRunAndOrderEightIsTheRunItself) {
  // Class 52 of order 9: 64 pieces, 64 million nodes (a tenth of class 58).
  const std::vector<std::string> scheme52 = {"-n", "9", "--scheme", "52", "--json"};
  const json run = JsonRun(scheme52);
  const json all = JsonRun(With(scheme52, {"--estimate", "1000"}));
  EXPECT_EQ(all["pieces"], 64);
  EXPECT_EQ(all["sampled"], 64);
  EXPECT_EQ(all["samples"].size(), 64u);
  EXPECT_TRUE(Holds(all["nodes_interval"], run["nodes"])) << all["nodes_interval"];
  EXPECT_TRUE(Holds(all["squares_interval"], run["squares"])) << all["squares_interval"];
  // The census of order 8: a piece a class, every one walked whole.
  const json census = JsonRun({"-n", "8", "--json"});
  const json whole = JsonRun({"-n", "8", "--json", "--estimate", "62"});
  EXPECT_EQ(whole["exact"], true);
  EXPECT_EQ(whole["nodes"], census["nodes"]);
  ASSERT_EQ(whole["classes"].size(), census["classes"].size());
  for (std::size_t k = 0; k < census["classes"].size(); ++k) {
    EXPECT_EQ(whole["classes"][k]["index"], census["classes"][k]["index"]);
    EXPECT_EQ(whole["classes"][k]["nodes"], census["classes"][k]["nodes"]);
    EXPECT_EQ(whole["classes"][k]["squares"], census["classes"][k]["squares"]);
  }
}

TEST(CensusEstimate, ASampleHoldsTheRunInItsIntervalsAndTheSeedRepeatsIt) {
  const json& run = Scheme58Run();
  const json first = JsonRun(With(kScheme58, {"--estimate", "8", "--seed", "5"}));
  for (const char* key : {"pieces", "sampled", "exact", "nodes", "nodes_interval", "cpu_seconds",
                          "cpu_seconds_interval", "squares", "squares_interval"}) {
    EXPECT_TRUE(first.contains(key)) << key;
  }
  EXPECT_EQ(first["sampled"], 8);
  EXPECT_EQ(first["scheme"], 58);
  EXPECT_TRUE(Holds(first["nodes_interval"], run["nodes"])) << first.dump();
  EXPECT_TRUE(Holds(first["squares_interval"], run["squares"])) << first.dump();
  EXPECT_LT(first["nodes_interval"][0], first["nodes_interval"][1]);
  // The same seed on other threads: the same draws and figures.
  const json again = JsonRun(With(kScheme58, {"--estimate", "8", "--seed", "5", "-t", "3"}));
  EXPECT_EQ(Drawn(again), Drawn(first));
  const json other = JsonRun(With(kScheme58, {"--estimate", "8", "--seed", "6"}));
  EXPECT_NE(Drawn(other)["samples"], Drawn(first)["samples"]);
}

// The most threads the process had at once, read from /proc/<pid>/status
// until it ended (-1 where /proc cannot be read), and how it ended.
struct TThreadWatch {
  int Most = -1;
  int Status = -1;
};
TThreadWatch WatchThreads(const std::vector<std::string>& args) {
  TThreadWatch watch;
  test::TChildPlan plan;
  plan.program = test_runner::CensusProgram();
  plan.args = args;
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  plan.out = plan.err = null;
  std::string error;
  const pid_t pid = test::Spawn(plan, error);
  close(null);
  EXPECT_GE(pid, 0) << error;
  if (pid < 0) return watch;
  const std::string status = "/proc/" + std::to_string(pid) + "/status";
  // A guard against a hang, not a measure of speed.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(test::HangGuard(240));
  for (;;) {
    // Read before the wait: once reaped, the pid is gone.
    if (FILE* file = std::fopen(status.c_str(), "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, file) != nullptr) {
        int threads = 0;
        if (std::sscanf(line, "Threads: %d", &threads) == 1) {
          watch.Most = std::max(watch.Most, threads);
        }
      }
      std::fclose(file);
    }
    if (waitpid(pid, &watch.Status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &watch.Status, 0);
      ADD_FAILURE() << "the estimate did not end";
      break;
    }
    usleep(2000);
  }
  return watch;
}

// -t T: T threads in all, the main one among them.  With standard error
// not a terminal the progress line has no thread, and the program starts
// no other: so at most T, whatever the pieces.  Under ThreadSanitizer its
// runtime adds a background thread of its own once the program has a
// second one (T^2 = 9 at T = 3 still fails).
TEST(CensusEstimate, RunsOnTheThreadsItIsGiven) {
  if (access("/proc/self/status", R_OK) != 0) GTEST_SKIP() << "no /proc";
  for (const char* threads : {"1", "3"}) {
    const int t = std::stoi(threads);
    const int runtime = ODLS_TEST_TSAN && t > 1 ? 1 : 0;
    const TThreadWatch watch =
        WatchThreads(With(kScheme58, {"--estimate", "8", "--seed", "2", "-t", threads}));
    ASSERT_TRUE(WIFEXITED(watch.Status) && WEXITSTATUS(watch.Status) == 0) << watch.Status;
    EXPECT_GE(watch.Most, 1) << threads;
    EXPECT_LE(watch.Most, t + runtime) << threads;
  }
}

TEST(CensusEstimate, TheTableNamesTheSampleAndTheFigures) {
  const test::TRunResult result =
      test_runner::RunCensus({"-n", "9", "--scheme", "58", "--estimate", "4", "-t", "4"}, 240);
  ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
  EXPECT_EQ(result.output.rfind(
                "order 9 scheme 58: an estimate from 4 of 64 pieces (seed 1), 95% intervals\n", 0),
            0u)
      << result.output;
  for (const char* line :
       {"\nnodes           ", "\ncpu seconds     ", "core-hours; on 4 threads about",
        "\nsquares         ", "\nsample          "}) {
    EXPECT_NE(result.output.find(line), std::string::npos) << line << "\n" << result.output;
  }
}

// Class 1 of order 9 has no square: three pieces drawn find none, and the
// estimate says so and bounds what the 61 others can hold, rather than an
// interval of [0, 0].  A run that finds squares carries none of it.
TEST(CensusEstimate, NoSquareDrawnIsSaidAndBounded) {
  const std::vector<std::string> scheme1 = {"-n", "9", "--scheme", "1", "--estimate", "3"};
  const json none = JsonRun(With(scheme1, {"--json"}));
  EXPECT_EQ(none["squares"], 0);
  EXPECT_EQ(none["squares_none_drawn"], true);
  EXPECT_EQ(none["squares_pieces_upper"], 48);  // of 63 pieces, 2 drawn; piece 0 drawn
  EXPECT_GT(none["squares_per_piece_bound"], 0);
  EXPECT_EQ(none["squares_interval"][1], 48 * none["squares_per_piece_bound"].get<int>());
  const test::TRunResult table = test_runner::RunCensus(scheme1, 60);
  ASSERT_EQ(table.exitCode, 0) << table.errorOutput;
  EXPECT_NE(table.output.find("\n                no piece drawn held a square: at most 48 of 64 "
                              "pieces hold any (95%), each at most "),
            std::string::npos)
      << table.output;
  const json found = JsonRun(With(kScheme58, {"--estimate", "4"}));
  EXPECT_GT(found["squares"], 0);
  EXPECT_FALSE(found.contains("squares_none_drawn"));
  EXPECT_FALSE(found.contains("squares_pieces_upper"));
}

TEST(CensusEstimate, UsageErrorsExitTwo) {
  const struct {
    std::vector<std::string> args;
    const char* message;  // the line after "odls-census: ", or nullptr for any one line
  } cases[] = {
      {{"--estimate", "0"}, nullptr},
      {{"--estimate", "+4"}, "--estimate: '+4' is not a number of decimal digits"},
      {{"-n", "8", "--estimate", "61"},
       "--estimate 61: this run needs at least 62 pieces, its piece of each class"},
      {{"-n", "9", "--scheme", "58", "--estimate", "2"},
       "--estimate 2: this run needs at least 3 pieces, piece 0 and two more"},
      {{"--seed", "3"}, "--seed needs --estimate"},
      {{"--estimate", "100", "--part", "0/2"}, "--part excludes --estimate"},
      {{"--estimate", "100", "--checkpoint", "c"}, "--checkpoint excludes --estimate"},
      {{"--estimate", "100", "--list", "classes", "f"}, nullptr},
      {{"--estimate", "100", "--check", "f"}, nullptr},
      {{"--estimate", "100", "--merge", "f"}, nullptr},
  };
  for (const auto& c : cases) {
    const test::TRunResult result = test_runner::RunCensus(c.args, 60);
    EXPECT_EQ(result.exitCode, 2) << c.args.back();
    EXPECT_EQ(result.output, "");
    if (c.message != nullptr) {
      EXPECT_EQ(result.errorOutput, std::string("odls-census: ") + c.message + "\n");
    } else {
      EXPECT_EQ(result.errorOutput.rfind("odls-census: ", 0), 0u) << result.errorOutput;
      EXPECT_EQ(result.errorOutput.find('\n'), result.errorOutput.size() - 1) << result.errorOutput;
    }
  }
}

}  // namespace
}  // namespace odls::census::app
