// odls-mates --census in runs of some seconds, watched on a
// pseudo-terminal: the progress line on standard error, rewritten in place
// and cleared at the end, the results alone on standard output; a run
// killed mid-way resumes from its checkpoint to the figures of a run never
// stopped.  The line comes from the start and is rewritten every
// millisecond (ODLS_PROGRESS_SECONDS=0), so that the runs need not last,
// and the watch for the checkpoint's units, woken by each line, is prompt.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/terminal_run.h"

namespace odls::mates {
namespace {

using json = nlohmann::ordered_json;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The part file's figures without the clock.
json Figures(const std::string& partFile) {
  std::istringstream in(partFile);
  std::string first;
  std::getline(in, first);
  json header = json::parse(first);
  header.erase("seconds");
  return header;
}

// A quarter of the order-8 census on two threads: 16 units.
const std::vector<std::string> kQuarter = {"--census",  "8", "--part", "0/4",
                                           "--threads", "2", "--json"};

class MatesLongRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(setenv("ODLS_PROGRESS_SECONDS", "0", 1), 0); }
};

TEST_F(MatesLongRun, TheProgressLineIsRewrittenAndCleared) {
  test::TTerminalRun run;
  ASSERT_TRUE(test::StartOnTerminal(run, ODLS_MATES_EXE, kQuarter));
  test::ReadUntil(run, 600, [](const test::TTerminalRun&) { return false; });
  ASSERT_TRUE(run.Exited && WIFEXITED(run.Status)) << run.Error;
  EXPECT_EQ(WEXITSTATUS(run.Status), 0) << run.Error;
  EXPECT_EQ(run.Error.find('\n'), std::string::npos) << "only the progress line: " << run.Error;
  const std::vector<std::string> lines = test::Shown(run.Error);
  ASSERT_GE(lines.size(), 3u) << run.Error;
  // "order 8 census of pairs: D/16 units, M:SS elapsed[, about M:SS left]",
  // padded with blanks.
  const std::string what = "order 8 census of pairs: ";
  for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
    const std::string& line = lines[k];
    int done = -1, total = -1, minutes = -1, seconds = -1, used = 0;
    ASSERT_EQ(line.rfind(what, 0), 0u) << "'" << line << "'";
    ASSERT_EQ(std::sscanf(line.c_str() + what.size(), "%d/%d units, %d:%2d elapsed%n", &done,
                          &total, &minutes, &seconds, &used),
              4)
        << "'" << line << "'";
    EXPECT_EQ(total, 16);
    EXPECT_LE(done, total);
    const std::string rest = line.substr(what.size() + static_cast<std::size_t>(used));
    const std::size_t end = rest.find_last_not_of(' ');
    const std::string tail = end == std::string::npos ? "" : rest.substr(0, end + 1);
    EXPECT_TRUE(tail.empty() || (tail.rfind(", about ", 0) == 0 && tail.size() > 13 &&
                                 tail.substr(tail.size() - 5) == " left"))
        << "'" << line << "'";
  }
  EXPECT_EQ(lines[lines.size() - 2].find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(Figures(run.Out)["part"], "0/4");
}

TEST_F(MatesLongRun, AKilledRunResumesFromItsCheckpoint) {
  std::string dir = ::testing::TempDir() + "odls-mates-kill-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string checkpoint = dir + "/ck";
  std::vector<std::string> args = kQuarter;
  args.insert(args.end(), {"--checkpoint", checkpoint});
  const auto units = [&] {
    const std::string text = ReadFile(checkpoint);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) - 1;
  };
  {
    test::TTerminalRun run;
    ASSERT_TRUE(test::StartOnTerminal(run, ODLS_MATES_EXE, args));
    test::ReadUntil(run, 600, [&](const test::TTerminalRun&) { return units() >= 3; });
    ASSERT_FALSE(run.Exited) << "the run ended before it could be killed";
    kill(run.Pid, SIGKILL);
    waitpid(run.Pid, &run.Status, 0);
    run.Exited = true;
  }
  const int kept = units();
  ASSERT_GE(kept, 3);
  ASSERT_LT(kept, 16);
  test::TTerminalRun resumed;
  ASSERT_TRUE(test::StartOnTerminal(resumed, ODLS_MATES_EXE, args));
  test::ReadUntil(resumed, 600, [](const test::TTerminalRun&) { return false; });
  ASSERT_TRUE(resumed.Exited && WIFEXITED(resumed.Status)) << resumed.Error;
  EXPECT_EQ(WEXITSTATUS(resumed.Status), 0) << resumed.Error;
  EXPECT_EQ(units(), 16);
  test::TTerminalRun fresh;
  std::vector<std::string> all = kQuarter;
  all[5] = "0";  // every core
  ASSERT_TRUE(test::StartOnTerminal(fresh, ODLS_MATES_EXE, all));
  test::ReadUntil(fresh, 600, [](const test::TTerminalRun&) { return false; });
  EXPECT_EQ(Figures(resumed.Out), Figures(fresh.Out));
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
}  // namespace odls::mates
