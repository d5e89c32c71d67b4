// The search of one scheme (--scheme, --schema) in pieces: a part of it
// (--part RES/MOD), a checkpoint of it (--checkpoint), and --merge of the
// parts.  The search is cut into PiecesOf(n) pieces (SearchSchemePiece);
// part RES of MOD runs the pieces q with q % MOD == RES.
//
// A part file (--part with --json) is JSON Lines, as the census's are: line
// 1 the part's header
//   {"order": N, "scheme": NAME, "permutation": [N*N cells], "part":
//    "RES/MOD", "pieces": P, "squares": S, "dsodls": D, "dsodls_classes":
//    DC, "main_classes": M, "nodes": K, "seconds": T, "piece_lines": L}
// (NAME a class index as a number, else the name given; "dsodls" and
// "dsodls_classes" only for the transpose and the anti-transpose), then
// one line per piece of the part:
//   {"piece": Q, "squares": S, "dsodls": D, "nodes": K, "seconds": T,
//    "main_classes": [[canonical, class size, squares, dsodls], ...]}
// The pieces that --verify K draws (of the merged parts, or resumed from a
// checkpoint) are run again and compared key by key (io/run_file.h).
// A checkpoint holds a line naming the run ("checkpoint", order, scheme,
// permutation, part, pieces) and then the same piece lines.  Every line read
// back is checked as a census unit is (unit_file.h): counts, canonical
// forms and class sizes, each class's squares recounted from its canonical
// form (at most those in a piece; exactly those once every piece is in),
// the totals the sums, each piece once and of its part.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "census/census.h"
#include "io/exit_codes.h"
#include "odls-census/options.h"
#include "odls-census/results.h"

namespace odls::census::app {

// True when `text` (a file given to --merge) is a part file of one scheme:
// its line 1 is a JSON object with "scheme".
bool IsSchemePartText(std::string_view text);

// The pieces of run's scheme (run.Order, Name, NameIsIndex and Scheme set)
// in the part of `options` (all of them without --part), resumed from and
// recorded in its checkpoint when one is given.  `notice` writes a line on
// standard error (the pieces resumed).  The text for standard output in
// `output`: with --part the part's table or its part file (--json); without,
// what the whole run of the scheme writes.
std::optional<TFailure> RunSchemePieces(const TOptions& options, const TSearchOptions& search,
                                        TSchemeRun& run,
                                        const std::function<void(const std::string&)>& notice,
                                        std::string& output);

// --merge of the part files of one scheme (options.MergeFiles): in
// `output` what the whole run of the scheme writes, its seconds the sum of
// the pieces'.  A census part among them is refused.  The pieces that
// --verify asks for (two by default) are run again with `search`.
std::optional<TFailure> MergeSchemeParts(const TOptions& options, const TSearchOptions& search,
                                         std::string& output);

}  // namespace odls::census::app
