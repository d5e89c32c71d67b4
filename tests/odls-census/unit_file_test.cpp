// The reader of unit lines shared by checkpoints and part files: every unit
// the engine gives reads back as it was, and every count edited by hand is
// refused with its reason, whether or not the edit keeps the sums.
#include "odls-census/unit_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "census/census.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

// Runs scheme class cls of order n as piece 0 of 1, so the result covers the class whole. The
// figures expected further down, such as 64 squares for class 5 of order 7, are those of whole
// classes.
TUnitResult Unit(int n, int cls) {
  TSearchOptions options;
  options.Workers = 0;
  return RunCensusUnit(TCensusUnit{n, cls, 0, 1}, options);
}

// Folds the outcome into one string, so that a case needs a single comparison: the reason when the
// unit is refused, and the word "read" when it is accepted. An edit that slips through then fails
// with "read" beside the reason expected.
std::string Why(const json& value, int order) {
  TUnitResult unit;
  std::string error;
  if (UnitFromJson(value, order, unit, error)) return "read";
  return error;
}

TEST(UnitLines, EveryUnitOfOrdersOneToSevenReadsBackAsItWas) {
  for (int n = 1; n <= 7; ++n) {
    for (const TCensusUnit& u : CensusUnits(n)) {
      // Unit fixes the piece at 0 of 1, so only the class is taken from u.
      const TUnitResult unit = Unit(n, u.Class);
      TUnitResult back;
      std::string error;
      // The unit goes through its text and back, as it would through a file, so a value lost in
      // printing or parsing shows too. The assertion stops here on a refusal, since back means
      // nothing then.
      ASSERT_TRUE(UnitFromJson(json::parse(UnitToJson(unit).dump()), n, back, error))
          << "order " << n << " class " << u.Class << ": " << error;
      EXPECT_EQ(back, unit) << "order " << n << " class " << u.Class;
    }
  }
}

// Order 7: the transpose's class 5 holds 64 squares in two main classes of
// 32, all of them DSODLS; class 12 holds 96 in three classes, 32 of a class
// of 64 among them; class 21 holds 8 of each of two classes of 32.
TEST(UnitLines, EditedCountsAreRefusedWithTheirReason) {
  // The number is pinned because the expected messages below quote class 5 literally.
  const int transposeClass = SchemeClassOf(TransposeScheme(7));
  ASSERT_EQ(transposeClass, 5);
  // Three starting points for the edits: the transpose's class, where squares are DSODLS; a class
  // that has squares but no DSODLS; and a class with no squares at all.
  const json transpose = UnitToJson(Unit(7, 5));
  const json twelve = UnitToJson(Unit(7, 12));
  const json none = UnitToJson(Unit(7, 0));
  // The edits below are written against these figures. In class 12 the first main class has 64
  // squares of which the unit holds 32, which leaves room for a wrong count that still lies within
  // the class size.
  ASSERT_EQ(transpose["squares"], 64);
  ASSERT_EQ(twelve["squares"], 96);
  ASSERT_EQ(twelve["main_classes"][0][1], 64);
  ASSERT_EQ(twelve["main_classes"][0][2], 32);
  ASSERT_EQ(none["squares"], 0);
  // The canonical forms come from the engine's result and are quoted in the expected messages,
  // which is why the reasons in the table are built at run time.
  const std::string first = transpose["main_classes"][0][0].get<std::string>();
  const std::string of12 = twelve["main_classes"][0][0].get<std::string>();
  using TEdit = std::function<void(json&)>;
  // Each case names a base unit, an edit made on a copy of it, and the complete message expected.
  // Where an edit breaks several rules at once, the message also fixes which check speaks first:
  // with "squares" set to 0, the range of "dsodls" is reported before the sum over the main
  // classes.
  const struct {
    const char* name;
    const json* unit;
    TEdit edit;
    std::string why;
  } cases[] = {
      {"squares + 1", &transpose, [](json& u) { u["squares"] = 65; },
       "\"squares\" is 65, its main classes hold 64"},
      {"squares 0", &transpose, [](json& u) { u["squares"] = 0; },
       "\"dsodls\" 64 is not a count (a whole number from 0 to 0)"},
      {"squares negative", &transpose, [](json& u) { u["squares"] = -24; },
       "\"squares\" -24 is not a count (a whole number from 0 to 18446744073709551615)"},
      {"squares fractional", &transpose, [](json& u) { u["squares"] = 24.5; },
       "\"squares\" 24.5 is not a count (a whole number from 0 to 18446744073709551615)"},
      {"squares as text", &transpose, [](json& u) { u["squares"] = "64"; },
       "\"squares\" \"64\" is not a count (a whole number from 0 to 18446744073709551615)"},
      {"nodes negative", &transpose, [](json& u) { u["nodes"] = -1; },
       "\"nodes\" -1 is not a count (a whole number from 0 to 18446744073709551615)"},
      {"class negative", &transpose, [](json& u) { u["class"] = -5; },
       "\"class\" -5 is not a count (a whole number from 0 to 2147483647)"},
      {"no such class", &transpose, [](json& u) { u["class"] = 25; },
       "class 25 piece 0/1 is not a unit of the order-7 census"},
      {"no such piece", &transpose, [](json& u) { u["pieces"] = 2; },
       "class 5 piece 0/2 is not a unit of the order-7 census"},
      {"seconds negative", &transpose, [](json& u) { u["seconds"] = -1.5; },
       "\"seconds\" is not a number from 0"},
      {"no squares", &transpose, [](json& u) { u.erase("squares"); }, "no \"squares\""},
      {"a main class's count + 1, the squares too", &transpose,
       [](json& u) {
         // Count and sum rise together (33 + 32 = 65), so the sum check has nothing to object to.
         // The main class has only 32 squares, though, and 33 falls outside the range that size
         // allows.
         u["main_classes"][0][2] = 33;
         u["squares"] = 65;
       },
       "main class '" + first + "': the squares 33 is not a count (a whole number from 0 to 32)"},
      {"a main class's count + 1 within its size, the squares too", &twelve,
       [](json& u) {
         // Here 33 is within the class size of 64 and the sum agrees (33 + 64 = 97), so neither
         // range nor sum can refuse it. Only the number of the main class's squares that truly lie
         // in scheme class 12 does.
         u["main_classes"][0][2] = 33;
         u["squares"] = 97;
       },
       "main class '" + of12 + "' holds 32 squares of scheme class 12, not 33"},
      {"a main class's count - 1 in a whole unit, the squares too", &twelve,
       [](json& u) {
         // The same edit downwards: 31 + 64 = 95 agrees with the total, and a count that is too
         // low must be refused just as one that is too high.
         u["main_classes"][0][2] = 31;
         u["squares"] = 95;
       },
       "main class '" + of12 + "' holds 32 squares of scheme class 12, not 31"},
      {"a main class dropped", &transpose,
       [](json& u) { u["main_classes"].erase(u["main_classes"].begin()); },
       "\"squares\" is 64, its main classes hold 32"},
      {"a main class twice", &transpose,
       [](json& u) { u["main_classes"][1] = u["main_classes"][0]; },
       "main class '" + first + "' comes twice or out of order"},
      {"the main classes out of order", &transpose,
       [](json& u) { std::swap(u["main_classes"][0], u["main_classes"][1]); },
       "main class '" + first + "' comes twice or out of order"},
      {"a class size edited", &transpose, [](json& u) { u["main_classes"][0][1] = 64; },
       "main class '" + first + "' has 32 normalised squares, not 64"},
      {"dsodls 1000", &transpose, [](json& u) { u["dsodls"] = 1000; },
       "\"dsodls\" 1000 is not a count (a whole number from 0 to 64)"},
      {"a class's dsodls - 1, the unit's too", &transpose,
       [](json& u) {
         // The unit's total follows the edit (31 + 32 = 63), so the refusal has to come from the
         // main class's own number of DSODLS.
         u["main_classes"][0][3] = 31;
         u["dsodls"] = 63;
       },
       "main class '" + first + "' holds 32 DSODLS, not 31"},
      {"dsodls outside the transpose's class", &twelve,
       [](json& u) {
         // Class 12 is not the transpose's class, so even one DSODLS is too many there, although
         // the total has been made to match.
         u["main_classes"][0][3] = 1;
         u["dsodls"] = 1;
       },
       "main class '" + of12 + "' holds 0 DSODLS, not 1"},
      {"holds_transpose off", &transpose, [](json& u) { u["holds_transpose"] = false; },
       "\"holds_transpose\" is false for the transpose's class"},
      {"holds_transpose on", &none, [](json& u) { u["holds_transpose"] = true; },
       "\"holds_transpose\" is true, and the transpose's class is 5"},
      {"a class of no square of the scheme", &none,
       [&](json& u) {
         // A genuine main class, borrowed from class 5, is put into a class that has none.
         // "squares" stays 0 while the list now adds up to 1, yet the message is about the main
         // class: its own count is checked before the sum.
         u["main_classes"] = json::array({json::array({first, 32, 1, 0})});
       },
       "main class '" + first + "' holds 0 squares of scheme class 0, not 1"},
      {"not normalised", &transpose,
       [](json& u) {
         // Each symbol s becomes 6 - s, so the first row 0123456 turns into 6543210. Renaming
         // symbols keeps the square diagonal Latin, which leaves the order of the first row as the
         // thing to refuse.
         std::string digits = u["main_classes"][0][0].get<std::string>();
         for (char& c : digits) c = static_cast<char>('0' + (6 - (c - '0')));
         u["main_classes"][0][0] = digits;
       },
       "main class '" +
           [&] {
             // The same renaming applied to the untouched form gives the digits that the message
             // must quote.
             std::string digits = first;
             for (char& c : digits) c = static_cast<char>('0' + (6 - (c - '0')));
             return digits;
           }() +
           "' is not normalised (its first row is not 0..6)"},
      {"a main class of a short square", &transpose,
       [](json& u) { u["main_classes"][0][0] = "0123456"; },
       "'0123456' is not a square of order 7 (a diagonal Latin square)"},
      {"a main class without its counts", &transpose,
       [&](json& u) {
         // The fourth entry, the DSODLS count, is left off, and the message prints the array just
         // as it was read.
         u["main_classes"][0] = json::array({first, 32, 32});
       },
       "main class [\"" + first + "\",32,32] is not [canonical form, class size, squares, dsodls]"},
      {"not an object", &transpose, [](json& u) { u = json::array(); },
       "not a unit result (a JSON object)"},
  };
  for (const auto& c : cases) {
    json edited = *c.unit;
    // The edit works on a copy, so the base units stay whole for the cases that follow.
    c.edit(edited);
    // Printing and parsing again gives the numbers the types a file would give them: the 65
    // assigned in C++ is a signed integer, while the parser stores a non-negative one as unsigned.
    // EXPECT rather than ASSERT lets the remaining cases run after a failure.
    EXPECT_EQ(Why(json::parse(edited.dump()), 7), c.why) << c.name;
  }
}

// A main class left out of a unit with its squares taken off the sums
// reads as a unit, but another unit that meets the class shows it.
TEST(UnitLines, AMainClassLeftOutShowsWhereAnotherUnitMeetsIt) {
  std::vector<TUnitResult> units;
  // One unit for each class in ascending order, so that the index into units is the class number;
  // units[5] and the expected indexes below depend on it.
  for (const TCensusUnit& u : CensusUnits(7)) units.push_back(Unit(7, u.Class));
  std::size_t lacking = 0;
  std::size_t listing = 0;
  std::string why;
  // The untouched units must agree first, otherwise the refusal further down would not prove that
  // the missing class caused it.
  EXPECT_TRUE(CheckMainClassesAcross(units, lacking, listing, why)) << why;
  // Class 5 (the transpose's) without its first main class, which classes
  // 12, 13, 21, 22 and 23 meet too.
  TUnitResult& transpose = units[5];
  // A copy, not a reference: the erase on the next line would leave a reference to the first
  // element pointing at another class.
  const TUnitClass dropped = transpose.MainClasses.front();
  transpose.MainClasses.erase(transpose.MainClasses.begin());
  // Both totals follow the class out (64 - 32 = 32 squares, and the same for DSODLS), so that the
  // unit still agrees with itself.
  transpose.Squares -= dropped.Squares;
  transpose.Dsodls -= dropped.Dsodls;
  TUnitResult back;
  // Read alone, the shortened unit is accepted, since its sums hold and each class it still lists
  // is right.
  ASSERT_TRUE(UnitFromJson(json::parse(UnitToJson(transpose).dump()), 7, back, why)) << why;
  EXPECT_FALSE(CheckMainClassesAcross(units, lacking, listing, why));
  // lacking and listing are indexes into units: the unit without the class, and the first of those
  // that do list it, 12 before 13, 21, 22 and 23.
  EXPECT_EQ(lacking, 5u);
  EXPECT_EQ(listing, 12u);
  EXPECT_EQ(why,
            "class 5 lacks main class '" + dropped.Canonical + "', which holds 32 of its squares");
  // Without the units that meet it, nothing shows.
  const std::vector<TUnitResult> few(units.begin(), units.begin() + 12);
  // The first twelve units are classes 0 to 11, so the shortened class 5 is still among them but
  // no unit that lists the dropped class is.
  EXPECT_TRUE(CheckMainClassesAcross(few, lacking, listing, why));
}

// The cyclic square (r + c) mod 5 is Latin with its main diagonal whole and
// its anti-diagonal constant, normalised and its own CanonicalForm (which
// does not look at the diagonals): only the anti-diagonal tells it is no
// square of any main class.
TEST(UnitLines, ACanonicalFormNotDiagonalLatinByItsAntiDiagonalAloneIsRefused) {
  std::string cyclic;
  for (int r = 0; r < 5; ++r) {
    // Cell (r, c) holds (r + c) mod 5, written row by row: 01234, 12340 and so on. The main
    // diagonal reads 0, 2, 4, 1, 3; on the anti-diagonal r + c is 4 in each row.
    for (int c = 0; c < 5; ++c) cyclic += static_cast<char>('0' + (r + c) % 5);
  }
  TSquare square;
  // These two assertions rule out the other grounds for refusal: the digits are accepted as a
  // square, and the square is its own canonical form.
  ASSERT_TRUE(SquareFromDigits(5, cyclic, square));
  ASSERT_EQ(CanonicalForm(square), square);
  // Written by hand, since the engine would not give such a unit. Its totals match its one main
  // class (1 square, 0 DSODLS), so no sum is reported in place of the square.
  const json unit = {{"class", 1},
                     {"piece", 0},
                     {"pieces", 1},
                     {"squares", 1},
                     {"holds_transpose", false},
                     {"dsodls", 0},
                     {"nodes", 10},
                     {"seconds", 0.5},
                     {"main_classes", json::array({json::array({cyclic, 4, 1, 0})})}};
  EXPECT_EQ(Why(unit, 5), "'" + cyclic + "' is not a square of order 5 (a diagonal Latin square)");
}

// Order 9's class 58 in its 64 pieces: each piece lists only the main
// classes it meets, so no piece may be taken for the whole class when the
// pieces are checked against each other; the file of all of them reads.
TEST(UnitLines, TheUnitsOfAClassInPiecesReadAsAFile) {
  const int pieces = PiecesOf(9);
  // The count is pinned because the number of units read at the end is compared with 64.
  ASSERT_EQ(pieces, 64);
  TSearchOptions options;
  options.Workers = 4;
  std::string text = "{\"run\":0}\n";
  // A set, because several pieces may meet the same main class and it must count once.
  std::set<std::string> listed;
  std::size_t least = std::numeric_limits<std::size_t>::max();
  for (int q = 0; q < pieces; ++q) {
    const TUnitResult unit = RunCensusUnit(TCensusUnit{9, 58, q, pieces}, options);
    for (const TUnitClass& c : unit.MainClasses) listed.insert(c.Canonical);
    least = std::min(least, unit.MainClasses.size());
    text += UnitToJson(unit).dump() + "\n";
  }
  // The pieces list the class's 110 main classes among them, none all.
  ASSERT_EQ(listed.size(), 110u);
  // least is the shortest list of any piece. Being below 110, it shows that at least one piece
  // lacks a class which another lists, the situation the reader has to accept.
  ASSERT_LT(least, listed.size());
  // A stand-alone header check that ignores the header's content: order 9 and part 0 of 1, the
  // part to which each unit belongs.
  const THeaderCheck check = [](const json&, int& order, io::TPart& part, std::string&) {
    order = 9;
    part = io::TPart{0, 1};
    return true;
  };
  TUnitFile file;
  std::string error;
  EXPECT_TRUE(ReadUnitFile("F", text, "part", check, TLastLine::kWhole, file, error)) << error;
  EXPECT_EQ(file.Units.size(), 64u);
}

TEST(UnitLines, TheFileReaderDropsOnlyALastLineWithoutItsNewline) {
  const std::string header = "{\"run\":1}\n";
  // The part comes from the header: {"run":1} stands for part 1/2. A first line that is no JSON is
  // expected to give "no run" as well, so the value may be something other than an object and is
  // tested for that before "run" is fetched.
  const THeaderCheck check = [](const json& value, int& order, io::TPart& part, std::string& why) {
    if (!value.is_object() || !value.contains("run")) {
      why = "no run";
      return false;
    }
    order = 5;
    part = io::TPart{value["run"].get<int>(), 2};
    return true;
  };
  std::vector<std::string> lines;
  // The lines are kept by class number, so lines[2] is class 2, the unit that does not belong to
  // part 1/2.
  for (const TCensusUnit& u : CensusUnits(5)) lines.push_back(UnitToJson(Unit(5, u.Class)).dump());
  // Part 1/2: the units at odd positions.
  const std::string one = lines[1];
  const std::string three = lines[3];
  // An empty error means that the text must be read. For a refused text the two counts are not
  // compared.
  const struct {
    const char* name;
    std::string text;
    TLastLine last;
    std::string error;
    std::size_t units;
    // The bytes up to the end of the last line kept, where 0 stands for the whole text. With the
    // last line dropped it is the header, the first unit and 1 for that unit's newline, as header
    // already ends in its own.
    std::size_t whole;
  } cases[] = {
      {"whole lines", header + one + "\n" + three + "\n", TLastLine::kMayBeCut, "", 2, 0},
      {"the last line cut", header + one + "\n" + three.substr(0, 20), TLastLine::kMayBeCut, "", 1,
       header.size() + one.size() + 1},
      {"the last line whole but its newline", header + one + "\n" + three, TLastLine::kMayBeCut, "",
       1, header.size() + one.size() + 1},
      {"a last line without newline read", header + one + "\n" + three, TLastLine::kWhole, "", 2,
       0},
      {"a complete last line that is no JSON", header + one + "\n" + three.substr(0, 20) + "\n",
       TLastLine::kMayBeCut, "F:3: not a line of a checkpoint file (not JSON)", 0, 0},
      {"a blank line", header + "\n" + one + "\n", TLastLine::kMayBeCut,
       "F:2: not a line of a checkpoint file (not JSON)", 0, 0},
      {"a unit of another part", header + lines[2] + "\n", TLastLine::kMayBeCut,
       "F:2: class 2 piece 0 is not in part 1/2", 0, 0},
      {"a unit twice", header + one + "\n" + three + "\n" + one + "\n", TLastLine::kMayBeCut,
       "F:4: class 1 piece 0 is recorded twice (line 2)", 0, 0},
      {"a header refused", "{}\n" + one + "\n", TLastLine::kMayBeCut, "F:1: no run", 0, 0},
      {"a header that is no JSON", "notes\n", TLastLine::kMayBeCut, "F:1: no run", 0, 0},
      {"empty", "", TLastLine::kMayBeCut, "F: an empty file, not a checkpoint file of odls-census",
       0, 0},
  };
  for (const auto& c : cases) {
    TUnitFile file;
    std::string error;
    // "F" and "checkpoint" are the name and the kind of file that the expected messages repeat.
    const bool read = ReadUnitFile("F", c.text, "checkpoint", check, c.last, file, error);
    EXPECT_EQ(read, c.error.empty()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    if (!read) continue;
    EXPECT_EQ(file.Units.size(), c.units) << c.name;
    EXPECT_EQ(file.WholeBytes, c.whole == 0 ? c.text.size() : c.whole) << c.name;
    const std::vector<int> unitLines = c.units == 2 ? std::vector<int>{2, 3} : std::vector<int>{2};
    EXPECT_EQ(file.Lines, unitLines) << c.name;
    EXPECT_EQ(file.Part.Res, 1);
  }
}

}  // namespace
}  // namespace odls::census::app
