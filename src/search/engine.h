// The fast mate search: the same squares, in the same order, as SearchMates,
// found in a fraction of the time and over all cores.
//
// Contract.  For a schema accepted by SchemaSuitsFastSearch, the squares that
// EnumerateMatesFast hands to its sink, and the reports that SearchMatesFast
// prints, are exactly the squares that SearchMates reports, in its order.
//
// How.  The plain search is a depth-first tree over the pairs of cells
// {c, Schema[c]}; the squares below a node are exactly the completions of
// the node's partial square pair, and almost all subtrees hold none.  The
// engine
//   1. walks the top of that tree with the plain rules (same cell choice,
//      same value order) into a list of subtree roots in the plain order;
//   2. finds all completions below each root with its own solver (bit masks,
//      forced choices followed to a fixpoint, dead states cut by necessary
//      conditions only: a cell pair, a value in a line or a value pair with
//      no place left);
//   3. orders each root's completions by the path the plain rules take to
//      them, which is the order in which the plain search reaches them;
//   4. hands them on root by root, in order.  Roots are solved by a pool of
//      worker threads; only the calling thread runs the sink, the console
//      and the clock.
// The plain step's invariant check (a free pair whose mirror is marked) is
// made, as the plain step makes it, while the top of the tree is walked; a
// failure there ends the squares handed on at the same point.  Below the
// roots the pair table is only ever marked and cleared in mirrored pairs, so
// the check cannot fail there.  With the transpose schema the tests on the
// lines of B repeat those on A and are compiled out.
// A schema with symmetries (cell maps keeping the lines that commute with
// it, schema/symmetry.h) is searched only in part, below one root per class
// of fillings of a few cells, and the rest of its squares are made from
// those found (search/symmetric.h): the transpose's whole tree takes
// milliseconds.  Its squares are then all known before the first is handed
// on, in the same order.  Every other schema, and every schema the reduced
// search gives way on (symmetric.h lists when), streams its squares root
// by root (search/fast_search.h).
// Nothing is allocated per search step; the list of roots and the buffered
// squares of the roots solved ahead of the printing are the only extra
// memory; on the reduced path, the squares of the whole tree (1152 for the
// transpose, 72 KiB; at most 2^18 before it gives up for the whole tree).
#pragma once

#include <cstdint>

#include "schema/cells.h"

namespace odls {

enum class TFastOutcome : std::int32_t {
  Exhausted = 0,        // the whole tree was searched; every square was handed on
  WrongFixedCount = 1,  // the schema does not fix exactly 8 cells; nothing handed on
  Unsuitable = 2,       // not an involution, or cell 8 is fixed; nothing handed on
  InvariantFailed = 3,  // the plain search would stop here (pair table asymmetric);
                        // every square before that point was handed on
};

// A found square A, 64 values 0..7 row-major.  Called on the thread that
// called EnumerateMatesFast, in the plain search's order.
using TSquareSink = void (*)(const std::int8_t* cells, void* context);

// True when the schema is an involution of the 64 cells with exactly 8 fixed
// cells of which cell 8 is none: the schemas that every source builds.
bool SchemaSuitsFastSearch(const Schema& schema);

// Runs the whole search on the schema; workers = 0 solves on the calling
// thread alone, workers >= 1 on that many pool threads while the calling
// thread hands the squares on.
TFastOutcome EnumerateMatesFast(const Schema& schema, int workers, TSquareSink sink, void* context);

// The drop-in for SearchMates: MarkStart, then every square printed as
// ReportFound prints it (PrintSquareCells, then WriteFoundLine with the
// running count, at the moment it is printed), on
// std::thread::hardware_concurrency() workers.  A schema without exactly 8
// fixed cells, or one that is not an involution or fixes cell 8, stops the
// program with run-time error 227 before anything is printed; so does an
// invariant failure, at the point where the plain search would stop.
void SearchMatesFast(const Schema& schema);

// The same on a given number of workers (0: the calling thread only).
void SearchMatesFastOn(const Schema& schema, int workers);

}  // namespace odls
