// odls-census end to end with its own files: checkpoints that are resumed
// but never replaced, part files that merge, and the counts in both checked
// by one reader, so that a file edited by hand, a folder, a device, a pipe
// or a link given for one is refused and left as it was.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "census/census.h"
#include "odls-census/census_runner.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

// The tests drive the census program from outside and judge it by exit code, both output streams
// and the state of the files it was given. Most of them first let a good run write a checkpoint or
// part file, alter a line of it or cut it short, and hand it back with --checkpoint or --merge. A
// refusal must give exit code 1 and a message that starts with the path, often with a line number.
// StateOf takes snapshots before and after a run to show that a refused path was left alone, while
// LineOfClass and Edited find and change one unit line.
test::TRunResult RunCensus(std::vector<std::string> args) {
  // A program that opened a pipe to read would wait for ever.
  return test_runner::RunCensus(std::move(args), 60);
}

// For runs that must succeed: standard output is returned, and a failing exit code is reported
// with the program's own error text. The check is an EXPECT, so the test goes on with whatever
// output there was.
std::string Output(const std::vector<std::string>& args) {
  const test::TRunResult result = RunCensus(args);
  EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
  return result.output;
}

using test_runner::Joined;
using test_runner::Lines;

// The line (from 1) of the unit of class `cls` among `lines`.
int LineOfClass(const std::vector<std::string>& lines, int cls) {
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].rfind("{\"class\":" + std::to_string(cls) + ",", 0) == 0) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

class CensusFiles : public test::TTempFolderTest {};

// What a path holds, as lstat and the bytes show it.
struct TPathState {
  // An absent path leaves all fields at their defaults, so two snapshots of a path that is absent
  // both times compare equal.
  bool exists = false;
  mode_t mode = 0;  // type and permissions
  // Tells a file written in place from one replaced by a new file under the same name, even if the
  // bytes are the same.
  ino_t inode = 0;
  std::string bytes;  // a regular file's
  friend bool operator==(const TPathState&, const TPathState&) = default;
};

TPathState StateOf(const std::string& path) {
  TPathState state;
  struct stat info;
  // lstat does not follow a link, so a link is described by its own mode and inode. To watch what
  // it points to, take a second snapshot of the target.
  if (::lstat(path.c_str(), &info) != 0) return state;
  state.exists = true;
  state.mode = info.st_mode;
  state.inode = info.st_ino;
  // Only a regular file is opened: opening a pipe that has no writer would block the test itself.
  // If the open fails, as for mode 000 without root, bytes stays empty and the comparison rests on
  // mode and inode.
  if (S_ISREG(info.st_mode)) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0) {
      char chunk[4096];
      // Ends at the end of the file (0) and on a read error (-1) alike.
      for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;)
        state.bytes.append(chunk, got);
      ::close(fd);
    }
  }
  return state;
}

// ---- Folders ----------------------------------------------------------------

TEST_F(CensusFiles, AFolderOrAnEndlessInputIsRefused) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--merge", Dir_}, Dir_ + ": cannot be read"},
      {{"--order", "5", "--checkpoint", Dir_}, Dir_ + ": cannot be read"},
      // Read up to the bound (256 MiB), not until memory runs out.
      {{"--merge", "/dev/zero"}, "/dev/zero: larger than 256 MiB"},
  };
  for (const auto& c : cases) {
    const test::TRunResult result = RunCensus(c.args);
    // One contract for all refusals here: exit code 1, nothing on standard output, and exactly one
    // line on standard error.
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errorOutput, "odls-census: " + c.message + "\n");
  }
}

// ---- Checkpoints ------------------------------------------------------------

TEST_F(CensusFiles, APathThatHoldsNoCheckpointIsRefusedAndLeftAsItWas) {
  // The first line of a real part file is well-formed output of the same program, so refusing it
  // takes more than a check that the line is JSON.
  const std::string header =
      Lines(Output({"--order", "5", "--part", "0/1", "--json"}))[0];  // a part, not a checkpoint
  Output({"--order", "5", "--checkpoint", Path("real.checkpoint")});
  const std::string runLine = Lines(Read(Path("real.checkpoint")))[0];
  // Root may read a file of mode 000, so for root that case fails on its contents and for others
  // on the opening. The expected message is chosen by this.
  const bool root = ::geteuid() == 0;
  const struct {
    const char* name;
    // Creates the case at the path it is given. An ASSERT that fails inside leaves only this
    // function, not the test around it.
    std::function<void(const std::string&)> make;
    std::string message;  // after "odls-census: PATH"
  } cases[] = {
      {"a notes file", [](const std::string& p) { std::ofstream(p) << "to do: the census\n"; },
       ":1: not a checkpoint file of odls-census"},
      {"a notes line without newline", [](const std::string& p) { std::ofstream(p) << "to do"; },
       ":1: not a checkpoint file of odls-census"},
      {"a square", [](const std::string& p) { std::ofstream(p) << "0123423401401231234034012\n"; },
       ":1: not a checkpoint file of odls-census"},
      {"a part's results", [&](const std::string& p) { std::ofstream(p) << header << "\n"; },
       ":1: not a checkpoint file of odls-census"},
      {"a complete last line that is not JSON",
       [&](const std::string& p) { std::ofstream(p) << runLine << "\n{\"class\": 0\n"; },
       ":2: not a line of a checkpoint file (not JSON)"},
      {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       ": not a regular file, so not a checkpoint"},
      {"a link to a notes file",
       [this](const std::string& p) {
         // Only this case creates notes.txt. For the cases before it the target is absent before
         // and after the run, which also compares equal.
         std::ofstream(Path("notes.txt")) << "notes\n";
         ASSERT_EQ(::symlink(Path("notes.txt").c_str(), p.c_str()), 0);
       },
       ":1: not a checkpoint file of odls-census"},
      {"a link to nothing",
       [this](const std::string& p) {
         ASSERT_EQ(::symlink(Path("nowhere").c_str(), p.c_str()), 0);
       },
       ": a symbolic link to nothing, not a checkpoint"},
      {"a file of mode 000",
       [](const std::string& p) {
         std::ofstream(p) << "notes\n";
         ASSERT_EQ(::chmod(p.c_str(), 0), 0);
       },
       root ? ":1: not a checkpoint file of odls-census" : ": cannot be read"},
  };
  for (const auto& c : cases) {
    // The case's index in the array gives each one a path of its own (case-0, case-1 and so on).
    // With a shared path mkfifo and symlink would fail because something is already there.
    const std::string path = Path(std::string("case-") + std::to_string(&c - cases));
    c.make(path);
    // Taken after make and before the run, so that any difference found later is the run's doing.
    const TPathState before = StateOf(path);
    // The snapshot of a link says nothing of the file behind it, so the target is watched
    // separately: a run that wrote through the link would show here.
    const TPathState target = StateOf(Path("notes.txt"));
    const test::TRunResult result = RunCensus({"--order", "5", "--checkpoint", path});
    EXPECT_EQ(result.exitCode, 1) << c.name;
    EXPECT_EQ(result.output, "") << c.name;
    EXPECT_EQ(result.errorOutput, "odls-census: " + path + c.message + "\n") << c.name;
    EXPECT_TRUE(StateOf(path) == before) << c.name;
    EXPECT_TRUE(StateOf(Path("notes.txt")) == target) << c.name;
    // No temporary file may be left beside the refused path either.
    EXPECT_FALSE(StateOf(path + ".tmp").exists) << c.name;
  }
}

TEST_F(CensusFiles, ADeviceIsNoCheckpoint) {
  // Creating a device node needs privilege, so without root there is nothing to test.
  if (::geteuid() != 0) GTEST_SKIP() << "mknod needs root";
  // The device of /dev/null, made here: the run must not replace it.
  const std::string device = Path("null");
  ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  const TPathState before = StateOf(device);
  const test::TRunResult result = RunCensus({"--order", "5", "--checkpoint", device});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errorOutput,
            "odls-census: " + device + ": not a regular file, so not a checkpoint\n");
  // The inode is compared too, so a new node or file put in the device's place would show even if
  // it had the same mode.
  EXPECT_TRUE(StateOf(device) == before);
  EXPECT_TRUE(S_ISCHR(StateOf(device).mode));
}

TEST_F(CensusFiles, AResumedCheckpointKeepsItsFileItsModeAndItsLink) {
  const std::string file = Path("run.checkpoint");
  // The result of a run without a checkpoint, against which the resumed run's output is measured.
  const std::string whole = Output({"--order", "6", "--json"});
  Output({"--order", "6", "--checkpoint", file});
  const std::vector<std::string> lines = Lines(Read(file));
  // Guards the use of lines[5] and of the first five lines below. The cut file is the header, four
  // whole units and nine characters of the next unit.
  ASSERT_GT(lines.size(), 5u);
  // Killed in the middle of its fifth line, the file read and written
  // through a link.
  Write("run.checkpoint", Joined({lines.begin(), lines.begin() + 5}) + lines[5].substr(0, 9));
  // A mode other than the common 0644, so that a file created afresh instead of continued would be
  // likely to show by its mode as well as by its inode.
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  const std::string link = Path("link");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  // Taken after the cut and the chmod, as the state the resumed run starts from.
  const TPathState before = StateOf(file);
  const TPathState linkBefore = StateOf(link);
  const test::TRunResult resumed = RunCensus({"--order", "6", "--json", "--checkpoint", link});
  EXPECT_EQ(resumed.exitCode, 0) << resumed.errorOutput;
  EXPECT_EQ(Lines(resumed.output).size(), Lines(whole).size());
  const TPathState after = StateOf(file);
  // Mode and inode are compared one by one and not the whole state, because the bytes are expected
  // to grow.
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_TRUE(StateOf(link) == linkBefore);
  // As many lines as the uninterrupted checkpoint had: the half line was neither kept as a line of
  // its own nor counted as a finished unit. The next check shows that the five whole lines before
  // it kept their bytes.
  EXPECT_EQ(Lines(after.bytes).size(), lines.size());
  EXPECT_EQ(after.bytes.substr(0, Joined({lines.begin(), lines.begin() + 5}).size()),
            Joined({lines.begin(), lines.begin() + 5}));
  // A file of the run's line cut short (killed as it was created) is new.
  const std::string cut = Write("cut.checkpoint", lines[0].substr(0, 20));
  Output({"--order", "6", "--checkpoint", cut});
  // The 20 characters of the first line must be replaced and not added to, so both the number of
  // lines and the first line have to match those of a normal checkpoint.
  EXPECT_EQ(Lines(Read(cut)).size(), lines.size());
  EXPECT_EQ(Lines(Read(cut)).front(), lines.front());
  // An empty file is taken as a new checkpoint, and keeps its mode too.
  const std::string empty = Write("empty.checkpoint", "");
  ASSERT_EQ(::chmod(empty.c_str(), 0600), 0);
  Output({"--order", "6", "--checkpoint", empty});
  // st_mode also holds the file type; the mask leaves the permission bits alone.
  EXPECT_EQ(StateOf(empty).mode & 0777, 0600u);
  const std::vector<std::string> fresh = Lines(Read(empty));
  EXPECT_EQ(fresh.size(), lines.size());
  EXPECT_EQ(fresh.front(), lines.front());
}

// Root reads a file of mode 000: the run that must fail to read it is made
// by a child that gives up root for the user nobody.
TEST_F(CensusFiles, ACheckpointTheUserCannotReadIsRefusedAndKept) {
  const std::string file = Path("run.checkpoint");
  Output({"--order", "5", "--checkpoint", file});
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  const TPathState before = StateOf(file);
  // Without root the test's own user is already shut out by mode 000, so a plain run is enough and
  // the change of user below is not needed.
  if (::geteuid() != 0) {
    const test::TRunResult result = RunCensus({"--order", "5", "--checkpoint", file});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errorOutput, "odls-census: " + file + ": cannot be read\n");
    EXPECT_TRUE(StateOf(file) == before);
    return;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody to run as";
  // The user nobody must be able to pass through the folder to the file. Otherwise the folder
  // would cause the failure, and the file's own mode would not be what is tested.
  ASSERT_EQ(::chmod(Dir_.c_str(), 0755), 0);
  test::TRunSetup asNobody;
  asNobody.program = test_runner::CensusProgram();
  asNobody.args = {"--order", "5", "--checkpoint", file};
  asNobody.uid = static_cast<int>(nobody->pw_uid);
  asNobody.gid = static_cast<int>(nobody->pw_gid);
  asNobody.timeoutSeconds = 60;
  const test::TRunResult result = test::RunOdls(asNobody);
  // A build folder inside a private one (mktemp -d makes it 0700) keeps
  // nobody out.
  if (result.error == "the child's set-up failed at step u") {
    GTEST_SKIP() << "cannot become user nobody";
  }
  if (result.error == "the child's set-up failed at step x") {
    GTEST_SKIP() << "user nobody cannot run " << test_runner::CensusProgram();
  }
  ASSERT_EQ(result.error, "");
  ASSERT_FALSE(result.timedOut);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.errorOutput, "odls-census: " + file + ": cannot be read\n");
  EXPECT_TRUE(StateOf(file) == before);
}

// ---- Counts edited by hand --------------------------------------------------

// Order 7: the transpose's class 5 holds 64 squares in two main classes of
// 32 (all DSODLS); class 12 holds 32 of a main class of 64 among its 96.
struct TEdit {
  const char* name;
  // Its parity also tells which of the two part files holds the unit, as the merge test uses it.
  int cls;  // the unit edited
  // Changes the parsed unit in place; Edited writes it back as one line.
  std::function<void(json&)> edit;
  std::string why;
};

// Each edit is aimed at one check. Squares of 65 against main classes that hold 64 breaks the sum;
// -24 and 24.5 are not counts at all; 1000 DSODLS is more than the unit's 64 squares. Dropping one
// main class of 32 leaves 32 against a stated 64.
std::vector<TEdit> Edits() {
  return {
      {"squares 64 -> 65", 5, [](json& u) { u["squares"] = 65; },
       "\"squares\" is 65, its main classes hold 64"},
      {"squares -24", 5, [](json& u) { u["squares"] = -24; },
       "\"squares\" -24 is not a count (a whole number from 0 to 18446744073709551615)"},
      {"squares 24.5", 5, [](json& u) { u["squares"] = 24.5; },
       "\"squares\" 24.5 is not a count (a whole number from 0 to 18446744073709551615)"},
      {"dsodls 1000", 5, [](json& u) { u["dsodls"] = 1000; },
       "\"dsodls\" 1000 is not a count (a whole number from 0 to 64)"},
      {"a main class dropped", 5,
       [](json& u) { u["main_classes"].erase(u["main_classes"].begin()); },
       "\"squares\" is 64, its main classes hold 32"},
      {"a main class's 32 -> 33 with the sum", 12,
       [](json& u) {
         // Entry 2 of a main class is its number of squares. Raising it from 32 to 33 and the
         // unit's total from 96 to 97 keeps the sum right, so only a check of the main class
         // itself can find the edit.
         u["main_classes"][0][2] = 33;
         u["squares"] = 97;
       },
       "main class '$' holds 32 squares of scheme class 12, not 33"},
  };
}

// The edit applied to the unit on line `line` of `lines`, and the message
// with '$' for the first main class's canonical form.
std::string Edited(std::vector<std::string> lines, int line, const TEdit& edit, std::string& why) {
  // Line numbers count from 1 and the vector from 0. A line of 0, meaning not found, would index
  // far outside it, so callers assert that the line is above 1.
  json unit = json::parse(lines[static_cast<std::size_t>(line - 1)]);
  // Read before the edit is applied, since an edit may erase this very main class.
  const std::string canonical = unit["main_classes"][0][0].get<std::string>();
  edit.edit(unit);
  // The ordered JSON type keeps the keys in the order they were read, so the rewritten line still
  // begins with its class.
  lines[static_cast<std::size_t>(line - 1)] = unit.dump();
  why = edit.why;
  // Most messages have no '$' and stay as they are; only the first one found is replaced.
  if (const std::size_t at = why.find('$'); at != std::string::npos) why.replace(at, 1, canonical);
  return Joined(lines);
}

TEST_F(CensusFiles, EditedCountsInACheckpointAreRefusedWithTheirLine) {
  const std::string file = Path("run.checkpoint");
  Output({"--order", "7", "--checkpoint", file});
  const std::vector<std::string> lines = Lines(Read(file));
  for (const TEdit& edit : Edits()) {
    const int line = LineOfClass(lines, edit.cls);
    // Rules out both 0, not found, and 1, the header line, before the line is edited.
    ASSERT_GT(line, 1);
    std::string why;
    const std::string text = Edited(lines, line, edit, why);
    Write("edited.checkpoint", text);
    const test::TRunResult result =
        RunCensus({"--order", "7", "--checkpoint", Path("edited.checkpoint")});
    EXPECT_EQ(result.exitCode, 1) << edit.name;
    EXPECT_EQ(result.output, "") << edit.name;
    EXPECT_EQ(result.errorOutput, "odls-census: " + Path("edited.checkpoint") + ":" +
                                      std::to_string(line) + ": " + why + "\n")
        << edit.name;
    // The run was free to append to its checkpoint, so a refusal must also leave the text exactly
    // as it was edited.
    EXPECT_EQ(Read(Path("edited.checkpoint")), text) << edit.name;
  }
}

TEST_F(CensusFiles, EditedCountsInAPartAreRefusedByTheMergeWithTheirLine) {
  const std::vector<std::string> parts[] = {
      Lines(Output({"--order", "7", "--part", "0/2", "--json"})),
      Lines(Output({"--order", "7", "--part", "1/2", "--json"}))};
  // The untouched odd part, used beside an edited even one.
  const std::string other = Write("other.json", Joined(parts[1]));
  for (const TEdit& edit : Edits()) {
    // With order 7 in two parts a class lies in the part of its remainder. Class 5 is edited in
    // parts[1] and merged with the whole parts[0]; class 12 is edited in parts[0] and merged with
    // the whole parts[1].
    const std::vector<std::string>& part = parts[edit.cls % 2];
    const int line = LineOfClass(part, edit.cls);
    ASSERT_GT(line, 1);
    std::string why;
    const std::string file = Write("edited.json", Edited(part, line, edit, why));
    const test::TRunResult result = RunCensus(
        {"--merge", file, edit.cls % 2 == 0 ? other : Write("even.json", Joined(parts[0]))});
    EXPECT_EQ(result.exitCode, 1) << edit.name;
    EXPECT_EQ(result.output, "") << edit.name;
    EXPECT_EQ(result.errorOutput,
              "odls-census: " + file + ":" + std::to_string(line) + ": " + why + "\n")
        << edit.name;
  }
}

// Class 5 without its first main class, the sums edited to match: the
// unit reads, and the units of classes 12 and 13, which meet that class,
// show it.
TEST_F(CensusFiles, AMainClassLeftOutWithItsSquaresShowsWhereAnotherUnitMeetsIt) {
  // Removes the first main class of the unit and takes its squares (entry 2) and DSODLS (entry 3)
  // off the unit's totals. For class 5 both go from 64 to 32, so the unit agrees with itself and
  // only another unit can show the loss. The canonical form of what was removed is handed back
  // through the last parameter for the expected message.
  const auto drop = [](std::vector<std::string> lines, int line, std::string& canonical) {
    json unit = json::parse(lines[static_cast<std::size_t>(line - 1)]);
    const json dropped = unit["main_classes"][0];
    canonical = dropped[0].get<std::string>();
    unit["main_classes"].erase(unit["main_classes"].begin());
    unit["squares"] = unit["squares"].get<int>() - dropped[2].get<int>();
    unit["dsodls"] = unit["dsodls"].get<int>() - dropped[3].get<int>();
    lines[static_cast<std::size_t>(line - 1)] = unit.dump();
    return Joined(lines);
  };
  Output({"--order", "7", "--checkpoint", Path("run.checkpoint")});
  const std::vector<std::string> lines = Lines(Read(Path("run.checkpoint")));
  std::string canonical;
  const std::string file =
      Write("edited.checkpoint", drop(lines, LineOfClass(lines, 5), canonical));
  // Nothing is left to run in this checkpoint, so the gap has to be found by comparing the
  // recorded units with each other.
  const test::TRunResult resumed = RunCensus({"--order", "7", "--checkpoint", file});
  EXPECT_EQ(resumed.exitCode, 1);
  EXPECT_EQ(resumed.errorOutput, "odls-census: " + file + ":" +
                                     std::to_string(LineOfClass(lines, 5)) +
                                     ": class 5 lacks main class '" + canonical +
                                     "', which holds 32 of its squares (class 12 on line " +
                                     std::to_string(LineOfClass(lines, 12)) + " lists it)\n");
  // A checkpoint of part 1/2 whose units of classes 13, 21 and 23, the odd
  // ones that meet the class, are still to run: the run shows it once they
  // have run.
  Output({"--order", "7", "--part", "1/2", "--checkpoint", Path("part.checkpoint")});
  std::vector<std::string> part = Lines(Read(Path("part.checkpoint")));
  // The line is looked up anew for each class because every erase moves the later lines up. The -
  // 1 turns a line into an index, so each class must be present: a result of 0 would point before
  // the beginning.
  for (int cls : {13, 21, 23}) part.erase(part.begin() + LineOfClass(part, cls) - 1);
  const std::string early = Write("early.checkpoint", drop(part, LineOfClass(part, 5), canonical));
  const test::TRunResult late = RunCensus({"--order", "7", "--part", "1/2", "--checkpoint", early});
  EXPECT_EQ(late.exitCode, 1);
  // The gap shows only after units have been run, yet no results may be printed before the
  // complaint.
  EXPECT_EQ(late.output, "");
  // A resumed run writes a line of its own to standard error first, so the comparison starts after
  // the first newline. The message says "run now" instead of naming a line, as class 13 was not in
  // the file when it was read.
  EXPECT_EQ(late.errorOutput.substr(late.errorOutput.find('\n') + 1),
            "odls-census: " + early + ":" + std::to_string(LineOfClass(part, 5)) +
                ": class 5 lacks main class '" + canonical +
                "', which holds 32 of its squares (class 13, run now, lists it)\n");
  // Part files: class 5 is in part 1/2 with class 13; 12 is in part 0/2.
  const std::vector<std::string> odd = Lines(Output({"--order", "7", "--part", "1/2", "--json"}));
  const std::string even = Write("even.json", Output({"--order", "7", "--part", "0/2", "--json"}));
  const std::string edited = Write("odd.json", drop(odd, LineOfClass(odd, 5), canonical));
  // Both class 12, in the even file, and class 13, in the edited one, list the dropped main class.
  // The message is expected to name class 13, with its line.
  const test::TRunResult merged = RunCensus({"--merge", even, edited});
  EXPECT_EQ(merged.exitCode, 1);
  EXPECT_EQ(merged.errorOutput, "odls-census: " + edited + ":" +
                                    std::to_string(LineOfClass(odd, 5)) +
                                    ": class 5 lacks main class '" + canonical +
                                    "', which holds 32 of its squares (class 13 on line " +
                                    std::to_string(LineOfClass(odd, 13)) + " lists it)\n");
}

// A checkpoint or a part of order 5 whose main class is the cyclic square
// (r + c) mod 5: Latin, normalised, its own canonical form and with a whole
// main diagonal, but its anti-diagonal constant.
TEST_F(CensusFiles, AMainClassNotDiagonalLatinByItsAntiDiagonalIsRefused) {
  std::string cyclic;
  for (int r = 0; r < 5; ++r) {
    // Row 0 is 01234 and row 1 is 12340. The main diagonal holds 2r mod 5, that is 0, 2, 4, 1, 3,
    // all different; on the anti-diagonal r + c is 4 throughout, so it holds five 4s.
    for (int c = 0; c < 5; ++c) cyclic += static_cast<char>('0' + (r + c) % 5);
  }
  // The counts agree with each other: the unit's one square and no DSODLS are those of its single
  // main class. Class 1 also belongs to part 1/2, so what is left to object to is the square
  // itself.
  const std::string unit = json{{"class", 1},
                                {"piece", 0},
                                {"pieces", 1},
                                {"squares", 1},
                                {"holds_transpose", false},
                                {"dsodls", 0},
                                {"nodes", 19},
                                {"seconds", 0.001},
                                {"main_classes", json::array({json::array({cyclic, 4, 1, 0})})}}
                               .dump();
  const std::string why =
      ":2: '" + cyclic + "' is not a square of order 5 (a diagonal Latin square)\n";
  Output({"--order", "5", "--part", "1/2", "--checkpoint", Path("run.checkpoint")});
  const std::string checkpoint =
      Write("edited.checkpoint", Lines(Read(Path("run.checkpoint")))[0] + "\n" + unit + "\n");
  const test::TRunResult resumed =
      RunCensus({"--order", "5", "--part", "1/2", "--checkpoint", checkpoint});
  EXPECT_EQ(resumed.exitCode, 1);
  EXPECT_EQ(resumed.errorOutput, "odls-census: " + checkpoint + why);
  std::vector<std::string> part = Lines(Output({"--order", "5", "--part", "1/2", "--json"}));
  part[1] = unit;
  const std::string file = Write("edited.json", Joined(part));
  const std::string even = Write("even.json", Output({"--order", "5", "--part", "0/2", "--json"}));
  const test::TRunResult merged = RunCensus({"--merge", even, file});
  EXPECT_EQ(merged.exitCode, 1);
  EXPECT_EQ(merged.errorOutput, "odls-census: " + file + why);
}

// ---- Readers and resume -----------------------------------------------------

TEST_F(CensusFiles, UnitsOfAnotherPartOrMissingAndFilesOfAnotherRunAreRefused) {
  const std::vector<std::string> even = Lines(Output({"--order", "6", "--part", "0/2", "--json"}));
  const std::vector<std::string> odd = Lines(Output({"--order", "6", "--part", "1/2", "--json"}));
  const std::string evenFile = Write("even.json", Joined(even));
  const std::string oddFile = Write("odd.json", Joined(odd));
  Output({"--order", "6", "--part", "0/2", "--checkpoint", Path("even.checkpoint")});
  const std::vector<std::string> checkpoint = Lines(Read(Path("even.checkpoint")));
  // A checkpoint of part 0/2 with a unit of part 1/2 (class 1, of position 1).
  std::vector<std::string> mixed = checkpoint;
  mixed.insert(mixed.begin() + 2, odd[1]);
  const std::string mixedFile = Write("mixed.checkpoint", Joined(mixed));
  // A part lacking its unit of class 4, and with its count edited to match.
  std::vector<std::string> lacking = even;
  lacking.erase(lacking.begin() + LineOfClass(even, 4) - 1);
  const std::string lackingFile = Write("lacking.json", Joined(lacking));
  json header = json::parse(lacking[0]);
  // The header now agrees with the number of lines, so the missing unit must be found by working
  // out which units part 0/2 should have. The expected message is the same as for the file whose
  // header was not changed.
  header["units"] = header["units"].get<int>() - 1;
  lacking[0] = header.dump();
  const std::string recounted = Write("recounted.json", Joined(lacking));
  // The same part with a unit line more than its header counts.
  std::vector<std::string> extra = even;
  header = json::parse(extra[0]);
  // Only the header's figure goes up by one; the unit lines stay as they were, and the message
  // must give both numbers.
  header["units"] = header["units"].get<int>() + 1;
  extra[0] = header.dump();
  const std::string extraFile = Write("extra.json", Joined(extra));
  // Headers whose figures are not those of their units.
  header = json::parse(even[0]);
  const std::uint64_t nodes = header["nodes"].get<std::uint64_t>();
  header["nodes"] = nodes + 1;
  std::vector<std::string> edited = even;
  edited[0] = header.dump();
  const std::string nodesFile = Write("nodes.json", Joined(edited));
  header = json::parse(even[0]);
  // Part 0/2 has rows for the even classes alone, so its row 1 is that of class 2, the one named
  // in the expected message.
  header["classes"][1]["fixed"] = 1;
  edited[0] = header.dump();
  const std::string fixedFile = Write("fixed.json", Joined(edited));
  // Reads back the header with the raised count, because the table below takes the "units" figure
  // of its message from it.
  header = json::parse(extra[0]);
  // The layout of earlier builds: one JSON object, the units in a list.
  json older = json::parse(even[0]);
  older["units"] = json::array();
  // Starts at 1 to leave the header out; its fields become the outer object's and the unit lines
  // its list.
  for (std::size_t i = 1; i < even.size(); ++i) older["units"].push_back(json::parse(even[i]));
  const std::string olderFile = Write("older.json", older.dump(2) + "\n");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--order", "6", "--part", "0/2", "--checkpoint", mixedFile},
       mixedFile + ":3: class 1 piece 0 is not in part 0/2"},
      {{"--merge", lackingFile, oddFile},
       lackingFile + ": part 0/2 lacks 1 of its units (class 4 first): an unfinished part"},
      {{"--merge", recounted, oddFile},
       recounted + ": part 0/2 lacks 1 of its units (class 4 first): an unfinished part"},
      {{"--merge", extraFile, oddFile},
       extraFile + ":1: \"units\" is " + header["units"].dump() + ", the file holds " +
           std::to_string(even.size() - 1) + " unit lines"},
      {{"--order", "7", "--merge", evenFile, oddFile}, evenFile + ": a part of order 6, not 7"},
      {{"--merge", nodesFile, oddFile},
       nodesFile + ":1: \"nodes\" is " + std::to_string(nodes + 1) + ", its units make " +
           std::to_string(nodes)},
      {{"--merge", oddFile, fixedFile},
       fixedFile + ":1: \"classes\" is not what its units make (from the row of class 2)"},
      {{"--merge", olderFile, oddFile},
       olderFile +
           ":1: the results of a part in the older layout (one JSON object): run the part again"},
      {{"--merge", Path("even.checkpoint"), oddFile},
       Path("even.checkpoint") +
           ":1: a checkpoint, not the results of a part (run the parts with --part RES/MOD "
           "--json)"},
  };
  for (const auto& c : cases) {
    const test::TRunResult result = RunCensus(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_EQ(result.output, "") << c.message;
    EXPECT_EQ(result.errorOutput, "odls-census: " + c.message + "\n");
  }
  // Of the files built here by hand, this is the one passed as a checkpoint, which a run could
  // have written to.
  EXPECT_EQ(Read(mixedFile), Joined(mixed));
}

// ---- Outputs ----------------------------------------------------------------

TEST_F(CensusFiles, TheRowsAreTheClassesAndAPartHoldsItsOwnRowsAlone) {
  const int n = 7;
  const std::vector<TSchemeClass>& classes = SchemeClasses(n);
  const json whole = json::parse(Output({"--order", "7", "--json"}));
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(whole["classes"].size(), classes.size());
  for (std::size_t i = 0; i < classes.size(); ++i) {
    const json& row = whole["classes"][i];
    EXPECT_EQ(row["index"], classes[i].Index);
    EXPECT_EQ(row["size"], classes[i].Size) << "class " << i;
    EXPECT_EQ(row["fixed"], classes[i].Fixed) << "class " << i;
    EXPECT_EQ(row["centraliser"], classes[i].Centraliser) << "class " << i;
    EXPECT_EQ(row["cycle_type"], classes[i].CycleType) << "class " << i;
  }
  for (int res = 0; res < 3; ++res) {
    const std::string which = std::to_string(res) + "/3";
    const std::vector<std::string> part =
        Lines(Output({"--order", "7", "--part", which, "--json"}));
    ASSERT_FALSE(part.empty());
    const json header = json::parse(part[0]);
    EXPECT_EQ(header["part"], which);
    // One line of the part is the header, the rest are its units.
    EXPECT_EQ(header["units"], part.size() - 1);
    std::set<int> rows;
    for (const json& row : header["classes"]) {
      rows.insert(row["index"].get<int>());
      // A row of a part carries its class's index in the whole census, so it is compared with that
      // row and not with the one at its own position in the part.
      json own = whole["classes"][row["index"].get<std::size_t>()];
      json got = row;
      // Times differ from run to run, so they are taken out of both rows; all other fields must be
      // equal.
      own.erase("seconds");
      got.erase("seconds");
      EXPECT_EQ(got, own) << which;
    }
    std::set<int> units;
    std::set<int> own;
    for (std::size_t i = 1; i < part.size(); ++i)
      units.insert(json::parse(part[i])["class"].get<int>());
    for (std::size_t k = 0; k < classes.size(); ++k) {
      // The rule for sharing out classes, worked out here apart from the program: with three
      // parts, part 1/3 gets classes 1, 4, 7 and so on. Rows and units are both compared with this
      // set, so a class too many fails as well as one too few.
      if (static_cast<int>(k % 3) == res) own.insert(static_cast<int>(k));
    }
    EXPECT_EQ(rows, own) << which;
    EXPECT_EQ(units, own) << which;
  }
}

}  // namespace
}  // namespace odls::census::app
