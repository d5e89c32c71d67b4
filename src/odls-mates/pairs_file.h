// The files of the census of pairs that odls-mates writes and reads back:
// the results of a part (--census N --part RES/MOD --json), which --merge
// adds up, and the checkpoint of a run (--checkpoint).  Both are JSON
// Lines: line 1 an object that names the run, then one unit per line.
// Nothing read is trusted: every unit must be one the census could have
// written (UnitFromJson).
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "io/part.h"
#include "mates/pairs.h"

namespace odls::mates::app {

using json = nlohmann::ordered_json;

// What names the census a unit belongs to: its order, the number of its
// units and of the tasks of its classes' search (which a build with
// another cut would change).
struct TPairsRun {
  int Order = 0;
  int Units = 0;
  std::uint64_t Tasks = 0;
  friend bool operator==(const TPairsRun&, const TPairsRun&) = default;
};

TPairsRun RunOf(const TPairsCensus& census);

// One unit as one JSON object:
//   {"unit": U, "dls": D, "dls_classes": C, "with_mate": W,
//    "with_mate_classes": K, "pairs": P, "nodes": N,
//    "spectrum": [[mates, classes, squares], ...],
//    "classes": [[canonical, class size, mates], ...]}
json UnitToJson(int unit, const TPairsTally& tally);

// The inverse of UnitToJson for a unit of `run`, every member checked:
//  - exactly those keys; counts are JSON integers from 0 (no sign, fraction
//    or exponent); the unit below run.Units;
//  - the spectrum ascending by mates, each line of at least one class and
//    from 1 to |G| squares per class;
//  - every class with a mate: its canonical form a normalised diagonal
//    Latin square of the order equal to its CanonicalForm, its size its
//    MainClassSize, its mates from 1 and those of the square counted again
//    (TMateFinder); sorted by canonical form, each once;
//  - the spectrum's lines from 1 mate on exactly those of the classes;
//  - the totals the sums of the spectrum and of the classes.
// What no reader can tell without the search: a unit's classes without a
// mate (their count and sizes are only bounded) and its nodes, which
// --verify checks by running units again (io/run_file.h).  False with the
// reason.
bool UnitFromJson(const json& in, const TPairsRun& run, int& unit, TPairsTally& tally,
                  std::string& error);

// The figures of a run as one object: order, dls, dls_classes, with_mate,
// with_mate_classes, pairs, max_mates, spectrum [{mates, classes,
// squares}, ...], complete, units (done, of run.Units), tasks, nodes and
// seconds.
json CensusToJson(const TPairsRun& run, const TPairsTally& tally, int unitsDone, double seconds);

// The readable figures of a run; `scope` says what part of it they are
// ("" for a whole run).
std::string CensusText(const TPairsRun& run, const TPairsTally& tally, const std::string& scope,
                       double seconds);

// Line 1 of a part file (CensusToJson with "part" and "units_listed", the
// number of unit lines that follow) and of a checkpoint.
json PartHeader(const TPairsRun& run, const TPairsTally& tally, const io::TPart& part,
                int unitsListed, double seconds);
json CheckpointHeader(const TPairsRun& run, const io::TPart& part);

}  // namespace odls::mates::app
