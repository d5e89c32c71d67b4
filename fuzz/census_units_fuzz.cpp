// Fuzz target: odls-census's reader of unit lines (checkpoints and part
// files, src/odls-census/unit_file.h) and the part reader of --merge on any
// bytes.
//
// Byte 0 chooses how the last line is taken (bit 0: may be cut short) and
// the order of the run the header must name (byte / 2 % 10 + 1); the rest is
// the file, whose line 1 is taken as the header of that order when it is an
// object with a "part" the part parser takes.  Beyond not crashing, a file
// read without error must hold units of its part, each once, whose counts
// add up (squares and DSODLS the sums over sorted main classes of at most
// their class size, DSODLS only in the transpose's class); written back
// line by line they must read back to the same units, and together they
// must combine into census totals.  The same bytes as a part file read by
// --merge must give the same units when its header names their order.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "census/census.h"
#include "odls-census/merge.h"
#include "odls-census/unit_file.h"

namespace {

using json = nlohmann::ordered_json;
using namespace odls::census;
using namespace odls::census::app;
using namespace odls::io;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckUnits(const TUnitFile& file, const std::string& path) {
  Check(file.Units.size() == file.Lines.size());
  const int transposeClass = SchemeClassOf(TransposeScheme(file.Order));
  std::string written = file.Header.dump() + "\n";
  for (std::size_t i = 0; i < file.Units.size(); ++i) {
    const TUnitResult& unit = file.Units[i];
    Check(i == 0 || file.Lines[i] > file.Lines[i - 1]);
    Check(unit.Unit.Order == file.Order);
    Check(unit.HoldsTranspose == (unit.Unit.Class == transposeClass));
    std::uint64_t squares = 0;
    std::uint64_t dsodls = 0;
    for (std::size_t k = 0; k < unit.MainClasses.size(); ++k) {
      const TUnitClass& c = unit.MainClasses[k];
      Check(k == 0 || unit.MainClasses[k - 1].Canonical < c.Canonical);
      Check(c.Squares >= 1 && c.Squares <= c.ClassSize && c.Dsodls <= c.Squares);
      squares += c.Squares;
      dsodls += c.Dsodls;
    }
    Check(squares == unit.Squares && dsodls == unit.Dsodls);
    Check(unit.Dsodls == 0 || unit.HoldsTranspose);
    written += UnitToJson(unit).dump() + "\n";
  }
  TUnitFile again;
  std::string error;
  const THeaderCheck same = [&file](const json&, int& order, TPart& part, std::string&) {
    order = file.Order;
    part = file.Part;
    return true;
  };
  Check(ReadUnitFile(path, written, "part", same, TLastLine::kWhole, again, error));
  Check(again.Units == file.Units);
  TCensusTotals totals;
  Check(CombineCensus(file.Order, file.Units, totals, &error));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const TLastLine last = (data[0] & 1) != 0 ? TLastLine::kMayBeCut : TLastLine::kWhole;
  const int order = data[0] / 2 % 10 + 1;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const THeaderCheck header = [order](const json& value, int& fileOrder, TPart& part,
                                      std::string& why) {
    if (!value.is_object() || !value.contains("part") || !value["part"].is_string() ||
        !ParsePart(value["part"].get<std::string>(), part)) {
      why = "no part";
      return false;
    }
    fileOrder = order;
    return true;
  };
  TUnitFile file;
  std::string error;
  const bool read = ReadUnitFile("F", text, "checkpoint", header, last, file, error);
  if (read) {
    CheckUnits(file, "F");
  } else {
    Check(error.rfind("F:", 0) == 0);
  }
  TPartFile part;
  if (ReadPartFile("P", text, part, error)) {
    // Every unit of its part, once.
    const std::vector<TCensusUnit> all = CensusUnits(part.Order);
    std::size_t own = 0;
    for (std::size_t i = 0; i < all.size(); ++i) own += InPart(i, part.Part);
    Check(part.Units.size() == own);
    if (part.Order == order && last == TLastLine::kWhole) {
      Check(read && part.Units == file.Units);
    }
    std::vector<TUnitResult> units;
    Check(MergeParts({part}, units, error) == (part.Part.Mod == 1));
  } else {
    Check(error.rfind("P:", 0) == 0);
  }
  return 0;
}
