// --merge: the results of the parts of one census run (each written by
// --part RES/MOD --json, unit_file.h: the part's census object on line 1,
// then its units one per line) read back and checked to make the whole run:
// one order, one MOD, every RES 0..MOD-1 once, each part with exactly its
// units.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "census/census.h"
#include "io/part.h"

namespace odls::census::app {

struct TPartFile {
  std::string Path;
  int Order = 0;
  io::TPart Part;
  std::vector<TUnitResult> Units;
  std::vector<int> Lines;  // the line of each unit
};

// Reads the part file `path` whose contents are `text`.  False with
// "PATH:LINE: why" (or "PATH: why") when it is not a part's result.
bool ReadPartFile(const std::string& path, std::string_view text, TPartFile& part,
                  std::string& error);

// The units of all parts, when they are the parts of one run; false with a
// message naming the file at fault or the parts that are missing.
bool MergeParts(const std::vector<TPartFile>& parts, std::vector<TUnitResult>& units,
                std::string& error);

// `k` units of the parts, drawn by unit position (io/run_file.h), run again
// with `search` and compared with their lines: false with "PATH:LINE: why"
// at the first key that differs.
bool VerifyParts(const std::vector<TPartFile>& parts, std::size_t k, const TSearchOptions& search,
                 std::string& error);

}  // namespace odls::census::app
