/*
 * Runs one scheme's search piece by piece, either whole or as a part, and merges finished part
 * files back into the result of the whole search. Piece lines are written by one function and read
 * back by one checker, so checkpoints, part files and reruns share a format. RunSchemePieces
 * resumes from a checkpoint, searches what is left, then sums; MergeSchemeParts reads the part
 * files, proves that they belong to one search and cover it, then sums in the same way. Both carry
 * a list of pieces and a parallel list of source lines, which must keep the same order until the
 * checks that report those lines are done.
 */
#include "odls-census/scheme_parts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "io/input_file.h"
#include "io/part.h"
#include "io/progress.h"
#include "io/run_file.h"
#include "odls-census/checkpoint.h"
#include "odls-census/unit_file.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

constexpr const char* kCheckpointTag = "odls-census scheme checkpoint";

// The search a file's pieces belong to.
struct TScope {
  int Order = 0;
  std::string Name;
  bool NameIsIndex = false;
  TScheme Scheme;
  int Pieces = 1;  // PiecesOf(Order)
  bool CountsDsodls = false;
  std::string Named() const { return "scheme " + Name; }
};

// One piece's index, from 0 to Pieces - 1, with what its search found. The index decides which
// part it belongs to.
struct TPiece {
  int Piece = 0;
  TSchemeResult Result;
};

// "PATH:LINE" of each piece read.
using TWhere = std::vector<std::string>;

TScope ScopeOf(const TSchemeRun& run) {
  TScope scope;
  scope.Order = run.Order;
  scope.Name = run.Name;
  scope.NameIsIndex = run.NameIsIndex;
  scope.Scheme = run.Scheme;
  scope.Pieces = PiecesOf(run.Order);
  // Decided by the permutation and not by the name, so a class index or a file that gives the
  // transpose counts DSODLS as well.
  scope.CountsDsodls =
      run.Scheme == TransposeScheme(run.Order) || run.Scheme == AntiTransposeScheme(run.Order);
  return scope;
}

// std::stoi throws on a name that is not a number, so NameIsIndex may be set only with a decimal
// Name. Keeping the number and the string apart stops class 3 and a scheme named "3" from
// comparing equal in a checkpoint line.
json NameJson(const TScope& scope) {
  return scope.NameIsIndex ? json(std::stoi(scope.Name)) : json(scope.Name);
}

// Flattens the scheme to its n*n target cells in cell order; an order-10 scheme gives 100 numbers.
// ScopeFromHeader reads the same layout back.
json PermutationJson(const TScheme& p) {
  json cells = json::array();
  for (int x = 0; x < p.Order * p.Order; ++x) cells.push_back(p.To[static_cast<std::size_t>(x)]);
  return cells;
}

// Serves part files, checkpoints and both sides of the rerun comparison, so a change here changes
// all of them. The classes keep the order of the result, which PieceFromJson requires to be
// ascending.
json PieceToJson(const TPiece& piece) {
  json classes = json::array();
  for (const TMainClassCount& c : piece.Result.MainClasses) {
    classes.push_back(json::array({SquareDigits(c.Canonical), c.ClassSize, c.Squares, c.Dsodls}));
  }
  return json{{"piece", piece.Piece},
              {"squares", piece.Result.Squares},
              {"dsodls", piece.Result.Dsodls},
              {"nodes", piece.Result.Nodes},
              {"seconds", piece.Result.Seconds},
              {"main_classes", classes}};
}

// A piece line, checked as UnitFromJson checks a unit (unit_file.h).
bool PieceFromJson(const json& in, const TScope& scope, TPiece& piece, std::string& error) {
  // For counts with no limit of their own beyond what 64 bits hold.
  constexpr std::uint64_t kAny = std::numeric_limits<std::uint64_t>::max();
  if (!in.is_object()) {
    error = "not a piece of a scheme's search (a JSON object)";
    return false;
  }
  // Filled aside and moved out at the end, so a refused line leaves the caller's piece untouched.
  TPiece got;
  std::uint64_t index = 0;
  // Capped at the largest int first, so the cast below cannot lose bits; the piece count of the
  // search is the tighter bound tested next.
  if (!MemberCount(in, "piece", std::numeric_limits<int>::max(), index, error)) return false;
  if (index >= static_cast<std::uint64_t>(scope.Pieces)) {
    error = "piece " + std::to_string(index) + " is not a piece of the " +
            std::to_string(scope.Pieces) + " of the order-" + std::to_string(scope.Order) +
            " search";
    return false;
  }
  got.Piece = static_cast<int>(index);
  TSchemeResult& r = got.Result;
  r.CountsDsodls = scope.CountsDsodls;
  // "squares" has to be read first, because its value is the upper bound for "dsodls"; the ||
  // chain guarantees that order.
  if (!MemberCount(in, "squares", kAny, r.Squares, error) ||
      !MemberCount(in, "dsodls", r.Squares, r.Dsodls, error) ||
      !MemberCount(in, "nodes", kAny, r.Nodes, error)) {
    return false;
  }
  // Must come before the loop, which indexes "main_classes" on a const object, and nlohmann
  // requires the key to exist there.
  if (!SecondsAndClassList(in, r.Seconds, error)) return false;
  // Each class's squares are at most its size, so the sums cannot overflow.
  std::uint64_t squares = 0;
  std::uint64_t dsodls = 0;
  std::string last;
  for (const json& c : in["main_classes"]) {
    TUnitClass mainClass;
    // A search of one piece has its full class counts on this line, so they can be held to the
    // exact recount. With more pieces a class may be spread over several lines, and a line may
    // hold fewer.
    if (!MainClassFromJson(c, scope.Order, scope.Scheme, scope.CountsDsodls, scope.Pieces == 1,
                           scope.Named(), mainClass, error)) {
      return false;
    }
    // Strictly ascending order catches a repeat and a misplaced class in one test. An empty `last`
    // marks the first class, which has nothing before it.
    if (!last.empty() && !(last < mainClass.Canonical)) {
      error = "main class '" + mainClass.Canonical + "' comes twice or out of order";
      return false;
    }
    last = mainClass.Canonical;
    squares += mainClass.Squares;
    dsodls += mainClass.Dsodls;
    TMainClassCount count;
    // Turns the accepted digits back into a square, the key by which Sum and CheckWhole match
    // classes across pieces.
    SquareFromDigits(scope.Order, mainClass.Canonical, count.Canonical);
    count.Squares = mainClass.Squares;
    count.ClassSize = mainClass.ClassSize;
    count.Dsodls = mainClass.Dsodls;
    r.MainClasses.push_back(count);
  }
  // With "squares" 12 and classes holding 5 and 6, the sum is 11 and the line is refused.
  if (squares != r.Squares) {
    error = "\"squares\" is " + std::to_string(r.Squares) + ", its main classes hold " +
            std::to_string(squares);
    return false;
  }
  if (dsodls != r.Dsodls) {
    error = "\"dsodls\" is " + std::to_string(r.Dsodls) + ", its main classes hold " +
            std::to_string(dsodls);
    return false;
  }
  piece = std::move(got);
  return true;
}

// The pieces added up: the counts and nodes summed, each main class once
// with the sums of its counts; the seconds summed.
TSchemeResult Sum(const TScope& scope, const std::vector<TPiece>& pieces) {
  TSchemeResult total;
  total.CountsDsodls = scope.CountsDsodls;
  // Keyed by the canonical square, so a class met in several pieces becomes one entry and the
  // final list comes out in ascending order.
  std::map<TSquare, TMainClassCount> classes;
  for (const TPiece& piece : pieces) {
    const TSchemeResult& r = piece.Result;
    total.Squares += r.Squares;
    total.Dsodls += r.Dsodls;
    total.Nodes += r.Nodes;
    // This is the pieces' own search time. MergeSchemeParts reports it, while RunSchemePieces
    // replaces it with the wall clock.
    total.Seconds += r.Seconds;
    for (const TMainClassCount& c : r.MainClasses) {
      // The first piece to list a class supplies the whole record, and later ones add only their
      // counts. ClassSize belongs to the class and is not summed: 3 squares and then 2 of a class
      // of size 8 give size 8, squares 5.
      auto [it, added] = classes.try_emplace(c.Canonical, c);
      if (!added) {
        it->second.Squares += c.Squares;
        it->second.Dsodls += c.Dsodls;
      }
    }
  }
  for (auto& entry : classes) total.MainClasses.push_back(entry.second);
  return total;
}

// Every piece of the search in: each main class's sums are its recount
// (CountsInClass), so a count lowered in one piece, with the piece's sums,
// shows.  False with "PATH:LINE: why" at the first line listing the class
// (where[i] of pieces[i]; empty for a piece run now, the engine's own), or
// "FALLBACK: why" when no piece read lists it.
bool CheckWhole(const TScope& scope, const std::vector<TPiece>& pieces, const TWhere& where,
                const std::string& fallback, std::string& error) {
  // emplace keeps the entry already there, so a class points at the first line that listed it, in
  // the order of `pieces`.
  std::map<TSquare, std::string> first;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (where[i].empty()) continue;
    for (const TMainClassCount& c : pieces[i].Result.MainClasses)
      first.emplace(c.Canonical, where[i]);
  }
  // The range is a member of the temporary that Sum returns; the loop's hidden reference keeps
  // that whole result alive until the loop ends.
  for (const TMainClassCount& c : Sum(scope, pieces).MainClasses) {
    // The recount works from the canonical form alone, independent of the pieces' figures. It is
    // the count over the whole search, so calling this with pieces still missing would refuse good
    // data.
    const TClassCounts counts =
        CountsInClass(c.Canonical, c.ClassSize, scope.Scheme, scope.CountsDsodls);
    const std::string named = "main class '" + SquareDigits(c.Canonical) + "'";
    const auto listed = first.find(c.Canonical);
    const std::string at = listed != first.end() ? listed->second : fallback;
    if (counts.Squares != c.Squares) {
      error = at + ": " + named + " holds " + std::to_string(counts.Squares) + " squares of " +
              scope.Named() + ", its pieces " + std::to_string(c.Squares);
      return false;
    }
    if (counts.Dsodls != c.Dsodls) {
      error = at + ": " + named + " holds " + std::to_string(counts.Dsodls) +
              " DSODLS, its pieces " + std::to_string(c.Dsodls);
      return false;
    }
  }
  return true;
}

// Adds the comparison as 0 or 1, so a class counts once however many DSODLS it holds.
std::uint64_t DsodlsClasses(const TSchemeResult& r) {
  std::uint64_t classes = 0;
  for (const TMainClassCount& c : r.MainClasses) classes += c.Dsodls > 0;
  return classes;
}

// Line 1 of a part file.
json HeaderJson(const TScope& scope, const io::TPart& part, const TSchemeResult& total,
                double seconds, std::size_t lines) {
  json header{{"order", scope.Order},
              {"scheme", NameJson(scope)},
              {"permutation", PermutationJson(scope.Scheme)},
              {"part", io::PartText(part)},
              {"pieces", scope.Pieces},
              {"squares", total.Squares}};
  // For other schemes the two keys are left out, not written as zero.
  if (scope.CountsDsodls) {
    header["dsodls"] = total.Dsodls;
    header["dsodls_classes"] = DsodlsClasses(total);
  }
  header["main_classes"] = total.MainClasses.size();
  header["nodes"] = total.Nodes;
  // Rounded to milliseconds: 1.23456 becomes 1235 / 1000, which is 1.235.
  header["seconds"] = std::round(seconds * 1000.0) / 1000.0;
  // Lets the merge compare the number of lines announced with the number found.
  header["piece_lines"] = lines;
  return header;
}

// Line 1 of a checkpoint.
json CheckpointJson(const TScope& scope, const io::TPart& part) {
  // Both the line written to a new checkpoint and the value a resumed one must equal, so adding a
  // key here makes older checkpoints count as another run's.
  return json{{"checkpoint", kCheckpointTag}, {"order", scope.Order},
              {"scheme", NameJson(scope)},    {"permutation", PermutationJson(scope.Scheme)},
              {"part", io::PartText(part)},   {"pieces", scope.Pieces}};
}

// The search a part file's header names, checked: a permutation of the
// cells of its order, and for a class index the class's representative.
bool ScopeFromHeader(const json& value, TScope& scope, io::TPart& part, std::string& why) {
  // A missing key becomes null and fails the type test, because indexing a const object by an
  // absent key is not allowed.
  const json order = value.contains("order") ? value["order"] : json();
  // The bound is tested on 64 bits before narrowing to int; otherwise 4294967298 would wrap to 2
  // and pass as a valid order.
  if (!order.is_number_unsigned() || order.get<std::uint64_t>() > kMaxOrder ||
      !IsValidOrder(order.get<int>())) {
    why = "\"order\" " + order.dump() + " is not an order from 1 to 10";
    return false;
  }
  TScope got;
  got.Order = order.get<int>();
  const int n = got.Order;
  const json cells = value.contains("permutation") ? value["permutation"] : json();
  bool valid = cells.is_array() && cells.size() == static_cast<std::size_t>(n * n);
  got.Scheme.Order = n;
  // Stops at the first bad cell. Each value is below n*n, at most 99 for order 10, so it fits the
  // 8-bit entry; repeated values are left to IsPermutation.
  for (std::size_t x = 0; valid && x < cells.size(); ++x) {
    valid = cells[x].is_number_unsigned() && cells[x].get<std::uint64_t>() < cells.size();
    if (valid) got.Scheme.To[x] = static_cast<std::uint8_t>(cells[x].get<std::uint64_t>());
  }
  if (!valid || !IsPermutation(got.Scheme)) {
    why = "\"permutation\" is not a permutation of the " + std::to_string(n * n) + " cells";
    return false;
  }
  // The caller must have checked that "scheme" is present, as the header callback in
  // MergeSchemeParts does.
  const json name = value["scheme"];
  const std::vector<TSchemeClass>& classes = SchemeClasses(n);
  if (name.is_number_unsigned()) {
    if (name.get<std::uint64_t>() >= classes.size()) {
      why = "\"scheme\" " + name.dump() + " is not a class of order " + std::to_string(n);
      return false;
    }
    // Index and permutation are both in the header, and they must name the same scheme, or the
    // results would be printed under the wrong class.
    if (classes[name.get<std::size_t>()].Representative != got.Scheme) {
      why = "\"permutation\" is not the representative of scheme class " + name.dump();
      return false;
    }
    // The dump of an unsigned number is plain digits, which NameJson can turn back into the same
    // number.
    got.Name = name.dump();
    got.NameIsIndex = true;
  } else if (name.is_string() && !name.get<std::string>().empty()) {
    got.Name = name.get<std::string>();
  } else {
    why = "\"scheme\" is not a class index or a name";
    return false;
  }
  got.Pieces = PiecesOf(n);
  // Derived again from the permutation, as in ScopeOf, instead of being taken from the file.
  got.CountsDsodls = got.Scheme == TransposeScheme(n) || got.Scheme == AntiTransposeScheme(n);
  if (!value.contains("part") || !value["part"].is_string() ||
      !io::ParsePart(value["part"].get<std::string>(), part)) {
    why = "\"part\" is not RES/MOD with 0 <= RES < MOD";
    return false;
  }
  // A piece index has meaning only for a given number of pieces, so a file cut differently cannot
  // be combined with this search.
  if (!value.contains("pieces") || value["pieces"] != got.Pieces) {
    why = "\"pieces\" is not " + std::to_string(got.Pieces) + ", the pieces of order " +
          std::to_string(n);
    return false;
  }
  scope = std::move(got);
  return true;
}

// Pieces and Lines are parallel: entry k of Lines is where entry k of Pieces was read.
struct TPieceFile {
  json Header;
  TScope Scope;
  io::TPart Part;
  std::vector<TPiece> Pieces;  // in file order
  std::vector<int> Lines;      // the line of each piece
  std::size_t WholeBytes = 0;  // the bytes of the lines read (a dropped last line not)
};

// Line 1 of a file: its scope and part, or false with the reason.
using THeader = std::function<bool(const json& value, TPieceFile& file, std::string& why)>;

// Reads `text`, the contents of `path`: line 1 through `header`, then the
// piece lines, each of the file's part and once.  A last line without its
// newline is dropped when `mayBeCut`.  False with "PATH:LINE: why".
bool ReadPieceFile(const std::string& path, std::string_view text, const char* kind,
                   const THeader& header, bool mayBeCut, TPieceFile& file, std::string& error) {
  file = TPieceFile{};
  if (text.empty()) {
    error = path + ": an empty file, not a " + std::string(kind) + " file of odls-census";
    return false;
  }
  std::map<int, int> seen;  // piece -> line
  io::TRunFileCodec codec;
  codec.Header = [&](const io::TRunLine& line, std::string& why) {
    if (!header(line.Value, file, why)) return false;
    file.Header = line.Value;
    return true;
  };
  codec.Unit = [&](const io::TRunLine& line, std::string& why) {
    if (line.Value.is_discarded()) {
      why = std::string("not a line of a ") + kind + " file (not JSON)";
      return false;
    }
    TPiece piece;
    if (!PieceFromJson(line.Value, file.Scope, piece, why)) return false;
    const std::string name = "piece " + std::to_string(piece.Piece);
    // Part 1/3 takes pieces 1, 4, 7 and so on; a line for piece 5 in its file is refused.
    if (!io::InPart(static_cast<std::size_t>(piece.Piece), file.Part)) {
      why = name + " is not in part " + io::PartText(file.Part);
      return false;
    }
    // When the piece is already there, `was` is the earlier entry, so the message can name both
    // lines.
    const auto [was, added] = seen.emplace(piece.Piece, line.Number);
    if (!added) {
      why = name + " is recorded twice (line " + std::to_string(was->second) + ")";
      return false;
    }
    file.Pieces.push_back(std::move(piece));
    file.Lines.push_back(line.Number);
    return true;
  };
  return io::ReadRunFile(path, text, mayBeCut ? io::TLastLine::kMayBeCut : io::TLastLine::kWhole,
                         codec, file.WholeBytes, error);
}

// The pieces of `part` of a search in `pieces` pieces.
std::vector<int> PiecesOfPart(int pieces, const io::TPart& part) {
  // Ascending, and possibly empty: of 8 pieces, part 1/3 gets 1, 4, 7, while part 5/6 of 4 pieces
  // gets none.
  std::vector<int> mine;
  for (int q = 0; q < pieces; ++q) {
    if (io::InPart(static_cast<std::size_t>(q), part)) mine.push_back(q);
  }
  return mine;
}

TFailure BadInput(std::string message) { return TFailure{kExitBadInput, std::move(message)}; }

// `k` of `pieces` (where[i] the line of pieces[i]), drawn by piece, run
// again and compared with their lines.
bool VerifyPieces(const TScope& scope, const std::vector<TPiece>& pieces, const TWhere& where,
                  std::size_t k, const TSearchOptions& search, std::string& error) {
  // Sorts indices instead of the pieces, since `where` is parallel to them. Pieces 4, 1, 7 give
  // the order 1, 0, 2, so the draw does not depend on the order in the file.
  std::vector<std::size_t> order(pieces.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return pieces[a].Piece < pieces[b].Piece; });
  io::TVerifySource source;
  source.Count = order.size();
  source.Where = [&](std::size_t i) { return where[order[i]]; };
  // Both sides pass through PieceToJson, so formatting in the file cannot make equal results
  // differ.
  source.Read = [&](std::size_t i) { return PieceToJson(pieces[order[i]]); };
  source.Rerun = [&](std::size_t i) {
    TPiece piece;
    piece.Piece = pieces[order[i]].Piece;
    SearchSchemePiece(scope.Scheme, piece.Piece, scope.Pieces, search, piece.Result);
    return PieceToJson(piece);
  };
  return io::VerifyByRerun(source, k, error);
}

// The part of a scheme's search as a table: the scheme's, marked.
std::string PartTableText(const TSchemeRun& run, const io::TPart& part, std::size_t pieces) {
  // Relies on the layout of SchemeTableText: a title line ending in a newline, and a later
  // "seconds " row. Without either, insert gets npos and throws.
  std::string text = SchemeTableText(run);
  const std::size_t firstLine = text.find('\n');
  text.insert(firstLine, ", part " + io::PartText(part));
  // Searched from the end, so a scheme name containing "seconds " in the title is not taken for
  // the row, and after the first insertion, which shifts the offsets.
  const std::size_t seconds = text.rfind("seconds ");
  text.insert(seconds, "pieces          " + std::to_string(pieces) + " of " +
                           std::to_string(PiecesOf(run.Order)) +
                           "\ncomplete        no: a part of the scheme's search\n");
  return text;
}

}  // namespace

bool IsSchemePartText(std::string_view text) {
  const json header = json::parse(text.substr(0, text.find('\n')), nullptr, false);
  return header.is_object() && header.contains("scheme");
}

std::optional<TFailure> RunSchemePieces(const TOptions& options, const TSearchOptions& search,
                                        TSchemeRun& run,
                                        const std::function<void(const std::string&)>& notice,
                                        std::string& output) {
  // Started before the checkpoint is read, so the reported time includes resuming and verifying
  // but not the earlier run's time.
  const auto start = std::chrono::steady_clock::now();
  const TScope scope = ScopeOf(run);
  const io::TPart part{options.PartRes, options.PartMod};
  const std::vector<int> mine = PiecesOfPart(scope.Pieces, part);

  std::vector<TPiece> pieces;
  TWhere where;  // "PATH:LINE" of each resumed piece, "" for those run now
  TCheckpointFile checkpoint;
  const bool recording = !options.CheckpointFile.empty();
  const std::string& path = options.CheckpointFile;
  if (recording) {
    const json runLine = CheckpointJson(scope, part);
    // Fills `pieces` and `where` by reference while the checkpoint is being opened; with nothing
    // to resume they stay empty.
    const TCheckpointFile::TReader read = [&](const std::string& text, std::size_t& keep,
                                              std::string& error) {
      const THeader header = [&](const json& value, TPieceFile& file, std::string& why) {
        if (!value.is_object() || !value.contains("checkpoint") ||
            value["checkpoint"] != kCheckpointTag) {
          why = "not a checkpoint file of odls-census's search of one scheme";
          return false;
        }
        // Compares the whole object, so a different order, scheme, permutation, part or piece
        // count refuses the file. nlohmann compares numbers by value, so ints built here match the
        // unsigned ones parsed.
        if (value != runLine) {
          why = "the checkpoint of another run (" + value.dump().substr(0, 200) +
                "), not of order " + std::to_string(scope.Order) + " " + scope.Named() + " part " +
                io::PartText(part);
          return false;
        }
        file.Scope = scope;
        file.Part = part;
        return true;
      };
      TPieceFile file;
      if (!ReadPieceFile(path, text, "checkpoint", header, true, file, error)) return false;
      pieces = std::move(file.Pieces);
      for (int line : file.Lines) where.push_back(path + ":" + std::to_string(line));
      // Counts whole lines only, leaving out a last line that was cut off and dropped.
      keep = file.WholeBytes;
      return true;
    };
    std::string error;
    const TCheckpointOpen opened = checkpoint.Open(path, runLine.dump() + "\n", read, error);
    // Contents that cannot be accepted exit as bad input; other failures to open exit as output
    // errors.
    if (opened != TCheckpointOpen::kOk) {
      return TFailure{opened == TCheckpointOpen::kBadFile ? kExitBadInput : kExitOutput, error};
    }
    // Defaults to no reruns here, unlike the merge, and comes before new pieces are searched, so a
    // mismatch ends the run early.
    if (!VerifyPieces(scope, pieces, where, VerifyUnits(options, 0), search, error)) {
      return BadInput(error);
    }
    if (!pieces.empty()) {
      notice("resumed " + std::to_string(pieces.size()) + " of " + std::to_string(mine.size()) +
             " pieces from " + path);
    }
  }

  {
    // Starts from the resumed count. The enclosing braces end the progress object before the final
    // checks and the output.
    io::TProgress progress(scope.Named() + ":", mine.size(), pieces.size(), "pieces");
    for (int q : mine) {
      const bool done = std::any_of(pieces.begin(), pieces.end(),
                                    [q](const TPiece& piece) { return piece.Piece == q; });
      if (done) continue;
      TPiece piece;
      piece.Piece = q;
      if (!SearchSchemePiece(run.Scheme, q, scope.Pieces, search, piece.Result)) {
        return BadInput(scope.Named() + " is not a permutation of the cells");
      }
      // Recorded as soon as the piece is finished, so a later run can skip it even if this one is
      // interrupted. A failed write ends the run.
      if (recording) {
        std::string error;
        if (!checkpoint.Append(PieceToJson(piece).dump() + "\n", error)) {
          return TFailure{kExitOutput, error};
        }
      }
      pieces.push_back(std::move(piece));
      where.push_back("");  // run now: the engine's own
      progress.Advance();
    }
  }
  // A whole search: the resumed pieces checked with those run now.
  if (!options.PartGiven) {
    // Skipped for a part, whose classes may rightly hold fewer squares than the recount over the
    // whole search.
    std::string error;
    if (!CheckWhole(scope, pieces, where, path, error)) return BadInput(error);
  }
  // Only after CheckWhole: sorting moves the pieces but not `where`, so the two no longer match
  // from here on.
  std::sort(pieces.begin(), pieces.end(),
            [](const TPiece& a, const TPiece& b) { return a.Piece < b.Piece; });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.Result = Sum(scope, pieces);
  // Replaces the sum of the pieces' seconds, which would include time spent in earlier runs.
  run.Result.Seconds = seconds;
  if (!options.PartGiven) {
    output = options.Json ? SchemeJsonText(run) : SchemeTableText(run);
  } else if (options.Json) {
    output = HeaderJson(scope, part, run.Result, seconds, pieces.size()).dump() + "\n";
    for (const TPiece& piece : pieces) output += PieceToJson(piece).dump() + "\n";
  } else {
    output = PartTableText(run, part, pieces.size());
  }
  return std::nullopt;
}

std::optional<TFailure> MergeSchemeParts(const TOptions& options, const TSearchOptions& search,
                                         std::string& output) {
  // One file read at a time: only its pieces are kept.
  std::vector<TPieceFile> files(options.MergeFiles.size());
  io::TPartSet parts;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& path = options.MergeFiles[i];
    TPieceFile& file = files[i];
    std::string text;
    std::string error;
    if (!io::ReadInputFile(path, text, error)) return BadInput(error);
    const THeader header = [&](const json& value, TPieceFile& f, std::string& why) {
      // Tested first because a checkpoint also has "scheme" and would otherwise get the less
      // telling message about a missing part result.
      if (value.is_object() && value.contains("checkpoint")) {
        why = "a checkpoint, not the results of a part (run the parts with --part RES/MOD --json)";
        return false;
      }
      if (value.is_object() && value.contains("units") && value.contains("part")) {
        why = "a part of the census, " + options.MergeFiles.front() +
              " a part of one scheme's search: the two kinds do not merge together";
        return false;
      }
      // ScopeFromHeader and the "piece_lines" check further down index these keys directly, so
      // their presence is settled here.
      if (!value.is_object() || !value.contains("scheme") || !value.contains("piece_lines")) {
        why = "not the JSON result of a part (run the parts with --part RES/MOD --json)";
        return false;
      }
      if (!value["piece_lines"].is_number_unsigned()) {
        why = "\"piece_lines\" is not the number of piece lines";
        return false;
      }
      return ScopeFromHeader(value, f.Scope, f.Part, why);
    };
    // Unlike a checkpoint, a part file must be whole: a last line without its newline is not
    // quietly dropped.
    if (!ReadPieceFile(path, text, "part", header, false, file, error)) return BadInput(error);
    const TScope& scope = file.Scope;
    if (options.OrderGiven && scope.Order != options.Order) {
      return BadInput(path + ": a part of order " + std::to_string(scope.Order) + ", not " +
                      std::to_string(options.Order));
    }
    // Exactly the pieces of its part: each read was of the part and once.
    const std::vector<int> mine = PiecesOfPart(scope.Pieces, file.Part);
    // The subtraction in the message cannot wrap, since the pieces read are distinct and of this
    // part. If part 1/3 of 8 pieces holds 1 and 7, it lacks 1, piece 4 first.
    for (int q : mine) {
      const bool held = std::any_of(file.Pieces.begin(), file.Pieces.end(),
                                    [q](const TPiece& piece) { return piece.Piece == q; });
      if (!held) {
        return BadInput(path + ": part " + io::PartText(file.Part) + " lacks " +
                        std::to_string(mine.size() - file.Pieces.size()) +
                        " of its pieces (piece " + std::to_string(q) +
                        " first): an unfinished part");
      }
    }
    if (file.Header["piece_lines"].get<std::uint64_t>() != file.Pieces.size()) {
      return BadInput(path + ":1: \"piece_lines\" is " + file.Header["piece_lines"].dump() +
                      ", the file holds " + std::to_string(file.Pieces.size()) + " piece lines");
    }
    // The header's figures: those its pieces make, but for the seconds.
    const json made = HeaderJson(scope, file.Part, Sum(scope, file.Pieces), 0, file.Pieces.size());
    for (const auto& [key, want] : made.items()) {
      if (key == "seconds") continue;
      // A key missing from the file is compared as null and reported as a difference.
      const json given = file.Header.contains(key) ? file.Header[key] : json();
      if (given != want) {
        return BadInput(path + ":1: \"" + key + "\" is " + given.dump().substr(0, 40) +
                        ", its pieces make " + want.dump());
      }
    }
    // A missing value becomes null and is refused below. The conditional makes a temporary, which
    // the const reference keeps alive.
    const json& seconds = file.Header.contains("seconds") ? file.Header["seconds"] : json();
    if (!seconds.is_number() || seconds.get<double>() < 0) {
      return BadInput(path + ":1: \"seconds\" is not a number from 0");
    }
    // One search, one MOD, each RES once.
    const TPieceFile& first = files.front();
    // The name alone is not enough, since two files can give different permutations the same name.
    // The first file is compared with itself, which passes.
    if (scope.Order != first.Scope.Order || scope.Name != first.Scope.Name ||
        scope.Scheme != first.Scope.Scheme) {
      return BadInput(path + ": a part of order " + std::to_string(scope.Order) + " " +
                      scope.Named() + ", " + options.MergeFiles.front() + " is of order " +
                      std::to_string(first.Scope.Order) + " " + first.Scope.Named() +
                      (scope.Name == first.Scope.Name ? " (another permutation)" : "") +
                      ": not parts of one search");
    }
    // Done for each file after its own checks, so a clash between parts is reported at the file
    // that brings it.
    if (!parts.Add(file.Part, path, error)) return BadInput(error);
  }
  if (files.empty()) return BadInput("no parts to merge");
  const std::string missing = parts.Missing();
  if (!missing.empty()) return BadInput("parts missing: " + missing);
  std::vector<const TPieceFile*> byRes;
  // `files` no longer grows, so pointers into it stay valid.
  for (const std::size_t i : parts.ByRes()) byRes.push_back(&files[i]);

  std::vector<TPiece> pieces;
  TWhere where;
  for (const TPieceFile* file : byRes) {
    // The pointer's offset in `files` is also the index of its path, as the two vectors are
    // parallel.
    const std::string& path = options.MergeFiles[static_cast<std::size_t>(file - files.data())];
    for (std::size_t k = 0; k < file->Pieces.size(); ++k) {
      pieces.push_back(file->Pieces[k]);
      where.push_back(path + ":" + std::to_string(file->Lines[k]));
    }
  }
  const TScope& scope = files.front().Scope;
  std::string error;
  // Every piece is in by now, as the exact recount needs. Each one also has a line, so the
  // fallback text is just a formality here.
  if (!CheckWhole(scope, pieces, where, "the parts", error)) return BadInput(error);
  if (!VerifyPieces(scope, pieces, where, VerifyUnits(options, io::kMergeVerifyUnits), search,
                    error)) {
    return BadInput(error);
  }
  // After the checks that use `where`, as in RunSchemePieces. Adding in piece order also keeps the
  // floating-point sum of seconds independent of how the pieces were split into parts.
  std::sort(pieces.begin(), pieces.end(),
            [](const TPiece& a, const TPiece& b) { return a.Piece < b.Piece; });
  TSchemeRun run;
  run.Order = scope.Order;
  run.Name = scope.Name;
  run.NameIsIndex = scope.NameIsIndex;
  run.Scheme = scope.Scheme;
  run.Result = Sum(scope, pieces);
  output = options.Json ? SchemeJsonText(run) : SchemeTableText(run);
  return std::nullopt;
}

}  // namespace odls::census::app
