// odls-mates's command line end to end, as a demanding user tries it: a list
// that would write over a file of the run, numbers that are not plain
// decimal, empty paths, options after --merge, a file size limit, standard
// output as the list, an input that cannot be read, the thread cap.  The
// built program through pipes; bytes and exit codes compared.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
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

// The two squares of order 4, each the other's one mate.
constexpr const char* kFour = "0123230132101032\n0123321010322301\n";
// A square of order 8 (a SODLS) and one of order 10.
constexpr const char* kEight = "0357162421753406742061536043571256024371426175301734206535160247\n";
constexpr const char* kTen =
    "71634508922907648153362071548908961732459245306718503498162785712943601382069574471853290664"
    "59827031\n";

std::string Joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) text += (text.empty() ? "'" : " '") + a + "'";
  return text;
}

class MatesCommandLine : public test::TTempFolderTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kProgramChosen);
    test::TTempFolderTest::SetUp();
  }

  // The part files of the census of order 5 in two parts.
  std::vector<std::string> Parts() {
    std::vector<std::string> files;
    for (const char* part : {"0/2", "1/2"}) {
      const test::TRunResult r = RunMates({"--census", "5", "--part", part, "--json"});
      EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
      files.push_back(Write(std::string("part") + part[0], r.output));
    }
    return files;
  }

  // A usage error: exit 2, nothing on standard output, exactly `message`
  // after the program's name on standard error.
  static void ExpectUsage(const std::vector<std::string>& args, const std::string& message) {
    const test::TRunResult r = RunMates(args);
    EXPECT_EQ(r.exitCode, 2) << Joined(args);
    EXPECT_EQ(r.output, "") << Joined(args);
    EXPECT_EQ(r.errorOutput, "odls-mates: " + message + "\n") << Joined(args);
  }
};

// A list is written from its start: when it is the input, the checkpoint
// or a part of the run, under any name, the run is refused before anything
// is opened, and the file keeps its bytes.
TEST_F(MatesCommandLine, TheListIsNoFileOfTheRunUnderAnyName) {
  const std::string in = Write("in.txt", kFour);
  ASSERT_EQ(symlink(in.c_str(), Path("link").c_str()), 0);
  ASSERT_EQ(link(in.c_str(), Path("hard").c_str()), 0);
  const std::vector<std::string> parts = Parts();
  const std::string partBytes = Read(parts[0]);
  const std::string checkpoint = Path("ck");
  ASSERT_EQ(RunMates({"--census", "5", "--checkpoint", checkpoint}).exitCode, 0);
  const std::string checkpointBytes = Read(checkpoint);
  ASSERT_FALSE(checkpointBytes.empty());
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--list", in, in}, "--list and FILE name one file: " + in},
      {{"--list", Dir_ + "/./in.txt", in}, "--list and FILE name one file: " + Dir_ + "/./in.txt"},
      {{"--list", Path("link"), in}, "--list and FILE name one file: " + Path("link")},
      {{Path("link"), "--list", in}, "--list and FILE name one file: " + in},
      {{"--list", Path("hard"), in}, "--list and FILE name one file: " + Path("hard")},
      {{"--census", "5", "--checkpoint", checkpoint, "--list", "classes", checkpoint},
       "--list and --checkpoint name one file: " + checkpoint},
      {{"--census", "5", "--checkpoint", checkpoint, "--list", "classes", Path("./ck")},
       "--list and --checkpoint name one file: " + Path("./ck")},
      // A checkpoint not there yet is still the list's file.
      {{"--census", "5", "--checkpoint", Path("new"), "--list", "classes", Dir_ + "/./new"},
       "--list and --checkpoint name one file: " + Dir_ + "/./new"},
      {{"--merge", parts[0], parts[1], "--list", "classes", parts[0]},
       "--list and --merge name one file: " + parts[0]},
      {{"--merge", parts[0], parts[1], "--list", "classes", parts[1]},
       "--list and --merge name one file: " + parts[1]},
  };
  for (const auto& c : cases) ExpectUsage(c.args, c.message);
  EXPECT_EQ(Read(in), kFour);
  EXPECT_EQ(Read(parts[0]), partBytes);
  EXPECT_EQ(Read(checkpoint), checkpointBytes);
  EXPECT_FALSE(std::ifstream(Path("new")).good());
  // Another file beside them is a list like any other.
  const test::TRunResult r = RunMates({"--list", Path("in.txt.list"), in});
  EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
  EXPECT_EQ(Read(Path("in.txt.list")), "1 0123321010322301\n2 0123230132101032\n");
}

// One rule for every number: decimal digits alone, a leading zero read as
// decimal, never octal; a sign, a blank or a base prefix refused.
TEST_F(MatesCommandLine, NumbersAreDecimalDigitsAlone) {
  const std::string eight = Write("eight.txt", kEight);
  const std::string ten = Write("ten.txt", kTen);
  // 010 is ten, 08 eight: each run reads its square of that order.
  for (const auto& [order, file] :
       {std::pair<std::string, std::string>{"010", ten}, {"08", eight}, {"0008", eight}}) {
    const test::TRunResult r = RunMates({"-n", order, "--json", file});
    EXPECT_EQ(r.exitCode, 0) << order << ": " << r.errorOutput;
    EXPECT_EQ(r.errorOutput, "") << order;
    ASSERT_EQ(Lines(r.output).size(), 1u) << order << ": " << r.output;
    EXPECT_EQ(json::parse(r.output)["valid"], true) << order;
  }
  const test::TRunResult five = RunMates({"--census", "05", "--json"});
  ASSERT_EQ(five.exitCode, 0) << five.errorOutput;
  EXPECT_EQ(json::parse(five.output)["order"], 5);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--census", "010"}, "--census: Value 010 not in range 1 to 8"},
      {{"--census", "9"}, "--census: Value 9 not in range 1 to 8"},
      {{"-n", "011", eight}, "--order: Value 011 not in range 1 to 10"},
      {{"-n", "+4", eight}, "--order: '+4' is not a number of decimal digits"},
      {{"-n", "0x4", eight}, "--order: '0x4' is not a number of decimal digits"},
      {{"-n", " 4", eight}, "--order: ' 4' is not a number of decimal digits"},
      {{"-n", "4 ", eight}, "--order: '4 ' is not a number of decimal digits"},
      {{"-n", "", eight}, "--order: '' is not a number of decimal digits"},
      {{"--census", "+5"}, "--census: '+5' is not a number of decimal digits"},
      {{"--census", "0x5"}, "--census: '0x5' is not a number of decimal digits"},
      {{"-t", "+2", eight}, "--threads: '+2' is not a number of decimal digits"},
      {{"-t", " 2", eight}, "--threads: ' 2' is not a number of decimal digits"},
      {{"-t", "0x2", eight}, "--threads: '0x2' is not a number of decimal digits"},
      {{"-t", "99999999999999999999", eight},
       "--threads: Value 99999999999999999999 not in range 0 to 4096"},
  };
  for (const auto& c : cases) ExpectUsage(c.args, c.message);
}

// An empty FILE is a slip of the shell (an unset variable), not "none".
TEST_F(MatesCommandLine, AnEmptyPathIsAUsageError) {
  const std::string in = Write("in.txt", kFour);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--census", "5", "--checkpoint", ""}, "--checkpoint: an empty FILE"},
      {{"--census", "5", "--list", "classes", ""}, "--list: an empty FILE"},
      {{"--list", "", in}, "--list: an empty FILE"},
      {{""}, "an empty FILE"},
      {{"--merge", in, ""}, "--merge: an empty FILE"},
  };
  for (const auto& c : cases) ExpectUsage(c.args, c.message);
}

// Options come anywhere, also after --merge and among its files.
TEST_F(MatesCommandLine, OptionsMayFollowMerge) {
  const std::vector<std::string> parts = Parts();
  const test::TRunResult first =
      RunMates({"--merge", parts[0], parts[1], "--json", "--list", "classes", Path("a")});
  ASSERT_EQ(first.exitCode, 0) << first.errorOutput;
  json figures = json::parse(first.output);
  figures.erase("seconds");
  EXPECT_EQ(figures["complete"], true);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--merge", "--json", parts[0], parts[1]},
        {"--merge", parts[0], "--json", parts[1]},
        {"--json", parts[0], "--merge", parts[1]},
        {"--merge", "--list", "classes", Path("b"), "--json", parts[0], parts[1]},
        {"--merge=" + parts[0], parts[1], "--json"}}) {
    const test::TRunResult r = RunMates(args);
    ASSERT_EQ(r.exitCode, 0) << Joined(args) << ": " << r.errorOutput;
    EXPECT_EQ(r.errorOutput, "");
    json got = json::parse(r.output);
    got.erase("seconds");
    EXPECT_EQ(got, figures) << Joined(args);
  }
  EXPECT_EQ(Read(Path("b")), Read(Path("a")));
  ExpectUsage({"--merge"}, "--merge: 1 required FILE... missing");
  ExpectUsage({"--merge", "--json"}, "--merge: 1 required FILE... missing");
}

// Past a file size limit the write fails and the run ends with exit 3
// naming the file, never with SIGXFSZ.
TEST_F(MatesCommandLine, AFileSizeLimitIsAWriteErrorNotASignal) {
  std::string many;
  for (int k = 0; k < 200; ++k) many += kFour;
  const std::string in = Write("many.txt", many);
  const std::string list = Path("list.txt");
  const std::string checkpoint = Path("run.checkpoint");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{in}, "standard output: write error"},
      {{"--list", list, in}, list + ": write error"},
      {{"--census", "7", "--checkpoint", checkpoint}, checkpoint + ": write error"},
  };
  for (const auto& c : cases) {
    test::TRunSetup setup;
    setup.args = c.args;
    setup.out = test::TStdout::kFile;
    setup.outputFile = Path("out.txt");
    setup.limits = {{RLIMIT_FSIZE, 1024}};
    setup.timeoutSeconds = 600;
    const test::TRunResult r = test::RunOdls(setup);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.signal, 0) << Joined(c.args);
    EXPECT_EQ(r.exitCode, 3) << Joined(c.args);
    EXPECT_EQ(r.errorOutput, "odls-mates: " + c.message + "\n") << Joined(c.args);
  }
}

// A list that is standard output itself (/dev/stdout, or the very file
// standard output was sent to) goes out through it, before the report:
// a second open of the file would write over one with the other.
TEST_F(MatesCommandLine, AListToStandardOutputKeepsBothInTheFile) {
  const std::string in = Write("in.txt", kFour);
  const std::string mates = "1 0123321010322301\n2 0123230132101032\n";
  const test::TRunResult piped = RunMates({in});
  ASSERT_EQ(piped.exitCode, 0);
  const test::TRunResult census = RunMates({"--census", "5", "--list", "classes", Path("c")});
  ASSERT_EQ(census.exitCode, 0);
  const std::string classes = Read(Path("c"));
  ASSERT_FALSE(classes.empty());
  const std::string out = Path("out.txt");
  for (const std::string& name : {std::string("/dev/stdout"), out}) {
    SCOPED_TRACE(name);
    test::TRunSetup setup;
    setup.out = test::TStdout::kFile;
    setup.outputFile = out;
    setup.args = {"--list", name, in};
    test::TRunResult r = test::RunOdls(setup);
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    EXPECT_EQ(Read(out), mates + piped.output);
    setup.args = {"--census", "5", "--list", "classes", name};
    r = test::RunOdls(setup);
    EXPECT_EQ(r.exitCode, 0) << r.errorOutput;
    const std::string text = Read(out);
    ASSERT_GE(text.size(), classes.size());
    EXPECT_EQ(text.substr(text.size() - classes.size()), classes);
    EXPECT_EQ(text.rfind("census of pairs of order 5\n", 0), 0u) << text;
  }
}

// An input that cannot be read gives its line on standard error and no
// summary: the figures of nothing read would pass for the file's.
TEST_F(MatesCommandLine, AnUnreadableInputHasNoSummary) {
  for (const std::string& path : {Path("none.txt"), Dir_}) {
    const test::TRunResult r = RunMates({"--list", Path("list"), path});
    EXPECT_EQ(r.exitCode, 1) << path;
    EXPECT_EQ(r.output, "") << path;
    EXPECT_EQ(r.errorOutput, "odls-mates: " + path + ": cannot be read\n");
    EXPECT_FALSE(std::ifstream(Path("list")).good()) << "no list begun";
  }
}

// The threads are capped as odls-census caps them: two per core, more cut
// with a line, the results those of one thread.
TEST_F(MatesCommandLine, ThreadsAboveTwoPerCoreAreCutWithALine) {
  const unsigned cap = 2 * std::max(1u, std::thread::hardware_concurrency());
  const std::string in = Write("in.txt", kFour);
  const test::TRunResult one = RunMates({"-t", "1", in});
  ASSERT_EQ(one.exitCode, 0);
  const test::TRunResult cut = RunMates({"-t", "4096", in});
  EXPECT_EQ(cut.exitCode, 0);
  EXPECT_EQ(cut.errorOutput,
            "odls-mates: --threads 4096: cut to " + std::to_string(cap) + ", two per core\n");
  EXPECT_EQ(cut.output, one.output);
  const test::TRunResult atCap = RunMates({"-t", std::to_string(cap), in});
  EXPECT_EQ(atCap.errorOutput, "");
  EXPECT_EQ(atCap.output, one.output);
  const test::TRunResult help = RunMates({"--help"});
  EXPECT_NE(help.output.find("cut to " + std::to_string(cap) + ","), std::string::npos);
  for (const std::string& line : Lines(help.output)) EXPECT_LE(line.size(), 80u) << line;
}

// The manual page names every map of the group the program's main classes
// are orbits of: the mirror as well as the transpose.
TEST(MatesManualPage, TheMainClassMapsIncludeTheMirror) {
  std::ifstream in(std::string(ODLS_SOURCE_DIR) + "/man/odls-mates.1");
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  const std::size_t at = page.find("The maps that keep the rows");
  ASSERT_NE(at, std::string::npos);
  const std::string paragraph = page.substr(at, page.find(".PP", at) - at);
  for (const char* word : {"transpose", "mirror", "N \\-1\\- c"}) {
    EXPECT_NE(paragraph.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace odls::mates
