// odls-mates --census and --merge end to end: the built program through
// pipes, its outputs and exit codes; parts against the whole run, the
// checkpoint resumed after a cut, and part files edited by hand refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "mates_runner.h"
#include "support/program_runner.h"
#include "support/temp_folder.h"

namespace odls::mates {
namespace {

using json = nlohmann::ordered_json;

using e2e::kProgramChosen;
using e2e::Lines;
using e2e::RunMates;

// The census object without its clock.
json Figures(const std::string& text) {
  // The time taken differs from run to run, so two outputs can be compared only without it. The
  // objects keep their keys in order, so equality asks for the same order of keys as well as the
  // same values.
  json object = json::parse(text);
  object.erase("seconds");
  return object;
}

class MatesCensus : public test::TTempFolderTest {
 protected:
  void SetUp() override {
    // On failure this leaves SetUp at once, and googletest then skips the test body, so no test
    // goes on without a program to run.
    ASSERT_TRUE(kProgramChosen);
    test::TTempFolderTest::SetUp();
  }

  // The part files of order 7 in `mod` parts.
  std::vector<std::string> Parts(int mod) {
    // Runs the program once for each part and saves what it prints. The file names depend on res
    // alone, so another call in the same test uses part0, part1 and so on again; paths from an
    // earlier call then no longer stand for the earlier split.
    std::vector<std::string> files;
    for (int res = 0; res < mod; ++res) {
      const std::string part = std::to_string(res) + "/" + std::to_string(mod);
      const test::TRunResult r = RunMates({"--census", "7", "--part", part, "--json"});
      EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
      files.push_back(Write("part" + std::to_string(res), r.output));
    }
    return files;
  }
};

TEST_F(MatesCensus, TheSmallOrders) {
  // The figures expected for one order; Distinct is the number of lines in the spectrum, one for
  // each number of mates that occurs. Order 7 has squares with 0, 1 and 3 mates, so 3 lines, and
  // its pairs are 224 * 1 + 32 * 3 = 320.
  struct TRow {
    int Order;
    std::uint64_t Dls, Classes, WithMate, WithMateClasses, Pairs;
    // JSON rather than a number, because orders 2 and 3 have no squares and so no maximum, which
    // is null. Order 6 has squares but none with a mate, and its maximum is 0.
    json Max;
    std::size_t Distinct;
  };
  const TRow table[] = {
      {1, 1, 1, 1, 1, 1, 1, 1},
      {2, 0, 0, 0, 0, 0, nullptr, 0},
      {3, 0, 0, 0, 0, 0, nullptr, 0},
      {4, 2, 1, 2, 1, 2, 1, 1},
      {5, 8, 2, 4, 1, 4, 1, 2},
      {6, 128, 2, 0, 0, 0, 0, 1},
      {7, 171200, 972, 256, 5, 320, 3, 3},
  };
  for (const TRow& row : table) {
    SCOPED_TRACE(row.Order);
    const test::TRunResult r = RunMates({"--census", std::to_string(row.Order), "--json"});
    // Stops before the parse, which would throw on the output of a failed run.
    ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(r.errorOutput, "");
    const json got = json::parse(r.output);
    EXPECT_EQ(got["order"], row.Order);
    EXPECT_EQ(got["dls"], row.Dls);
    EXPECT_EQ(got["dls_classes"], row.Classes);
    EXPECT_EQ(got["with_mate"], row.WithMate);
    EXPECT_EQ(got["with_mate_classes"], row.WithMateClasses);
    EXPECT_EQ(got["pairs"], row.Pairs);
    EXPECT_EQ(got["max_mates"], row.Max);
    EXPECT_EQ(got["spectrum"].size(), row.Distinct);
    EXPECT_EQ(got["complete"], true);
    EXPECT_TRUE(got["seconds"].is_number());
  }
  // The readable census of order 7, byte for byte but the clock.
  const test::TRunResult r = RunMates({"--census", "7", "--list", "classes", Path("classes")});
  ASSERT_EQ(r.exitCode, 0) << r.errorOutput;
  std::string text = r.output;
  // The clock is the last thing printed, so the text is cut from there on and the rest can be
  // compared exactly.
  const std::size_t clock = text.rfind("seconds ");
  ASSERT_NE(clock, std::string::npos);
  text.erase(clock);
  EXPECT_EQ(text,
            "census of pairs of order 7\n"
            "\n"
            "diagonal Latin squares  171200 in 972 main classes\n"
            "with a mate             256 in 5 main classes\n"
            "pairs                   320\n"
            "most mates of a square  3\n"
            "\n"
            "   mates    classes         squares\n"
            "       0        967          170944\n"
            "       1          4             224\n"
            "       3          1              32\n"
            "\n");
  // The five classes with a mate: canonical forms ascending, their mates
  // adding up to 4 classes of 1 and one of 3.
  const std::vector<std::string> listed = Lines(Read(Path("classes")));
  ASSERT_EQ(listed.size(), 5u);
  int ones = 0, threes = 0;
  for (std::size_t k = 0; k < listed.size(); ++k) {
    // A line is the 49 digits of the form, a space and a one-digit number of mates, 51 characters
    // in all; index 50 is where the number starts.
    ASSERT_EQ(listed[k].size(), 49u + 2u) << listed[k];
    if (k > 0) {
      // Strictly ascending, so a class listed twice fails too. The forms all have 49 digits, so
      // comparing whole lines compares the forms first.
      EXPECT_LT(listed[k - 1], listed[k]);
    }
    ones += listed[k].substr(50) == "1";
    threes += listed[k].substr(50) == "3";
  }
  // Four and one make up the five lines, so no other number of mates can be among them.
  EXPECT_EQ(ones, 4);
  EXPECT_EQ(threes, 1);
}

// Parts in any number add up to the whole run: the same figures and the
// same list of classes; a missing part leaves the merge incomplete, a part
// given twice is refused.
TEST_F(MatesCensus, PartsAddUpToTheWhole) {
  // The reference for each split below: its figures, and its list of classes in "w".
  const test::TRunResult whole =
      RunMates({"--census", "7", "--json", "--list", "classes", Path("w")});
  ASSERT_EQ(whole.exitCode, 0);
  // The census has 64 units, dealt out by their number modulo mod. 1 is the whole run as a part, 3
  // does not divide 64, 64 gives one unit to a part, and with 70 the parts 64 to 69 have no unit
  // at all but must still merge.
  for (int mod : {1, 3, 64, 70}) {
    SCOPED_TRACE(mod);
    std::vector<std::string> args = {"--merge"};
    for (const std::string& file : Parts(mod)) args.push_back(file);
    args.insert(args.end(), {"--json", "--list", "classes", Path("m")});
    const test::TRunResult merged = RunMates(args);
    ASSERT_EQ(merged.exitCode, 0) << merged.errorOutput;
    // The figures are compared without the clock, the lists byte for byte.
    EXPECT_EQ(Figures(merged.output), Figures(whole.output));
    EXPECT_EQ(Read(Path("m")), Read(Path("w")));
  }
  const std::vector<std::string> parts = Parts(2);
  // Part 1 of 2 alone has the 32 odd units. A merge that lacks parts is not an error: it exits 0
  // and says so in "complete".
  const test::TRunResult half = RunMates({"--merge", parts[1], "--json"});
  EXPECT_EQ(half.exitCode, 0);
  EXPECT_EQ(json::parse(half.output)["complete"], false);
  EXPECT_EQ(json::parse(half.output)["units_done"], 32);
  // The same path stands first and last. Unit 0 is the first one of part 0, hence the unit named
  // when the file comes round again.
  const test::TRunResult twice = RunMates({"--merge", parts[0], parts[1], parts[0]});
  EXPECT_EQ(twice.exitCode, 1);
  EXPECT_EQ(twice.errorOutput, "odls-mates: " + parts[0] + ": unit 0 is in an earlier file too\n");
  // The readable part names its share.
  const test::TRunResult readable = RunMates({"--census", "7", "--part", "1/2"});
  EXPECT_EQ(Lines(readable.output).at(0), "census of pairs of order 7, part 1/2: 32 of 64 units");
}

// Hand edits of a part file, each refused with its line; the recount of
// the classes with a mate catches an edit that keeps every sum.
TEST_F(MatesCensus, EditedPartsAreRefused) {
  // Part 0 is the one edited; part 1 stays as written and completes the merge.
  const std::vector<std::string> parts = Parts(2);
  const std::vector<std::string> lines = Lines(Read(parts[0]));
  // The unit line of part 0 with a class with a mate, and one without.
  std::size_t withClass = 0;
  for (std::size_t k = 1; k < lines.size() && withClass == 0; ++k) {
    if (json::parse(lines[k])["with_mate_classes"] != 0) withClass = k;
  }
  ASSERT_GT(withClass, 0u) << "part 0 of 2 holds a class with a mate";
  const std::size_t plain = withClass == 1 ? 2 : 1;
  // One edit of one line. Why is a piece of the message to be found, not the whole of it.
  struct TEdit {
    const char* What;
    std::size_t Line;  // 0-based
    std::function<void(json&)> Edit;
    const char* Why;
  };
  const std::vector<TEdit> edits = {
      {"mates of a class, with every sum", withClass,
       [](json& u) {
         // Raises the mates of a class by one and carries that through the unit. For a class of 32
         // squares with one mate, the pairs grow by 32 and the spectrum line for 1 mate becomes
         // one for 2. The sums agree again, so only counting the mates of the class anew can
         // refuse it.
         u["classes"][0][2] = u["classes"][0][2].get<int>() + 1;
         const std::uint64_t size = u["classes"][0][1];
         u["pairs"] = u["pairs"].get<std::uint64_t>() + size;
         json& spectrum = u["spectrum"];
         for (json& line : spectrum) {
           if (line[0] == 1) line[0] = 2;
         }
       },
       "mates, not"},
      {"a class size", withClass, [](json& u) { u["classes"][0][1] = 1; }, "its class holds"},
      {"the pairs total", withClass,
       [](json& u) { u["pairs"] = u["pairs"].get<std::uint64_t>() + 1; },
       "totals are not the sums"},
      {"squares without a mate", plain,
       [](json& u) { u["spectrum"][0][2] = u["spectrum"][0][2].get<std::uint64_t>() + 1; },
       "totals are not the sums"},
      {"squares and their total", plain,
       [](json& u) {
         // The spectrum and "dls" rise together, so the unit agrees with itself. What no longer
         // fits are the figures in the file's header, which the edit leaves alone.
         u["spectrum"][0][2] = u["spectrum"][0][2].get<std::uint64_t>() + 1;
         u["dls"] = u["dls"].get<std::uint64_t>() + 1;
       },
       "figures are not those of its units"},
      {"a unit of another part", plain, [](json& u) { u["unit"] = 1; }, "is not of part 0/2"},
      {"a unit past the last", plain, [](json& u) { u["unit"] = 64; }, "of a census of 64 units"},
      {"a negative count", plain, [](json& u) { u["nodes"] = -1; }, "\"nodes\" is not a count"},
      {"a fraction", plain, [](json& u) { u["dls"] = 1.5; }, "\"dls\" is not a count"},
      {"a key more", plain, [](json& u) { u["extra"] = 0; }, "its keys"},
      {"the header's tasks", 0, [](json& h) { h["tasks"] = 1; }, "figures are not those"},
      {"a class not canonical", withClass,
       [](json& u) {
         // The 49 digits run row by row, so indexes 7 and 14 are the first cells of rows 1 and 2.
         // Exchanging them keeps the symbols of column 0 but makes each of the two rows hold one
         // symbol twice, so the text cannot be a canonical form.
         std::string digits = u["classes"][0][0];
         std::swap(digits[7], digits[14]);  // rows 1 and 2 swapped: not even Latin in order
         u["classes"][0][0] = digits;
       },
       "canonical form"},
  };
  for (const TEdit& edit : edits) {
    SCOPED_TRACE(edit.What);
    // Each edit starts from the unedited lines, so that the faults of two cases never mix.
    std::vector<std::string> changed = lines;
    json object = json::parse(changed[edit.Line]);
    edit.Edit(object);
    changed[edit.Line] = object.dump();
    std::string text;
    for (const std::string& line : changed) text += line + "\n";
    // The same name serves for each edit, as the file is read by the run that follows and not
    // needed again.
    const std::string file = Write("edited", text);
    // With the untouched part 1 beside it, the edited file would make a complete census, so the
    // edit is all that stands in the way.
    const test::TRunResult r = RunMates({"--merge", file, parts[1]});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // A refused merge prints no figures, not even those of the part that is right.
    EXPECT_EQ(r.output, "");
    const std::string where = "odls-mates: " + file + ":";
    // The message must start with the file and a colon; the line number that follows is left
    // uncompared.
    EXPECT_EQ(r.errorOutput.rfind(where, 0), 0u) << r.errorOutput;
    EXPECT_NE(r.errorOutput.find(edit.Why), std::string::npos) << r.errorOutput;
  }
  // A unit line dropped.
  std::string text;
  // The lines that remain are all correct, but the header still gives the figures of the full
  // part, and the units left no longer add up to them.
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k != plain) text += lines[k] + "\n";
  }
  const test::TRunResult dropped = RunMates({"--merge", Write("dropped", text)});
  EXPECT_EQ(dropped.exitCode, 1);
  EXPECT_NE(dropped.errorOutput.find("figures are not those of its units"), std::string::npos)
      << dropped.errorOutput;
}

// A checkpoint cut in the middle of a line is resumed: the cut line is
// dropped and the units missing are run again, with the same figures.
TEST_F(MatesCensus, CheckpointResumesAfterACut) {
  // The reference, run without a checkpoint.
  const test::TRunResult whole = RunMates({"--census", "7", "--json"});
  const std::string checkpoint = Path("ck");
  const test::TRunResult first = RunMates({"--census", "7", "--json", "--checkpoint", checkpoint});
  ASSERT_EQ(first.exitCode, 0) << first.errorOutput;
  // Writing a checkpoint must not change the result.
  EXPECT_EQ(Figures(first.output), Figures(whole.output));
  std::vector<std::string> lines = Lines(Read(checkpoint));
  // The header and one line for each of the 64 units.
  ASSERT_EQ(lines.size(), 65u);
  // Twenty units lost, and the last kept one half written.
  std::string text;
  for (std::size_t k = 0; k < 45; ++k) text += lines[k] + "\n";
  text += lines[45].substr(0, lines[45].size() / 2);
  Write("ck", text);
  const test::TRunResult resumed =
      RunMates({"--census", "7", "--json", "--checkpoint", checkpoint});
  ASSERT_EQ(resumed.exitCode, 0) << resumed.errorOutput;
  EXPECT_EQ(Figures(resumed.output), Figures(whole.output));
  const std::vector<std::string> after = Lines(Read(checkpoint));
  // 65 lines again: the half line is gone, and the 44 units kept and the 20 run anew are there
  // once each.
  EXPECT_EQ(after.size(), 65u);
  // The lines that were whole stay as they were, byte for byte, with the new ones after them. The
  // new lines are judged by their number and by the figures above, not one by one.
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + 45),
            std::vector<std::string>(lines.begin(), lines.begin() + 45));
  // A run of another census, or of another part, leaves it untouched.
  const std::string before = Read(checkpoint);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--census", "6", "--checkpoint", checkpoint},
        {"--census", "7", "--part", "0/2", "--checkpoint", checkpoint}}) {
    const test::TRunResult other = RunMates(args);
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.errorOutput.rfind(
                  "odls-mates: " + checkpoint + ":1: not a checkpoint of this run", 0),
              0u)
        << other.errorOutput;
    EXPECT_EQ(Read(checkpoint), before);
  }
  // The test's own folder serves as a path that exists but cannot be a checkpoint.
  const test::TRunResult folder = RunMates({"--census", "5", "--checkpoint", Dir_});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(folder.errorOutput, "odls-mates: " + Dir_ + ": not a regular file\n");
}

TEST_F(MatesCensus, UsageErrorsAndOutputs) {
  // Lists that break the rules between options: orders out of range or not a number, --part or
  // --checkpoint without a census, a part number outside 0 to mod - 1, --list with the wrong words
  // for its mode, and --census or --merge together with options that do not go with them.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--census", "9"},
                                               {"--census", "0"},
                                               {"--census", "x"},
                                               {"--part", "0/2"},
                                               {"--checkpoint", "ck"},
                                               {"--census", "5", "--part", "2/2"},
                                               {"--census", "5", "--part", "-1/2"},
                                               {"--census", "5", "--list", "out"},
                                               {"--list", "classes", "out", "in"},
                                               {"--census", "5", "in.txt"},
                                               {"--census", "5", "--order", "5"},
                                               {"--merge", "a", "--part", "0/2"},
                                               {"--merge", "a", "--census", "5"}}) {
    const test::TRunResult r = RunMates(args);
    // Exit code 2 is for usage; the runs after this loop expect 3 for output that cannot be
    // written and 1 for input that is refused. Each list has at least two arguments, so args[1]
    // exists.
    EXPECT_EQ(r.exitCode, 2) << args[0] << " " << args[1];
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(r.errorOutput.rfind("odls-mates: ", 0), 0u) << r.errorOutput;
    EXPECT_EQ(Lines(r.errorOutput).size(), 1u) << r.errorOutput;
  }
  // Standard output is a device that refuses writes for lack of space, so the census itself
  // succeeds and the failure must come from printing it.
  const test::TRunResult full = RunMates({"--census", "5"}, "", test::TStdout::kDevFull);
  EXPECT_EQ(full.exitCode, 3);
  EXPECT_EQ(full.errorOutput, "odls-mates: standard output: write error\n");
  // The folder "no" does not exist, so the list cannot be created there.
  const test::TRunResult list = RunMates({"--census", "5", "--list", "classes", Path("no/dir")});
  EXPECT_EQ(list.exitCode, 3);
  EXPECT_EQ(list.errorOutput, "odls-mates: " + Path("no/dir") + ": write error\n");
  // A file with a square of order 4, input for a run without --merge, has no part header on its
  // first line.
  const test::TRunResult notPart = RunMates({"--merge", Write("sq", "0123230132101032\n")});
  EXPECT_EQ(notPart.exitCode, 1);
  EXPECT_EQ(notPart.errorOutput.rfind("odls-mates: " + Path("sq") + ":1: not a part", 0), 0u)
      << notPart.errorOutput;
}

}  // namespace
}  // namespace odls::mates
