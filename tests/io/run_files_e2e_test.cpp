// The run files of both long-run programs end to end: the checkpoints of
// odls-census (the census's units, one scheme's pieces) and of odls-mates
// (the census of pairs), each on a file system that fills up, empty, and
// resumed on a terminal.  A full disk is a file-size limit (RLIMIT_FSIZE)
// with SIGXFSZ ignored, so that the write fails with EFBIG as on a full
// file system; the limit is set around the spawn, and the ignored signal
// survives the exec.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/temp_folder.h"
#include "support/terminal_run.h"

namespace odls::io {
namespace {

using json = nlohmann::ordered_json;

struct TKind {
  const char* Name;
  const char* Program;
  const char* Tag;  // the program's name in its messages
  std::vector<std::string> Args;
  const char* Noun;  // what the progress line counts
};

// Small runs of each kind: the order-7 census (24 units), the 64 pieces of
// class 52 of order 9 (no squares, a tenth of a second), the census of
// pairs of order 7 (64 units).
const TKind kKinds[] = {
    {"census units", ODLS_CENSUS_EXE, "odls-census", {"-n", "7", "--json", "-t", "2"}, "units"},
    {"scheme pieces",
     ODLS_CENSUS_EXE,
     "odls-census",
     {"-n", "9", "--scheme", "52", "--json", "-t", "2"},
     "pieces"},
    {"pairs units", ODLS_MATES_EXE, "odls-mates", {"--census", "7", "--json", "-t", "2"}, "units"},
};

struct TRun {
  int Exit = -1;  // -1: not exited by itself
  int Signal = 0;
  std::string Out, Error;
};

TRun RunKind(const TKind& kind, std::vector<std::string> extra, rlim_t fileLimit = 0) {
  std::vector<std::string> args = kind.Args;
  args.insert(args.end(), extra.begin(), extra.end());
  test::TTerminalRun run;
  TRun got;
  if (!test::StartOnTerminal(run, kind.Program, args, fileLimit)) {
    ADD_FAILURE() << "cannot start " << kind.Program;
    return got;
  }
  test::ReadUntil(run, 600, [](const test::TTerminalRun&) { return false; });
  if (run.Exited && WIFEXITED(run.Status)) got.Exit = WEXITSTATUS(run.Status);
  if (run.Exited && WIFSIGNALED(run.Status)) got.Signal = WTERMSIG(run.Status);
  got.Out = run.Out;
  got.Error = run.Error;
  return got;
}

// The figures of a run's output, without its clocks.
json Figures(const std::string& out) {
  json figures = json::parse(out, nullptr, false);
  if (figures.is_object()) {
    figures.erase("seconds");
    if (figures.contains("classes")) {
      for (json& row : figures["classes"]) row.erase("seconds");
    }
  }
  return figures;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

class RunFiles : public test::TTempFolderTest {
 protected:
  void SetUp() override {
    test::TTempFolderTest::SetUp();
    // Inherited by the programs started: a write past the limit fails
    // with EFBIG instead of killing the program.
    signal(SIGXFSZ, SIG_IGN);
  }
  void TearDown() override {
    unsetenv("ODLS_PROGRESS_DELAY_MS");
    test::TTempFolderTest::TearDown();
  }

  // A fresh run of `kind` and its checkpoint's lines.
  void Fresh(const TKind& kind, json& figures, std::vector<std::string>& lines) {
    const std::string checkpoint = Path("fresh");
    std::remove(checkpoint.c_str());
    const TRun fresh = RunKind(kind, {"--checkpoint", checkpoint});
    ASSERT_EQ(fresh.Exit, 0) << fresh.Error;
    figures = Figures(fresh.Out);
    ASSERT_TRUE(figures.is_object()) << fresh.Out;
    lines = LinesOf(Read(checkpoint));
    ASSERT_GE(lines.size(), 3u);
  }
};

// The checkpoint's first write and a unit's write fail: exit 3 naming the
// file, never a signal; what is left on the disk (a line cut short) is
// resumed by the next run, to the figures of a run never stopped.
TEST_F(RunFiles, AFullDiskIsExit3NamingTheFileAndTheNextRunGoesOn) {
  for (const TKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    json figures;
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(Fresh(kind, figures, lines));
    const rlim_t header = lines[0].size() + 1;
    for (const rlim_t limit : {rlim_t{1}, header + 1, header + lines[1].size() + 2}) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      const std::string checkpoint = Path("ck");
      std::remove(checkpoint.c_str());
      const TRun full = RunKind(kind, {"--checkpoint", checkpoint}, limit);
      EXPECT_EQ(full.Signal, 0);
      EXPECT_EQ(full.Exit, 3) << full.Error;
      EXPECT_EQ(full.Out, "");
      const std::string named = std::string(kind.Tag) + ": " + checkpoint + ": ";
      EXPECT_NE(full.Error.find(named), std::string::npos) << full.Error;
      EXPECT_EQ(Read(checkpoint).size(), limit);
      const TRun again = RunKind(kind, {"--checkpoint", checkpoint});
      ASSERT_EQ(again.Exit, 0) << again.Error;
      EXPECT_EQ(Figures(again.Out), figures);
      EXPECT_EQ(LinesOf(Read(checkpoint)).size(), lines.size());
    }
  }
}

// An empty file given as the checkpoint (made by hand, or left by a run
// stopped as it created it) is a fresh start.
TEST_F(RunFiles, AnEmptyCheckpointIsAFreshStart) {
  for (const TKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    json figures;
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(Fresh(kind, figures, lines));
    const std::string checkpoint = Write("empty", "");
    const TRun run = RunKind(kind, {"--checkpoint", checkpoint});
    ASSERT_EQ(run.Exit, 0) << run.Error;
    EXPECT_EQ(Figures(run.Out), figures);
    const std::vector<std::string> written = LinesOf(Read(checkpoint));
    ASSERT_EQ(written.size(), lines.size());
    EXPECT_EQ(written[0], lines[0]);
  }
}

// A resumed run's progress line starts at the units it resumed: the first
// line, drawn before any unit is run (ODLS_PROGRESS_DELAY_MS=0), shows
// them done.
TEST_F(RunFiles, AResumedRunsProgressLineStartsAtTheUnitsResumed) {
  setenv("ODLS_PROGRESS_DELAY_MS", "0", 1);
  for (const TKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    json figures;
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(Fresh(kind, figures, lines));
    const std::size_t units = lines.size() - 1;
    const std::size_t kept = units / 2;
    std::string text;
    for (std::size_t k = 0; k <= kept; ++k) text += lines[k] + "\n";
    const std::string checkpoint = Write("half", text);
    const TRun resumed = RunKind(kind, {"--checkpoint", checkpoint});
    ASSERT_EQ(resumed.Exit, 0) << resumed.Error;
    EXPECT_EQ(Figures(resumed.Out), figures);
    const std::vector<std::string> shown = test::Shown(resumed.Error);
    ASSERT_FALSE(shown.empty()) << resumed.Error;
    const std::string counted =
        " " + std::to_string(kept) + "/" + std::to_string(units) + " " + kind.Noun + ",";
    EXPECT_NE(shown.front().find(counted), std::string::npos)
        << "'" << shown.front() << "', not" << counted;
  }
}

}  // namespace
}  // namespace odls::io
