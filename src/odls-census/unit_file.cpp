/*
 * Turns the results of census units into JSON and back, and believes a result read back only after
 * working its figures out again. ReadUnitFile hands the text to io::ReadRunFile with two
 * callbacks: the header one sets the order and part, which the unit one needs for UnitFromJson on
 * each later line. UnitFromJson checks a unit's own members, passes each main class to
 * MainClassFromJson, which recounts it through CountsInClass, and compares the sums. When every
 * line has been read, CheckMainClassesAcross holds the units against each other. The functions
 * report failure by returning false with a reason, to which ReadUnitFile adds the path and, for
 * main classes, the line.
 */
#include "odls-census/unit_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <utility>

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

}  // namespace

// `count` is written only on success, so a caller keeps its old value after an error.
bool CountOf(const json& value, const std::string& name, std::uint64_t max, std::uint64_t& count,
             std::string& error) {
  // The parser stores a number without a sign as unsigned; the second test also takes a signed
  // value from 0, such as one built in code from an int.
  const bool whole =
      value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
  // `whole` is tested first because get<std::uint64_t>() throws on a string and would wrap a
  // negative number round to a huge one.
  if (!whole || value.get<std::uint64_t>() > max) {
    error = name + " " + io::ShownValue(value) + " is not a count (a whole number from 0 to " +
            std::to_string(max) + ")";
    return false;
  }
  count = value.get<std::uint64_t>();
  return true;
}

bool MemberCount(const json& in, const char* key, std::uint64_t max, std::uint64_t& count,
                 std::string& error) {
  // Indexing a const object with an absent key is undefined in nlohmann, so the key is looked up
  // before in[key]. contains() is false for a value that is no object, which ends here too.
  if (!in.contains(key)) {
    error = std::string("no \"") + key + "\"";
    return false;
  }
  return CountOf(in[key], std::string("\"") + key + "\"", max, count, error);
}

namespace {

bool MemberInt(const json& in, const char* key, int& value, std::string& error) {
  std::uint64_t count = 0;
  // The cap is the largest int, so the cast below loses nothing: 2147483647 passes and 2147483648
  // is refused as a count.
  if (!MemberCount(in, key, std::numeric_limits<int>::max(), count, error)) return false;
  value = static_cast<int>(count);
  return true;
}

}  // namespace

TClassCounts CountsInClass(const TSquare& a, std::uint64_t size, const TScheme& p,
                           bool countDsodls) {
  const int n = a.Order;
  const TScheme transpose = TransposeScheme(n);
  const TScheme antiTranspose = AntiTransposeScheme(n);
  const std::vector<TScheme>& group = LineKeepingSchemes(n);
  // KeepsLines settles the test once for all images: for a p in G orthogonality alone decides,
  // while for another p IsSquareOf must judge the moved square as well.
  const bool inG = KeepsLines(p);
  TClassCounts counts;
  for (const TScheme& g : group) {
    const TSquare image = Moved(a, g);
    // The bool adds 0 or 1, so the loop counts group elements, not squares; the scaling after the
    // loop turns one into the other.
    counts.Squares += inG ? Orthogonal(image, Moved(image, p)) : IsSquareOf(image, p);
    // Without countDsodls the && stops at once, which spares up to four moves and two
    // orthogonality tests per group element and leaves Dsodls at 0.
    counts.Dsodls += countDsodls && Orthogonal(image, Moved(image, transpose)) &&
                     Orthogonal(image, Moved(image, antiTranspose));
  }
  // Multiply before dividing: size / group.size() alone would be 0 in integers for a class smaller
  // than the group. With a group of 8 and a class of 4, each square comes from 2 elements, so 6
  // hits give 6 * 4 / 8 = 3 squares.
  counts.Squares = counts.Squares * size / group.size();
  counts.Dsodls = counts.Dsodls * size / group.size();
  return counts;
}

// `seconds` is already set when the list turns out to be missing, so a caller should pass a local,
// as UnitFromJson does with its `got`.
bool SecondsAndClassList(const json& in, double& seconds, std::string& error) {
  if (!in.contains("seconds") || !in["seconds"].is_number() || in["seconds"].get<double>() < 0) {
    error = "\"seconds\" is not a number from 0";
    return false;
  }
  seconds = in["seconds"].get<double>();
  if (!in.contains("main_classes") || !in["main_classes"].is_array()) {
    error = "\"main_classes\" is not a list";
    return false;
  }
  return true;
}

bool MainClassFromJson(const json& in, int n, const TScheme& p, bool countDsodls, bool whole,
                       const std::string& scheme, TUnitClass& mainClass, std::string& error) {
  // The shape comes first, since in[0] to in[3] are indexed below without another look; the three
  // numbers get their type check in CountOf.
  if (!in.is_array() || in.size() != 4 || !in[0].is_string()) {
    error = "main class " + io::ShownValue(in) +
            " is not [canonical form, class size, squares, dsodls]";
    return false;
  }
  const std::string digits = in[0].get<std::string>();
  // Messages quote at most kShownBytes of the digits, so a damaged line with a very long string
  // still gives a short error.
  const std::string named = "main class '" + digits.substr(0, io::kShownBytes) + "'";
  TSquare square;
  if (!SquareFromDigits(n, digits, square) || !IsDiagonalLatin(square)) {
    error = "'" + digits.substr(0, io::kShownBytes) + "' is not a square of order " +
            std::to_string(n) + " (a diagonal Latin square)";
    return false;
  }
  if (!IsNormalised(square)) {
    error = named + " is not normalised (its first row is not 0.." + std::to_string(n - 1) + ")";
    return false;
  }
  // One class has one accepted spelling, the canonical one. The order check in UnitFromJson and
  // the map in CheckMainClassesAcross compare these strings as the identity of a class.
  const TSquare canonical = CanonicalForm(square);
  if (canonical != square) {
    error =
        named + " is not the canonical form of its class ('" + SquareDigits(canonical) + "' is)";
    return false;
  }
  TUnitClass got;
  got.Canonical = digits;
  const std::uint64_t size = MainClassSize(square);
  // Each count caps the next: squares by the computed size, DSODLS by the squares just read, so 10
  // squares with 12 DSODLS fail in the last call. The class size itself has no cap, so that a
  // wrong one reaches the clearer message below.
  if (!CountOf(in[1], named + ": the class size", std::numeric_limits<std::uint64_t>::max(),
               got.ClassSize, error) ||
      !CountOf(in[2], named + ": the squares", size, got.Squares, error) ||
      !CountOf(in[3], named + ": the DSODLS", got.Squares, got.Dsodls, error)) {
    return false;
  }
  if (got.ClassSize != size) {
    error = named + " has " + std::to_string(size) + " normalised squares, not " +
            std::to_string(got.ClassSize);
    return false;
  }
  if (got.Squares == 0) {
    error = named + " holds no square of the scheme";
    return false;
  }
  const TClassCounts counts = CountsInClass(square, size, p, countDsodls);
  // A whole search must list exactly the recount, a piece no more than it. If the class holds 12
  // squares, a piece may list 5 but not 13, and a whole unit only 12.
  if (whole ? got.Squares != counts.Squares : got.Squares > counts.Squares) {
    error = named + " holds " + std::to_string(counts.Squares) + " squares of " + scheme +
            ", not " + std::to_string(got.Squares);
    return false;
  }
  if (whole ? got.Dsodls != counts.Dsodls : got.Dsodls > counts.Dsodls) {
    error = named + " holds " + std::to_string(counts.Dsodls) + " DSODLS, not " +
            std::to_string(got.Dsodls);
    return false;
  }
  // The result is handed over only here, so a failed check leaves `mainClass` as it was.
  mainClass = std::move(got);
  return true;
}

// The order is not among the members: a reader must know it from elsewhere, and UnitFromJson takes
// it as a parameter.
json UnitToJson(const TUnitResult& unit) {
  // Starting from an explicit array makes a unit without main classes write [] and not null, which
  // SecondsAndClassList would refuse.
  json classes = json::array();
  for (const TUnitClass& c : unit.MainClasses) {
    classes.push_back(json::array({c.Canonical, c.ClassSize, c.Squares, c.Dsodls}));
  }
  return json{{"class", unit.Unit.Class},
              {"piece", unit.Unit.Piece},
              {"pieces", unit.Unit.Pieces},
              {"squares", unit.Squares},
              {"holds_transpose", unit.HoldsTranspose},
              {"dsodls", unit.Dsodls},
              {"nodes", unit.Nodes},
              {"seconds", unit.Seconds},
              {"main_classes", classes}};
}

bool UnitFromJson(const json& in, int order, TUnitResult& unit, std::string& error) {
  constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();
  if (!in.is_object()) {
    error = "not a unit result (a JSON object)";
    return false;
  }
  // Everything is gathered in `got` and moved to `unit` at the end, which keeps the caller's unit
  // untouched on failure.
  TUnitResult got;
  got.Unit.Order = order;
  if (!MemberInt(in, "class", got.Unit.Class, error) ||
      !MemberInt(in, "piece", got.Unit.Piece, error) ||
      !MemberInt(in, "pieces", got.Unit.Pieces, error)) {
    return false;
  }
  // This must pass before the class number is used, since it indexes SchemeClasses(order) further
  // down.
  if (!IsCensusUnit(got.Unit)) {
    error = "class " + std::to_string(got.Unit.Class) + " piece " + std::to_string(got.Unit.Piece) +
            "/" + std::to_string(got.Unit.Pieces) + " is not a unit of the order-" +
            std::to_string(order) + " census";
    return false;
  }
  // "squares" is read before "dsodls" because it is the upper limit of it.
  if (!MemberCount(in, "squares", kAny, got.Squares, error) ||
      !MemberCount(in, "dsodls", got.Squares, got.Dsodls, error) ||
      !MemberCount(in, "nodes", kAny, got.Nodes, error)) {
    return false;
  }
  if (!in.contains("holds_transpose") || !in["holds_transpose"].is_boolean()) {
    error = "\"holds_transpose\" is not true or false";
    return false;
  }
  got.HoldsTranspose = in["holds_transpose"].get<bool>();
  const int transposeClass = SchemeClassOf(TransposeScheme(order));
  if (got.HoldsTranspose != (got.Unit.Class == transposeClass)) {
    error = got.HoldsTranspose
                ? "\"holds_transpose\" is true, and the transpose's class is " +
                      std::to_string(transposeClass)
                : std::string("\"holds_transpose\" is false for the transpose's class");
    return false;
  }
  if (!SecondsAndClassList(in, got.Seconds, error)) return false;
  // Each class's squares are at most its size (at most |G|), so the sums
  // below cannot overflow.
  std::uint64_t squares = 0;
  std::uint64_t dsodls = 0;
  for (const json& c : in["main_classes"]) {
    TUnitClass mainClass;
    const TScheme& p =
        SchemeClasses(order)[static_cast<std::size_t>(got.Unit.Class)].Representative;
    // HoldsTranspose goes in as countDsodls: outside the transpose's class the recount is 0, so a
    // main class listing any DSODLS is refused there. A unit of one piece counts as a whole
    // search.
    if (!MainClassFromJson(c, order, p, got.HoldsTranspose, got.Unit.Pieces == 1,
                           "scheme class " + std::to_string(got.Unit.Class), mainClass, error)) {
      return false;
    }
    // One strict comparison with the previous class rejects both a repeat and a wrong order, as
    // neither is greater than the last.
    if (!got.MainClasses.empty() && !(got.MainClasses.back().Canonical < mainClass.Canonical)) {
      error = "main class '" + mainClass.Canonical + "' comes twice or out of order";
      return false;
    }
    squares += mainClass.Squares;
    dsodls += mainClass.Dsodls;
    got.MainClasses.push_back(std::move(mainClass));
  }
  // The total must be the exact sum also for a piece: classes of 3 and 5 squares need "squares" to
  // be 8.
  if (squares != got.Squares) {
    error = "\"squares\" is " + std::to_string(got.Squares) + ", its main classes hold " +
            std::to_string(squares);
    return false;
  }
  if (dsodls != got.Dsodls) {
    error = "\"dsodls\" is " + std::to_string(got.Dsodls) + ", its main classes hold " +
            std::to_string(dsodls);
    return false;
  }
  if (got.Dsodls != 0 && !got.HoldsTranspose) {
    error = "DSODLS outside the transpose's class";
    return false;
  }
  unit = std::move(got);
  return true;
}

// The units must have passed UnitFromJson and share one order, which is taken from the first. The
// two indices are set only when the answer is false.
bool CheckMainClassesAcross(const std::vector<TUnitResult>& units, std::size_t& lacking,
                            std::size_t& listing, std::string& why) {
  if (units.empty()) return true;
  const int n = units.front().Unit.Order;
  std::map<std::string, std::size_t> listed;  // canonical form -> the first unit listing it
  std::map<int, std::size_t> whole;           // class -> its unit of one piece
  for (std::size_t i = 0; i < units.size(); ++i) {
    // emplace keeps the first entry, so a class listed by several units stays tied to the earliest
    // of them.
    for (const TUnitClass& c : units[i].MainClasses) listed.emplace(c.Canonical, i);
    // Units split in pieces are left out of `whole`: a piece may lack a class because another
    // piece found its squares.
    if (units[i].Unit.Pieces == 1) whole.emplace(units[i].Unit.Class, i);
  }
  const std::vector<TScheme>& group = LineKeepingSchemes(n);
  for (const auto& entry : listed) {
    const std::string& canonical = entry.first;
    TSquare square;
    // The digits were parsed once already by MainClassFromJson, so the result is not looked at
    // again.
    SquareFromDigits(n, canonical, square);
    // The classes of the schemes with a square in the main class: those of
    // the schemes that the canonical form is a square of.
    std::vector<bool> holds(SchemeClasses(n).size(), false);
    // SchemesOf gives positions in `group`; each is mapped to its scheme and then to the number of
    // that scheme's class, the key used in `whole`.
    for (int position : SchemesOf(square)) {
      holds[static_cast<std::size_t>(SchemeClassOf(group[static_cast<std::size_t>(position)]))] =
          true;
    }
    for (const auto& [cls, i] : whole) {
      // A scheme class without a square in this main class has no reason to list it.
      if (!holds[static_cast<std::size_t>(cls)]) continue;
      const std::vector<TUnitClass>& classes = units[i].MainClasses;
      const bool there =
          std::any_of(classes.begin(), classes.end(),
                      [&canonical](const TUnitClass& c) { return c.Canonical == canonical; });
      if (there) continue;
      // The recount here serves the message alone; the verdict already follows from `holds` and
      // the unit's list.
      const TScheme& p = SchemeClasses(n)[static_cast<std::size_t>(cls)].Representative;
      const std::uint64_t size = MainClassSize(square);
      lacking = i;
      listing = entry.second;
      why = "class " + std::to_string(cls) + " lacks main class '" + canonical + "', which holds " +
            std::to_string(CountsInClass(square, size, p, false).Squares) + " of its squares";
      return false;
    }
  }
  return true;
}

bool ReadUnitFile(const std::string& path, std::string_view text, const char* kind,
                  const THeaderCheck& header, TLastLine last, TUnitFile& file, std::string& error) {
  // Clears what an earlier read left. After a failure `file` may hold the units read up to the
  // fault, so it is of use only when the result is true.
  file = TUnitFile{};
  if (text.empty()) {
    error = path + ": an empty file, not a " + kind + " file of odls-census";
    return false;
  }
  // The number of pieces is not in the key, so a class and piece recorded again with another split
  // still counts as a repeat.
  std::map<std::pair<int, int>, int> seen;  // (class, piece) -> line
  io::TRunFileCodec codec;
  // Order and Part are filled here and used by the unit callback, which therefore depends on the
  // header being read first.
  codec.Header = [&](const io::TRunLine& line, std::string& why) {
    if (!header(line.Value, file.Order, file.Part, why)) return false;
    file.Header = line.Value;
    return true;
  };
  codec.Unit = [&](const io::TRunLine& line, std::string& why) {
    // A discarded value is how nlohmann marks text that did not parse; it is caught here to give a
    // plainer reason than UnitFromJson would.
    if (line.Value.is_discarded()) {
      why = std::string("not a line of a ") + kind + " file (not JSON)";
      return false;
    }
    TUnitResult unit;
    if (!UnitFromJson(line.Value, file.Order, unit, why)) return false;
    const std::string name =
        "class " + std::to_string(unit.Unit.Class) + " piece " + std::to_string(unit.Unit.Piece);
    if (!io::InPart(UnitPosition(unit.Unit), file.Part)) {
      why = name + " is not in part " + io::PartText(file.Part);
      return false;
    }
    const auto [was, added] =
        seen.emplace(std::pair{unit.Unit.Class, unit.Unit.Piece}, line.Number);
    // When the key is already present, `was` points to the older entry, whose line number goes
    // into the message.
    if (!added) {
      why = name + " is recorded twice (line " + std::to_string(was->second) + ")";
      return false;
    }
    // Units and Lines grow together, so one index serves both; the error for a lacking class below
    // relies on it.
    file.Units.push_back(std::move(unit));
    file.Lines.push_back(line.Number);
    return true;
  };
  if (!io::ReadRunFile(path, text, last, codec, file.WholeBytes, error)) return false;
  std::size_t lacking = 0;
  std::size_t listing = 0;
  std::string why;
  // The comparison waits for the whole file, since a unit may lack a class that only a later line
  // lists.
  if (!CheckMainClassesAcross(file.Units, lacking, listing, why)) {
    error = path + ":" + std::to_string(file.Lines[lacking]) + ": " + why + " (class " +
            std::to_string(file.Units[listing].Unit.Class) + " on line " +
            std::to_string(file.Lines[listing]) + " lists it)";
    return false;
  }
  return true;
}

}  // namespace odls::census::app
