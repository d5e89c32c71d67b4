// odls-census end to end with the search of one scheme in parts: the parts
// (--part RES/MOD) merged give what the whole run writes, a checkpoint cut
// mid-line resumes to the whole, and part files edited by hand, of another
// search or of the census are refused with their file and line.  Class 58
// of order 9 (3568 squares in 110 main classes, about a second on a few
// threads) and class 52 (no squares, a tenth of a second) are the searches
// whose 64 pieces matter; the transpose of order 8 (one piece) the trivial
// case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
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

test::TRunResult RunCensus(std::vector<std::string> args) {
  return test_runner::RunCensus(std::move(args), 120);
}

using test_runner::Joined;
using test_runner::Lines;

// The output but for its line of seconds (text and JSON alike).
std::string WithoutSeconds(const std::string& output) {
  std::vector<std::string> kept;
  for (const std::string& line : Lines(output)) {
    if (line.find("seconds") == std::string::npos) kept.push_back(line);
  }
  return Joined(kept);
}

class SchemeParts : public test::TTempFolderTest {
 protected:
  std::string Output(const std::vector<std::string>& args) {
    const test::TRunResult result = RunCensus(args);
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.errorOutput, "");
    return result.output;
  }

  // The files of parts 0..mod-1 of `scheme` (the arguments that name it).
  std::vector<std::string> Parts(const std::vector<std::string>& scheme, int mod,
                                 const std::string& stem) {
    std::vector<std::string> files;
    for (int res = 0; res < mod; ++res) {
      std::vector<std::string> args = scheme;
      args.insert(args.end(),
                  {"-t", "4", "--json", "--part", std::to_string(res) + "/" + std::to_string(mod)});
      files.push_back(Write(stem + "." + std::to_string(res), Output(args)));
    }
    return files;
  }

  // The merge of `files` refused: exit 1 and the one line `message`.
  void ExpectRefused(const std::vector<std::string>& files, const std::string& message,
                     const std::string& what) {
    std::vector<std::string> args{"--merge"};
    args.insert(args.end(), files.begin(), files.end());
    const test::TRunResult result = RunCensus(args);
    EXPECT_EQ(result.exitCode, 1) << what;
    EXPECT_EQ(result.output, "") << what;
    EXPECT_EQ(result.errorOutput, "odls-census: " + message + "\n") << what;
  }
};

const std::vector<std::string> kClass58{"-n", "9", "--scheme", "58"};
const std::vector<std::string> kClass52{"-n", "9", "--scheme", "52"};

TEST_F(SchemeParts, Class58InPartsOrThroughACutCheckpointIsTheWholeRun) {
  std::vector<std::string> whole = kClass58;
  whole.insert(whole.end(), {"-t", "4"});
  const std::string text = WithoutSeconds(Output(whole));
  whole.push_back("--json");
  const std::string wholeJson = WithoutSeconds(Output(whole));
  ASSERT_NE(text.find("squares         3568\nmain classes    110\n"), std::string::npos) << text;
  ASSERT_NE(wholeJson.find("\"nodes\": 694243042"), std::string::npos) << wholeJson;
  std::vector<std::string> args{"--merge"};
  for (const std::string& file : Parts(kClass58, 3, "p")) args.push_back(file);
  EXPECT_EQ(WithoutSeconds(Output(args)), text);
  args.push_back("--json");
  EXPECT_EQ(WithoutSeconds(Output(args)), wholeJson);
  // Through a checkpoint, the same; killed mid-line and resumed, the same.
  args = kClass58;
  args.insert(args.end(), {"-t", "4", "--json"});
  const std::string file = Path("run.checkpoint");
  args.insert(args.end(), {"--checkpoint", file});
  EXPECT_EQ(WithoutSeconds(Output(args)), wholeJson);
  const std::vector<std::string> lines = Lines(Read(file));
  ASSERT_EQ(lines.size(), 65u);
  // Killed in the middle of the line of its 41st piece.
  Write("run.checkpoint", Joined({lines.begin(), lines.begin() + 41}) + lines[41].substr(0, 30));
  const test::TRunResult resumed = RunCensus(args);
  EXPECT_EQ(resumed.exitCode, 0) << resumed.errorOutput;
  EXPECT_EQ(resumed.errorOutput, "odls-census: resumed 40 of 64 pieces from " + file + "\n");
  EXPECT_EQ(WithoutSeconds(resumed.output), wholeJson);
  const std::vector<std::string> after = Lines(Read(file));
  EXPECT_EQ(after.size(), 65u);
  EXPECT_TRUE(std::equal(lines.begin(), lines.begin() + 41, after.begin()));
  // A count lowered in a resumed piece, with its sums: the whole search
  // shows it, at the first line that lists the class.
  std::vector<std::string> edited = after;
  std::string canonical;
  int holds = 0;
  for (std::size_t i = 1; i < edited.size() && canonical.empty(); ++i) {
    json piece = json::parse(edited[i]);
    if (piece["squares"] == 0) continue;
    canonical = piece["main_classes"][0][0].get<std::string>();
    piece["main_classes"][0][2] = piece["main_classes"][0][2].get<int>() - 1;
    piece["squares"] = piece["squares"].get<int>() - 1;
    edited[i] = piece.dump();
  }
  ASSERT_FALSE(canonical.empty());
  int first = 0;
  for (std::size_t i = 1; i < edited.size(); ++i) {
    const json piece = json::parse(edited[i]);
    for (const json& c : piece["main_classes"]) {
      if (c[0] != canonical) continue;
      holds += c[2].get<int>();
      if (first == 0) first = static_cast<int>(i) + 1;
    }
  }
  Write("run.checkpoint", Joined(edited));
  const test::TRunResult refused = RunCensus(args);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.output, "");
  EXPECT_EQ(refused.errorOutput, "odls-census: resumed 64 of 64 pieces from " + file +
                                     "\nodls-census: " + file + ":" + std::to_string(first) +
                                     ": main class '" + canonical + "' holds " +
                                     std::to_string(holds + 1) + " squares of scheme 58, its " +
                                     "pieces " + std::to_string(holds) + "\n");
  EXPECT_EQ(Read(file), Joined(edited));  // left as it was
}

TEST_F(SchemeParts, EveryPieceAloneAndMoreRunsThanPiecesMergeToTheWhole) {
  std::vector<std::string> whole = kClass52;
  whole.insert(whole.end(), {"-t", "4", "--json"});
  const std::string wholeJson = WithoutSeconds(Output(whole));
  for (int mod : {1, 64, 70}) {
    const std::vector<std::string> files = Parts(kClass52, mod, "p" + std::to_string(mod));
    // Each part of 64 holds its one piece; parts 64..69 of 70 hold none.
    EXPECT_EQ(Lines(Read(files[0])).size(), mod == 1 ? 65u : 2u);
    if (mod == 70) {
      EXPECT_EQ(Lines(Read(files[69])).size(), 1u);
    }
    std::vector<std::string> args{"--json", "--merge"};
    args.insert(args.end(), files.rbegin(), files.rend());  // in any order
    EXPECT_EQ(WithoutSeconds(Output(args)), wholeJson) << mod;
  }
}

TEST_F(SchemeParts, TheTransposeOfOrderEightIsOnePieceWithItsDsodls) {
  const std::vector<std::string> transpose{"-n", "8", "--scheme", "transpose"};
  const std::string text = Output(transpose);
  ASSERT_NE(text.find("squares         1152\n"), std::string::npos) << text;
  ASSERT_NE(text.find("DSODLS "), std::string::npos) << text;
  const std::vector<std::string> files = Parts(transpose, 2, "t");
  EXPECT_EQ(Lines(Read(files[1])).size(), 1u);  // part 1 of 2: no piece
  EXPECT_EQ(WithoutSeconds(Output({"--merge", files[0], files[1]})), WithoutSeconds(text));
  // Without --json a part is the scheme's table, marked.
  std::vector<std::string> args = transpose;
  args.insert(args.end(), {"--part", "1/2"});
  EXPECT_EQ(WithoutSeconds(Output(args)),
            "order 8, scheme transpose (1^8 2^28, 8 fixed cells), part 1/2\n"
            "squares         0\n"
            "main classes    0\n"
            "DSODLS          0 in 0 main classes\n"
            "pieces          0 of 1\n"
            "complete        no: a part of the scheme's search\n");
}

TEST_F(SchemeParts, ACheckpointOfAnotherRunIsRefusedAndLeftAsItWas) {
  const std::string scheme = Path("scheme.checkpoint");
  Output({"-n", "9", "--scheme", "52", "-t", "4", "--part", "0/8", "--checkpoint", scheme});
  const std::string census = Path("census.checkpoint");
  Output({"-n", "5", "--checkpoint", census});
  const std::string schemeBytes = Read(scheme);
  const std::string censusBytes = Read(census);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-n", "9", "--scheme", "52", "--part", "1/8", "--checkpoint", scheme},
       scheme + ":1: the checkpoint of another run ("},
      {{"-n", "9", "--scheme", "58", "--part", "0/8", "--checkpoint", scheme},
       scheme + ":1: the checkpoint of another run ("},
      {{"-n", "5", "--scheme", "3", "--checkpoint", census},
       census + ":1: not a checkpoint file of odls-census's search of one scheme"},
      {{"-n", "9", "--checkpoint", scheme}, scheme + ":1: not a checkpoint file of odls-census"},
  };
  for (const auto& c : cases) {
    const test::TRunResult result = RunCensus(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_EQ(result.output, "") << c.message;
    EXPECT_EQ(result.errorOutput.rfind("odls-census: " + c.message, 0), 0u) << result.errorOutput;
  }
  EXPECT_EQ(Read(scheme), schemeBytes);
  EXPECT_EQ(Read(census), censusBytes);
}

TEST_F(SchemeParts, EditedPartsAreRefusedWithTheirFileAndLine) {
  const std::vector<std::string> parts = Parts(kClass58, 3, "p");
  // Each main class's squares in all: the sums over the pieces.
  std::map<std::string, int> total;
  for (const std::string& file : parts) {
    const std::vector<std::string> lines = Lines(Read(file));
    for (std::size_t i = 1; i < lines.size(); ++i) {
      const json piece = json::parse(lines[i]);
      for (const json& c : piece["main_classes"]) {
        total[c[0].get<std::string>()] += c[2].get<int>();
      }
    }
  }
  // A main class of a line of part 1 that holds some of the class's
  // squares, not all: raised by one, the piece alone cannot tell.
  const std::vector<std::string> lines = Lines(Read(parts[1]));
  ASSERT_EQ(lines.size(), 1u + 21u);
  std::size_t at = 0;
  std::size_t k = 0;
  for (std::size_t i = 1; i < lines.size() && at == 0; ++i) {
    const json classes = json::parse(lines[i])["main_classes"];
    for (std::size_t j = 0; j < classes.size() && at == 0; ++j) {
      if (classes[j][2].get<int>() < total[classes[j][0].get<std::string>()]) {
        at = i;
        k = j;
      }
    }
  }
  ASSERT_GT(at, 0u);
  const int line = static_cast<int>(at) + 1;
  const json piece = json::parse(lines[at]);
  const json header = json::parse(lines[0]);
  const std::string canonical = piece["main_classes"][k][0].get<std::string>();
  const int squares = piece["squares"].get<int>();
  const auto edited = [&](const std::function<void(std::vector<std::string>&)>& edit) {
    std::vector<std::string> copy = lines;
    edit(copy);
    return Write("edited", Joined(copy));
  };
  const auto pieceEdited = [&](const std::function<void(json&)>& edit) {
    return edited([&](std::vector<std::string>& copy) {
      json value = json::parse(copy[at]);
      edit(value);
      copy[at] = value.dump();
    });
  };
  const std::string file = Path("edited");
  const struct {
    std::function<void()> edit;
    std::string message;  // after "FILE:"
  } cases[] = {
      {[&] { pieceEdited([](json& p) { p["squares"] = p["squares"].get<int>() + 1; }); },
       std::to_string(line) + ": \"squares\" is " + std::to_string(squares + 1) +
           ", its main classes hold " + std::to_string(squares)},
      {[&] { pieceEdited([](json& p) { p["nodes"] = -1; }); },
       std::to_string(line) +
           ": \"nodes\" -1 is not a count (a whole number from 0 to 18446744073709551615)"},
      {[&] { pieceEdited([k](json& p) { p["main_classes"][k][1] = 1; }); },
       std::to_string(line) + ": main class '" + canonical + "' has " +
           piece["main_classes"][k][1].dump() + " normalised squares, not 1"},
      {[&] { pieceEdited([](json& p) { p["piece"] = 2; }); },
       std::to_string(line) + ": piece 2 is not in part 1/3"},
      {[&] { pieceEdited([](json& p) { p["piece"] = 64; }); },
       std::to_string(line) + ": piece 64 is not a piece of the 64 of the order-9 search"},
      {[&] { edited([&](std::vector<std::string>& copy) { copy.push_back(copy[at]); }); },
       std::to_string(lines.size() + 1) + ": piece " + piece["piece"].dump() +
           " is recorded twice (line " + std::to_string(line) + ")"},
      {[&] { edited([&](std::vector<std::string>& copy) { copy.pop_back(); }); },
       " part 1/3 lacks 1 of its pieces (piece " + json::parse(lines.back())["piece"].dump() +
           " first): an unfinished part"},
      {[&] {
         edited([&](std::vector<std::string>& copy) {
           json value = json::parse(copy[0]);
           value["nodes"] = value["nodes"].get<std::uint64_t>() + 1;
           copy[0] = value.dump();
         });
       },
       "1: \"nodes\" is " + std::to_string(header["nodes"].get<std::uint64_t>() + 1) +
           ", its pieces make " + header["nodes"].dump()},
      // A class's squares raised, with the sums of the piece: at most the
      // class's squares, so the piece passes, and the part's header does
      // not.
      {[&] {
         pieceEdited([k](json& p) {
           p["main_classes"][k][2] = p["main_classes"][k][2].get<int>() + 1;
           p["squares"] = p["squares"].get<int>() + 1;
         });
       },
       "1: \"squares\" is " + header["squares"].dump() + ", its pieces make " +
           std::to_string(header["squares"].get<int>() + 1)},
  };
  for (const auto& c : cases) {
    c.edit();
    ExpectRefused({parts[0], file, parts[2]}, file + ":" + c.message, c.message);
  }
  // ... and with the header's sums edited too, the whole search is more
  // than the class holds, counted from its canonical form.
  std::vector<std::string> copy = Lines(Read(file));
  json edits = json::parse(copy[0]);
  edits["squares"] = edits["squares"].get<int>() + 1;
  copy[0] = edits.dump();
  Write("edited", Joined(copy));
  const test::TRunResult result = RunCensus({"--merge", parts[0], file, parts[2]});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.errorOutput.find(": main class '" + canonical + "' holds " +
                                    std::to_string(total[canonical]) + " squares of scheme 58, " +
                                    "its pieces " + std::to_string(total[canonical] + 1) + "\n"),
            std::string::npos)
      << result.errorOutput;
}

TEST_F(SchemeParts, PartsOfAnotherSearchOrOfTheCensusOrMissingAreRefused) {
  // Two schemas of one class: the representative of class 58 and its
  // conjugate by the transpose, whose squares fall in the same main
  // classes but whose pieces are not the same.
  const TScheme p = SchemeClasses(9)[58].Representative;
  const TScheme t = TransposeScheme(9);
  const TScheme q = Compose(Compose(t, p), t);
  ASSERT_NE(p, q);
  const auto schema = [this](const std::string& name, const TScheme& s) {
    std::string text;
    for (int x = 0; x < 81; ++x) text += std::to_string(s.To[x]) + (x % 9 == 8 ? "\n" : " ");
    return Write(name, text);
  };
  const std::string a = schema("a.txt", p);
  const std::string b = schema("b.txt", q);
  const std::vector<std::string> aParts = Parts({"-n", "9", "--schema", a}, 4, "a");
  // The same name for the other schema: only its permutation tells.
  Write("b.copy", Read(b));
  const std::string aPath = a;
  Write("a.txt", Read(b));
  const std::vector<std::string> bParts{
      "",
      Write("b.1", Output({"-n", "9", "--schema", aPath, "-t", "4", "--json", "--part", "1/4"}))};
  const std::vector<std::string> census = Parts({"-n", "5"}, 2, "census");
  const std::vector<std::string> halves = Parts(kClass52, 2, "half");
  const std::vector<std::string> thirds = Parts(kClass52, 3, "third");
  // A line of b's part in a's, for the same piece: one whose counts differ.
  std::vector<std::string> swapped = Lines(Read(aParts[1]));
  const std::vector<std::string> other = Lines(Read(bParts[1]));
  ASSERT_EQ(other.size(), swapped.size());
  std::size_t differs = 0;
  for (std::size_t i = 1; i < swapped.size() && differs == 0; ++i) {
    const json x = json::parse(swapped[i]);
    const json y = json::parse(other[i]);
    if (x["main_classes"] != y["main_classes"]) differs = i;
  }
  ASSERT_GT(differs, 0u);
  swapped[differs] = other[differs];
  const std::string swappedFile = Write("swapped", Joined(swapped));
  const test::TRunResult swappedRun =
      RunCensus({"--merge", aParts[0], swappedFile, aParts[2], aParts[3]});
  EXPECT_EQ(swappedRun.exitCode, 1);
  EXPECT_EQ(swappedRun.errorOutput.rfind("odls-census: " + swappedFile + ":", 0), 0u)
      << swappedRun.errorOutput;

  ExpectRefused({aParts[0], bParts[1]},
                bParts[1] + ": a part of order 9 scheme " + aPath + ", " + aParts[0] +
                    " is of order 9 scheme " + aPath +
                    " (another permutation): not parts of one search",
                "another permutation");
  ExpectRefused({aParts[0], halves[1]},
                halves[1] + ": a part of order 9 scheme 52, " + aParts[0] +
                    " is of order 9 scheme " + aPath + ": not parts of one search",
                "another scheme");
  ExpectRefused({halves[0], census[1]},
                census[1] + ":1: a part of the census, " + halves[0] +
                    " a part of one scheme's search: the two kinds do not merge together",
                "census after scheme");
  ExpectRefused({census[0], halves[1]},
                halves[1] + ": a part of one scheme's search, " + census[0] +
                    " a part of the census: the two kinds do not merge together",
                "scheme after census");
  ExpectRefused({halves[0]}, "parts missing: 1/2", "missing");
  ExpectRefused({halves[0], halves[0]}, halves[0] + ": part 0/2 again (also " + halves[0] + ")",
                "twice");
  ExpectRefused({aParts[0], thirds[1]},
                thirds[1] + ": a part of order 9 scheme 52, " + aParts[0] +
                    " is of order 9 scheme " + aPath + ": not parts of one search",
                "another scheme, another MOD");
  ExpectRefused({halves[0], thirds[1]},
                thirds[1] + ": part 1/3, " + halves[0] + " is part 0/2: not parts of one run",
                "another MOD");
  // A part cut short: its pieces missing.
  std::vector<std::string> cut = Lines(Read(halves[1]));
  cut.resize(10);
  const std::string cutFile = Write("cut", Joined(cut));
  ExpectRefused({halves[0], cutFile},
                cutFile + ": part 1/2 lacks 23 of its pieces (piece 19 first): an unfinished part",
                "cut");
  const test::TRunResult order = RunCensus({"-n", "8", "--merge", halves[0], halves[1]});
  EXPECT_EQ(order.exitCode, 1);
  EXPECT_EQ(order.errorOutput, "odls-census: " + halves[0] + ": a part of order 9, not 8\n");
}

}  // namespace
}  // namespace odls::census::app
