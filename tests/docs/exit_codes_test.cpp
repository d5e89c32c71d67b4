// The exit codes are documented twice, in the README's "Input and exit codes"
// table and under EXIT STATUS in the manual page; both must name the same
// codes.  Each code cell may hold several codes ("104 / 105") and ranges
// ("other 1..255"); the codes are compared as sets, in their written form.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace odls {
namespace {

using TCodes = std::set<std::string>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every code or range of codes ("1..255") in `cell`.
void AddCodes(const std::string& cell, TCodes& codes) {
  const auto isDigit = [&](std::size_t at) {
    return at < cell.size() && std::isdigit(static_cast<unsigned char>(cell[at])) != 0;
  };
  const auto digitsFrom = [&](std::size_t at) {
    while (isDigit(at)) ++at;
    return at;
  };
  for (std::size_t at = 0; at < cell.size();) {
    if (!isDigit(at)) {
      ++at;
      continue;
    }
    std::size_t end = digitsFrom(at);
    if (cell.compare(end, 2, "..") == 0 && isDigit(end + 2)) end = digitsFrom(end + 2);
    codes.insert(cell.substr(at, end - at));
    at = end;
  }
}

// The first cells of the table under the heading "## Input and exit codes".
TCodes ReadmeExitCodes(const std::string& readme) {
  TCodes codes;
  std::istringstream lines(readme);
  std::string line;
  bool inSection = false;
  bool inTable = false;
  while (std::getline(lines, line)) {
    if (line.rfind("## ", 0) == 0) {
      if (inSection) break;
      inSection = line == "## Input and exit codes";
      continue;
    }
    if (!inSection) continue;
    if (line.rfind("|", 0) != 0) {
      if (inTable) break;  // the table has ended
      continue;
    }
    const std::string cell = line.substr(1, line.find('|', 1) - 1);
    if (!inTable) {
      inTable = true;  // the header row
      continue;
    }
    if (cell.find_first_not_of("- ") == std::string::npos) continue;  // the rule below it
    AddCodes(cell, codes);
  }
  return codes;
}

// The tags of the .TP paragraphs under .SH "EXIT STATUS" (a ".B code" line
// after each .TP).
TCodes ManPageExitCodes(const std::string& page) {
  TCodes codes;
  std::istringstream lines(page);
  std::string line;
  bool inSection = false;
  bool afterTp = false;
  while (std::getline(lines, line)) {
    if (line.rfind(".SH", 0) == 0) {
      if (inSection) break;
      inSection = line == ".SH \"EXIT STATUS\"";
      continue;
    }
    if (!inSection) continue;
    if (afterTp) AddCodes(line, codes);
    afterTp = line == ".TP";
  }
  return codes;
}

std::string Listed(const TCodes& codes) {
  std::string text;
  for (const std::string& c : codes) text += c + " ";
  return text;
}

TEST(ExitCodesTest, TheManualPageAndTheReadmeNameTheSameCodes) {
  const TCodes readme = ReadmeExitCodes(ReadFile(ODLS_SOURCE_DIR "/README.md"));
  const TCodes page = ManPageExitCodes(ReadFile(ODLS_SOURCE_DIR "/man/odls.1"));
  // Both lists were found: the normal end and the failures named in the dialogue.
  for (const char* code : {"0", "106", "104", "105", "227"}) {
    EXPECT_TRUE(readme.count(code) == 1) << code << " not in the README: " << Listed(readme);
    EXPECT_TRUE(page.count(code) == 1) << code << " not in the manual page: " << Listed(page);
  }
  EXPECT_EQ(Listed(page), Listed(readme));
}

// The readers take every code of a cell and only the codes of their section.
TEST(ExitCodesTest, ReadersTakeTheCodesOfTheirTableOnly) {
  const std::string readme =
      "## Speed\n\n| code | cause |\n|---|---|\n| 9 | elsewhere |\n\n"
      "## Input and exit codes\n\nFailures end with code 3:\n\n"
      "| code | cause |\n|---|---|\n| 0 | fine |\n| 104 / 105 | closed |\n"
      "| other 1..255 | an OS error, e.g. 28 |\n\nAfter the table: 7\n\n## Layout\n| 8 | x |\n";
  EXPECT_EQ(Listed(ReadmeExitCodes(readme)), Listed({"0", "1..255", "104", "105"}));

  const std::string page =
      ".SH DESCRIPTION\n.TP\n.B 9\nnot an exit code.\n"
      ".SH \"EXIT STATUS\"\nThe status is 0 or an error number:\n"
      ".TP\n.B 0\nnormal end, also 4 and 5.\n.TP\n.B 1..255\nother, e.g. 28.\n"
      ".SH EXAMPLES\n.TP\n.B 8\n";
  EXPECT_EQ(Listed(ManPageExitCodes(page)), Listed({"0", "1..255"}));
}

}  // namespace
}  // namespace odls
