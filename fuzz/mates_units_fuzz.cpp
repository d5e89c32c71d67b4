// Fuzz target: odls-mates's reader of the unit lines of the census of
// pairs (part files and checkpoints, src/odls-mates/pairs_file.h) on any
// bytes.
//
// Byte 0 chooses the order of the run (byte % 8 + 1, of 64 units); the rest
// is one line of JSON.  Beyond not crashing, a unit read without error must
// hold a spectrum ascending by mates whose sums are its totals, classes
// with a mate sorted and each counted in the spectrum, and written back it
// must read back to the same unit.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "odls-mates/pairs_file.h"

namespace {

using namespace odls::mates;
using namespace odls::mates::app;
using namespace odls::io;

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > 1 << 16) return 0;
  const TPairsRun run{data[0] % 8 + 1, 64, 1000};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const json in = json::parse(text, nullptr, false);
  if (in.is_discarded()) return 0;
  int unit = -1;
  TPairsTally tally;
  std::string error;
  if (!UnitFromJson(in, run, unit, tally, error)) {
    Check(!error.empty());
    return 0;
  }
  Check(unit >= 0 && unit < run.Units);
  std::uint64_t dls = 0, classes = 0, withMate = 0, withMateClasses = 0, pairs = 0;
  for (const auto& [mates, line] : tally.Spectrum) {
    Check(line.Classes >= 1 && line.Squares >= line.Classes);
    dls += line.Squares;
    classes += line.Classes;
    if (mates > 0) {
      withMate += line.Squares;
      withMateClasses += line.Classes;
      pairs += mates * line.Squares;
    }
  }
  Check(dls == tally.Dls && classes == tally.DlsClasses && withMate == tally.WithMate &&
        withMateClasses == tally.WithMateClasses && pairs == tally.Pairs);
  Check(tally.Classes.size() == tally.WithMateClasses);
  for (std::size_t k = 1; k < tally.Classes.size(); ++k) {
    Check(tally.Classes[k - 1].Canonical < tally.Classes[k].Canonical);
  }
  int again = -1;
  TPairsTally back;
  Check(UnitFromJson(UnitToJson(unit, tally), run, again, back, error));
  Check(again == unit && back == tally);
  // And through its text, as the files hold it.
  Check(UnitFromJson(json::parse(UnitToJson(unit, tally).dump()), run, again, back, error));
  Check(again == unit && back == tally);
  return 0;
}
