#include "odls/program.h"

#include <new>

#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/random.h"
#include "runtime/real.h"
#include "runtime/run_errors.h"
#include "schema/sources.h"
#include "search/engine.h"

namespace odls {

Schema SelectedSchema{};

namespace {

void WriteLine(std::string_view text) {
  WriteText(text);
  WriteLineEnd();
  EndStatement();
  IoCheck();
}

// Every allocation that fails ends here, on whichever thread made it: on a
// pool worker RunError hands the stop to the console thread (console.h), so
// the report still follows all the output written before it, exactly once.
void OutOfMemory() { RunError(kErrorOutOfMemory); }

// The final wait: one line of input, or the end of input.
int Close() {
  SkipLine();
  IoCheck();
  FlushOutput();
  IoCheck();
  return 0;
}

}  // namespace

int RunProgram() {
  std::set_new_handler(OutOfMemory);
  ConsoleResetToPlatform();

  WriteLine("Measuring CPU frequency...");
  MeasureFrequency();

  // F = CpuFrequency / 10^9: the exact conversion, then one rounding.
  WriteText("Current CPU frequency is ");
  WriteReal(RealDivide(static_cast<long double>(CpuFrequency), 1e9f), 2, 2);
  WriteText(" GHz");
  WriteLineEnd();
  EndStatement();
  IoCheck();

  WriteLine("\r\nSelect the schema: ");
  WriteLine(" 1 - random");
  WriteLine(" 2 - ODLS");
  WriteLine(" 3 - classical SODLS");
  WriteText("\r\nSchema: ");
  EndStatement();
  IoCheck();

  const std::int32_t choice = ReadInt();
  SkipLine();
  IoCheck();

  Schema scratch{};
  switch (choice) {
    case 1:
      SeedRandom();
      BuildRandomSchema(scratch);
      SelectedSchema = scratch;
      break;
    case 2:
      SelectedSchema = FixedOdlsSchema;
      break;
    case 3:
      BuildTransposeSchema(scratch);
      SelectedSchema = scratch;
      break;
    default:
      WriteLine("Selected schema is unsupported");
      return Close();
  }

  // The fast engine prints exactly the reports of the plain search, in the
  // same order, spread over all cores.
  SearchMatesFast(SelectedSchema);

  WriteLine("OK");
  return Close();
}

}  // namespace odls
