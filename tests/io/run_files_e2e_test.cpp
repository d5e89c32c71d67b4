// The run files of both long-run programs end to end: the checkpoints of
// odls-census (the census's units, one scheme's pieces) and of odls-mates
// (the census of pairs), each on a file system that fills up, empty, and
// resumed on a terminal.  A full disk is a file-size limit (RLIMIT_FSIZE)
// with SIGXFSZ ignored, so that the write fails with EFBIG as on a full
// file system; the limit is set around the spawn, and the ignored signal
// survives the exec.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "io/run_file.h"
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
    unsetenv("ODLS_PROGRESS_SECONDS");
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

// A checkpoint reached through a symbolic link is resumed in place: the
// link stays a link, the file keeps its mode and ends with every unit once.
TEST_F(RunFiles, ACheckpointThroughALinkIsResumedInPlaceWithItsMode) {
  for (const TKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    json figures;
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(Fresh(kind, figures, lines));
    std::string text;
    for (std::size_t k = 0; k < lines.size() / 2; ++k) text += lines[k] + "\n";
    text += lines[lines.size() / 2].substr(0, 10);  // cut as by a killed run
    const std::string file = Write("real", text);
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    const std::string link = Path("link");
    std::remove(link.c_str());
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const TRun run = RunKind(kind, {"--checkpoint", link});
    ASSERT_EQ(run.Exit, 0) << run.Error;
    EXPECT_EQ(Figures(run.Out), figures);
    struct stat linkStatus {};
    ASSERT_EQ(lstat(link.c_str(), &linkStatus), 0);
    EXPECT_TRUE(S_ISLNK(linkStatus.st_mode));
    struct stat fileStatus {};
    ASSERT_EQ(stat(file.c_str(), &fileStatus), 0);
    EXPECT_EQ(fileStatus.st_mode & 07777, 0640u);
    const std::vector<std::string> after = LinesOf(Read(file));
    ASSERT_EQ(after.size(), lines.size());
    EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + lines.size() / 2),
              std::vector<std::string>(lines.begin(), lines.begin() + lines.size() / 2));
    std::remove(file.c_str());
    std::remove(link.c_str());
  }
}

// A resumed run's progress line starts at the units it resumed: the first
// line, drawn before any unit is run (ODLS_PROGRESS_SECONDS=0), shows
// them done.
TEST_F(RunFiles, AResumedRunsProgressLineStartsAtTheUnitsResumed) {
  setenv("ODLS_PROGRESS_SECONDS", "0", 1);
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

// A forged unit line and its part's header edited to match: counts that no
// line can prove, so that every check of the line and of the header passes.
struct TForgery {
  const char* Name;
  const TKind* Kind;
  const char* UnitKey;  // the key that names the unit in its line
  const char* Key;      // the first key of the line that differs from a rerun's
  std::function<void(json& unit, json& header)> Edit;
};

void AddTo(json& value, std::uint64_t more) { value = value.get<std::uint64_t>() + more; }

// The line of 0 mates of a unit's spectrum ([mates, classes, squares]) and
// of a header's ({"mates", "classes", "squares"}) raised.
void RaiseNoMates(json& unit, json& header, std::uint64_t classes, std::uint64_t squares) {
  ASSERT_EQ(unit["spectrum"][0][0], 0);
  AddTo(unit["spectrum"][0][1], classes);
  AddTo(unit["spectrum"][0][2], squares);
  AddTo(unit["dls"], squares);
  AddTo(unit["dls_classes"], classes);
  ASSERT_EQ(header["spectrum"][0]["mates"], 0);
  AddTo(header["spectrum"][0]["classes"], classes);
  AddTo(header["spectrum"][0]["squares"], squares);
  AddTo(header["dls"], squares);
  AddTo(header["dls_classes"], classes);
}

const TForgery kForgeries[] = {
    {"census units: nodes", &kKinds[0], "class", "nodes",
     [](json& unit, json& header) {
       AddTo(unit["nodes"], 1);
       AddTo(header["nodes"], 1);
       for (json& row : header["classes"]) {
         if (row["index"] == unit["class"]) AddTo(row["nodes"], 1);
       }
     }},
    {"scheme pieces: nodes", &kKinds[1], "piece", "nodes",
     [](json& unit, json& header) {
       AddTo(unit["nodes"], 1);
       AddTo(header["nodes"], 1);
     }},
    {"pairs units: 4 squares without a mate", &kKinds[2], "unit", "dls",
     [](json& unit, json& header) { RaiseNoMates(unit, header, 0, 4); }},
    {"pairs units: a class of 192 without a mate", &kKinds[2], "unit", "dls",
     [](json& unit, json& header) { RaiseNoMates(unit, header, 1, 192); }},
};

// Counts that no line can prove, forged in the unit that the merge's
// default sample reruns: accepted without the rerun (--verify 0), refused
// by the merge's default and by a resumed checkpoint's --verify, with the
// unit's line.
TEST_F(RunFiles, ForgedCountsThatNoLineProvesAreRefusedByTheRerun) {
  for (const TForgery& forgery : kForgeries) {
    SCOPED_TRACE(forgery.Name);
    const TKind& kind = *forgery.Kind;
    json figures;
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(Fresh(kind, figures, lines));
    const std::size_t units = lines.size() - 1;
    // The units sorted by position, as the merge draws them: unit i is i.
    const std::size_t drawn = DrawForVerify(units, kMergeVerifyUnits).front();
    std::vector<std::string> parts;
    std::string forgedFile;
    std::size_t forgedLine = 0;
    for (int res = 0; res < 2; ++res) {
      const std::string part = std::to_string(res) + "/2";
      const TRun run = RunKind(kind, {"--part", part});
      ASSERT_EQ(run.Exit, 0) << run.Error;
      std::vector<std::string> partLines = LinesOf(run.Out);
      json header = json::parse(partLines[0]);
      for (std::size_t k = 1; k < partLines.size(); ++k) {
        json unit = json::parse(partLines[k]);
        if (unit[forgery.UnitKey] != drawn) continue;
        forgery.Edit(unit, header);
        partLines[k] = unit.dump();
        forgedLine = k + 1;
      }
      partLines[0] = header.dump();
      std::string text;
      for (const std::string& line : partLines) text += line + "\n";
      parts.push_back(Write("part" + std::to_string(res), text));
      if (forgedLine != 0 && forgedFile.empty()) forgedFile = parts.back();
    }
    ASSERT_FALSE(forgedFile.empty());
    const std::string at =
        forgedFile + ":" + std::to_string(forgedLine) + ": \"" + forgery.Key + "\" is ";
    const std::vector<std::string> merge{"--merge", parts[0], parts[1], "--json"};
    std::vector<std::string> unchecked = merge;
    unchecked.insert(unchecked.end(), {"--verify", "0"});
    const TKind merger{kind.Name, kind.Program, kind.Tag, {}, kind.Noun};
    const TRun accepted = RunKind(merger, unchecked);
    EXPECT_EQ(accepted.Exit, 0) << accepted.Error;
    EXPECT_NE(Figures(accepted.Out), figures);
    const TRun refused = RunKind(merger, merge);
    EXPECT_EQ(refused.Exit, 1);
    EXPECT_EQ(refused.Out, "");
    EXPECT_EQ(refused.Error.rfind(std::string(kind.Tag) + ": " + at, 0), 0u) << refused.Error;

    // The same line in a checkpoint: resumed as it is, refused with --verify.
    std::vector<std::string> checkpointLines = lines;
    for (std::size_t k = 1; k < checkpointLines.size(); ++k) {
      json unit = json::parse(checkpointLines[k]);
      if (unit[forgery.UnitKey] != drawn) continue;
      json header = json::object({{"nodes", 0}, {"dls", 0}, {"dls_classes", 0}, {"classes", {}}});
      header["spectrum"] = json::array({json{{"mates", 0}, {"classes", 0}, {"squares", 0}}});
      forgery.Edit(unit, header);
      checkpointLines[k] = unit.dump();
      forgedLine = k + 1;
    }
    std::string text;
    for (const std::string& line : checkpointLines) text += line + "\n";
    const std::string checkpoint = Write("forged", text);
    const TRun verified =
        RunKind(kind, {"--checkpoint", checkpoint, "--verify", std::to_string(units)});
    EXPECT_EQ(verified.Exit, 1);
    EXPECT_EQ(verified.Out, "");
    const std::string line = checkpoint + ":" + std::to_string(forgedLine) + ": \"" + forgery.Key;
    EXPECT_EQ(verified.Error.rfind(std::string(kind.Tag) + ": " + line, 0), 0u) << verified.Error;
    EXPECT_EQ(Read(checkpoint), text);
  }
}

// --verify goes with what it verifies, and takes a count.
TEST_F(RunFiles, VerifyNeedsAMergeOrACheckpoint) {
  const TKind census{"census", ODLS_CENSUS_EXE, "odls-census", {}, ""};
  const TKind mates{"mates", ODLS_MATES_EXE, "odls-mates", {}, ""};
  const struct {
    const TKind* Kind;
    std::vector<std::string> Args;
    const char* Why;
  } cases[] = {
      {&census, {"-n", "5", "--verify", "1"}, "--verify needs --merge or --checkpoint"},
      {&census, {"-n", "5", "--checkpoint", "ck", "--verify", "x"}, "--verify"},
      {&census, {"-n", "5", "--checkpoint", "ck", "--verify", "-1"}, "--verify"},
      {&mates, {"--census", "5", "--verify", "1"}, "--verify: only with --merge or --checkpoint"},
      {&mates, {"--census", "5", "--checkpoint", "ck", "--verify", "x"}, "--verify"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args.back());
    const TRun run = RunKind(*c.Kind, c.Args);
    EXPECT_EQ(run.Exit, 2) << run.Error;
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Error.rfind(std::string(c.Kind->Tag) + ": ", 0), 0u) << run.Error;
    EXPECT_NE(run.Error.find(c.Why), std::string::npos) << run.Error;
  }
}

}  // namespace
}  // namespace odls::io
