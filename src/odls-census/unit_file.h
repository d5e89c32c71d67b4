// The files of unit results that odls-census writes and reads back: the
// checkpoint of a run (--checkpoint) and the results of a part (--part
// RES/MOD --json).  Both are JSON Lines: line 1 a header object that names
// the run, then one unit result per line, each a JSON object (UnitToJson).
// One reader takes both, and trusts no count: every unit line must be a
// result the census itself could have written (UnitFromJson).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "census/census.h"
#include "io/part.h"
#include "io/run_file.h"

namespace odls::census::app {

// One unit result as one JSON object:
//   {"class": K, "piece": P, "pieces": Q, "squares": S, "holds_transpose": B,
//    "dsodls": D, "nodes": N, "seconds": T,
//    "main_classes": [[canonical, class size, squares, dsodls], ...]}
nlohmann::ordered_json UnitToJson(const TUnitResult& unit);

// The inverse of UnitToJson for a unit of the order-n census, with every
// member checked against the others and against the engine:
//  - the unit is one of CensusUnits(order);
//  - counts are JSON integers from 0 (no sign, fraction or exponent) that
//    fit their type, "seconds" a number from 0;
//  - "holds_transpose" is true exactly for the transpose's class, and
//    "dsodls" is 0 outside it;
//  - every main class: its canonical form a normalised diagonal Latin square
//    of the order equal to its CanonicalForm, its class size its
//    MainClassSize, its squares from 1 to the class size, its DSODLS at most
//    its squares; the classes sorted by canonical form, each once;
//  - each class's squares and DSODLS are those of the unit's scheme in the
//    class, counted again from the canonical form (at most those for a
//    piece of a class split in pieces): an edited count is refused even
//    when the sums are edited to match;
//  - "squares" and "dsodls" the sums over the main classes.
// What no reader can tell without the search: a main class left out along
// with its squares, and the nodes, which --verify checks by running units
// again (io/run_file.h).  The recount costs |G| moves of the square per main
// class: 25 ms for the 102 of the whole order-8 census.
// False (unit untouched) with the reason otherwise.
bool UnitFromJson(const nlohmann::ordered_json& json, int order, TUnitResult& unit,
                  std::string& error);

// The units of one run (any set of distinct, valid units of one order)
// against each other: a main class that one unit lists must be listed by
// every unit of one piece whose scheme has squares in it (its recount is not
// 0), so that a main class left out of a unit, along with its squares, shows
// when another unit meets it.  False with `lacking` the index of the unit
// that lacks a class, `listing` one that lists it, and the reason.
bool CheckMainClassesAcross(const std::vector<TUnitResult>& units, std::size_t& lacking,
                            std::size_t& listing, std::string& why);

// The parts of UnitFromJson that the files of one scheme's pieces share
// (scheme_parts.h).
//
// `value` as a count: a JSON integer from 0 to `max` (nlohmann reads a
// number with a fraction or an exponent as a float, and one past 2^64 - 1
// too, whatever its digits).  `name` names it in the error.
bool CountOf(const nlohmann::ordered_json& value, const std::string& name, std::uint64_t max,
             std::uint64_t& count, std::string& error);
// Member `key` of `in` as a count (an error when it is missing).
bool MemberCount(const nlohmann::ordered_json& in, const char* key, std::uint64_t max,
                 std::uint64_t& count, std::string& error);

// The members "seconds" (a number from 0) and "main_classes" (a list) of
// a result line, which every kind of unit line holds.
bool SecondsAndClassList(const nlohmann::ordered_json& in, double& seconds, std::string& error);

// What the search of a scheme p finds in one main class, from its canonical
// form `a` (of class size `size`) alone: the squares of p in the class,
// and, with countDsodls, of them the squares of both the transpose and the
// anti-transpose (the DSODLS).  The members of the class are the
// Normalised(a o g), g in G, each for |G| / size of the g, and normalising
// keeps orthogonality (and, for a p outside G, a o g o p diagonal Latin):
// so each count is the number of g whose image is such a square, times
// size / |G|.
struct TClassCounts {
  std::uint64_t Squares = 0;
  std::uint64_t Dsodls = 0;
};
TClassCounts CountsInClass(const TSquare& a, std::uint64_t size, const TScheme& p,
                           bool countDsodls);

// One [canonical, class size, squares, dsodls] of a result of order n of
// the search of p, checked as UnitFromJson checks a unit's: the counts of a
// whole search (`whole`) are the class's own (CountsInClass), those of a
// piece at most those.  `scheme` names p in the error ("scheme class 3").
bool MainClassFromJson(const nlohmann::ordered_json& in, int n, const TScheme& p, bool countDsodls,
                       bool whole, const std::string& scheme, TUnitClass& mainClass,
                       std::string& error);

// What a reader of one kind of file makes of line 1: the order and part of
// the run it names, or the reason it is not such a file (`header` is
// discarded when line 1 is not JSON).
using THeaderCheck = std::function<bool(const nlohmann::ordered_json& header, int& order,
                                        io::TPart& part, std::string& why)>;

using TLastLine = io::TLastLine;

struct TUnitFile {
  nlohmann::ordered_json Header;
  int Order = 0;
  io::TPart Part;
  std::vector<TUnitResult> Units;  // in file order
  std::vector<int> Lines;          // the line of each unit
  std::size_t WholeBytes = 0;      // the bytes of the lines read (all but a dropped last line)
};

// Reads `text`, the contents of `path`: the header through `header`, then
// the unit lines, each of the header's part (InPart), each once, and the
// units against each other (CheckMainClassesAcross).  `kind`
// names the file in messages ("checkpoint", "part").  False with
// "PATH:LINE: why" (or "PATH: why") at the first fault.
bool ReadUnitFile(const std::string& path, std::string_view text, const char* kind,
                  const THeaderCheck& header, TLastLine last, TUnitFile& file, std::string& error);

}  // namespace odls::census::app
