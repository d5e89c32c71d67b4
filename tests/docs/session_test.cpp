// The session of choice 2 is shown twice: in the README under "## A session",
// as a terminal shows it, and under EXAMPLES in the manual page, with the
// choice piped in.  Both must be the program's own output line for line:
// the built program runs with the input "2" and an empty line, and its lines
// (CR LF) are compared with the documents' (LF), the measured frequency and
// the paces aside, which differ from run to run.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/program_runner.h"
#include "support/text_match.h"

namespace odls {
namespace {

using test::Printable;
using TLines = std::vector<std::string>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TLines SplitLines(const std::string& text) {
  TLines lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The code block (lines indented by four blanks, with the empty lines inside
// it) that follows the heading "## A session", without its indent.
TLines ReadmeSession(const std::string& readme) {
  TLines session;
  bool inSection = false;
  for (const std::string& line : SplitLines(readme)) {
    if (line.rfind("## ", 0) == 0) {
      if (inSection) break;
      inSection = line == "## A session";
      continue;
    }
    if (!inSection) continue;
    if (line.empty()) {
      if (!session.empty()) session.push_back(line);
      continue;
    }
    if (line.rfind("    ", 0) != 0) {
      if (!session.empty()) break;  // the paragraph after the block
      continue;
    }
    session.push_back(line.substr(4));
  }
  while (!session.empty() && session.back().empty()) session.pop_back();
  return session;
}

// A line of the manual page's source as it reads rendered: the escapes that
// an example uses replaced by their characters.  Any other escape leaves
// `why` set, so that a reading this cannot follow fails instead of passing.
std::string Unescaped(const std::string& line, std::string& why) {
  struct TEscape {
    std::string_view source, text;
  };
  static constexpr TEscape kEscapes[] = {
      {"\\-", "-"}, {"\\e", "\\"}, {"\\(aq", "'"}, {"\\ ", " "}, {"\\&", ""},
  };
  std::string text;
  for (std::size_t at = 0; at < line.size();) {
    if (line[at] != '\\') {
      text += line[at++];
      continue;
    }
    const TEscape* escape = std::find_if(
        std::begin(kEscapes), std::end(kEscapes),
        [&](const TEscape& e) { return line.compare(at, e.source.size(), e.source) == 0; });
    if (escape == std::end(kEscapes)) {
      why = "an escape the reader does not know in: " + line;
      return text;
    }
    text += escape->text;
    at += escape->source.size();
  }
  return text;
}

// The first example under .SH EXAMPLES, between .EX and .EE, unescaped: its
// first line (the shell command) in `command`, the rest returned.
TLines ManPageSession(const std::string& page, std::string& command, std::string& why) {
  TLines session;
  bool inSection = false;
  bool inExample = false;
  for (const std::string& line : SplitLines(page)) {
    if (line.rfind(".SH", 0) == 0) {
      if (inSection) break;
      inSection = line == ".SH EXAMPLES";
      continue;
    }
    if (!inSection) continue;
    if (line == ".EX") {
      inExample = true;
      continue;
    }
    if (!inExample) continue;
    if (line == ".EE") break;
    if (line.rfind(".\\\"", 0) == 0) continue;  // a comment
    const std::string text = Unescaped(line, why);
    if (!why.empty()) return {};
    if (command.empty()) {
      command = text;
    } else {
      session.push_back(text);
    }
  }
  return session;
}

// The lines of the program's output, each of which must end in CR LF.
TLines ProgramLines(const std::string& output, std::string& why) {
  TLines lines;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t end = output.find("\r\n", at);
    if (end == std::string::npos || output.find('\n', at) < end) {
      why = "a line without CR LF at byte " + std::to_string(at);
      return lines;
    }
    lines.push_back(output.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The line with the figures that vary from run to run, the frequency and the
// pace, each written as d+.dd, replaced by '#'.  Figures of another form stay,
// so that a document showing one differs from every run.
std::string Masked(const std::string& line) {
  std::string masked = line;
  for (const std::string_view before : {"Current CPU frequency is ", ", pace: "}) {
    const std::size_t at = masked.find(before);
    if (at == std::string::npos) continue;
    std::string_view rest = std::string_view(masked).substr(at + before.size());
    const std::size_t figureLength = rest.size();
    if (!test::EatReal2(rest)) continue;
    masked.replace(at + before.size(), figureLength - rest.size(), "#");
  }
  return masked;
}

// The documented lines against the program's, masked, with the line numbers
// of the document in the messages.
void ExpectSameLines(const TLines& documented, const TLines& program, const char* document) {
  SCOPED_TRACE(document);
  for (std::size_t k = 0; k < std::max(documented.size(), program.size()); ++k) {
    const std::string shown = k < documented.size() ? Masked(documented[k]) : "(no line)";
    const std::string written = k < program.size() ? Masked(program[k]) : "(no line)";
    EXPECT_EQ(Printable(shown), Printable(written)) << "session line " << k + 1;
  }
}

TEST(SessionTest, TheDocumentedSessionsAreTheProgramsOutput) {
  test::TRunSetup setup;
  setup.input = "2\n\n";
  setup.timeoutSeconds = 120;
  const test::TRunResult run = test::RunOdls(setup);
  ASSERT_TRUE(run.error.empty()) << run.error;
  ASSERT_FALSE(run.timedOut);
  ASSERT_EQ(run.exitCode, 0) << Printable(run.output);
  ASSERT_EQ(Printable(run.errorOutput), "");
  std::string why;
  const TLines piped = ProgramLines(run.output, why);
  ASSERT_EQ(why, "") << Printable(run.output);
  ASSERT_GT(piped.size(), 20u) << "the two squares and their reports";

  // The manual page pipes the choice in: nothing echoes it, and the search's
  // output follows the prompt on its line.
  std::string command;
  const TLines page = ManPageSession(ReadFile(ODLS_SOURCE_DIR "/man/odls.1"), command, why);
  ASSERT_EQ(why, "");
  EXPECT_EQ(command, "$ printf '2\\n' | odls") << "the example's input is the choice 2";
  ExpectSameLines(page, piped, "man/odls.1");

  // On the README's terminal the typed choice shows after the prompt, and its
  // Enter ends that line; the session stops before the final wait's Enter.
  const std::size_t prompt = run.output.find(test::kMenu);
  ASSERT_NE(prompt, std::string::npos) << Printable(run.output);
  std::string screen = run.output;
  screen.insert(prompt + test::kMenu.size(), "2\r\n");
  const TLines terminal = ProgramLines(screen, why);
  ASSERT_EQ(why, "");
  ExpectSameLines(ReadmeSession(ReadFile(ODLS_SOURCE_DIR "/README.md")), terminal, "README.md");
}

// The readers take the block of their section only, keep the empty lines and
// the trailing blanks inside it, and refuse an escape they cannot read.
TEST(SessionTest, ReadersTakeTheSessionOfTheirSectionOnly) {
  const std::string readme =
      "## Quick start\n\n    make run\n\n## A session\n\n    first \n\n      second\n\n"
      "After the block.\n\n    not the session\n## Input\n\n    nor this\n";
  EXPECT_EQ(ReadmeSession(readme), (TLines{"first ", "", "  second"}));

  std::string command, why;
  const std::string page =
      ".SH DESCRIPTION\n.EX\nnot an example\n.EE\n.SH EXAMPLES\nText.\n.RS\n.EX\n"
      "$ printf \\(aq2\\en\\(aq | odls\nA:\\ \n.\\\" a comment\n \\-1 \\&x\n.EE\n.RE\n"
      ".EX\n$ the second example\n.EE\n";
  EXPECT_EQ(ManPageSession(page, command, why), (TLines{"A: ", " -1 x"}));
  EXPECT_EQ(why, "");
  EXPECT_EQ(command, "$ printf '2\\n' | odls");

  command.clear();
  ManPageSession(".SH EXAMPLES\n.EX\n$ odls\n\\fBbold\\fP\n.EE\n", command, why);
  EXPECT_NE(why, "") << "an unknown escape must not be read as text";
}

// Only the frequency and the pace, in the form d+.dd, are masked; line ends
// other than CR LF are refused.
TEST(SessionTest, OnlyTheVaryingFiguresAreMasked) {
  const struct {
    std::string line, masked;
  } cases[] = {
      {"Current CPU frequency is 2.45 GHz", "Current CPU frequency is # GHz"},
      {"Current CPU frequency is 2.4 GHz", "Current CPU frequency is 2.4 GHz"},
      {"ODLS found: 12, pace: 1234.50 ODLS/s", "ODLS found: 12, pace: # ODLS/s"},
      {"ODLS found: 12, pace: fast ODLS/s", "ODLS found: 12, pace: fast ODLS/s"},
      {" 0 1 2 3 4 5 6 7", " 0 1 2 3 4 5 6 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(Masked(c.line), c.masked) << c.line;

  std::string why;
  EXPECT_EQ(ProgramLines("a\r\n\r\nb\r\n", why), (TLines{"a", "", "b"}));
  EXPECT_EQ(why, "");
  for (const std::string output : {"a\r\nb\n", "a\r\nb", "a\nb\r\n"}) {
    why.clear();
    ProgramLines(output, why);
    EXPECT_NE(why, "") << Printable(output);
  }
}

}  // namespace
}  // namespace odls
