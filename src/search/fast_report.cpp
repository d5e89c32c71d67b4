// The printing entry of the fast mate search: every square as ReportFound
// prints it, with the count and the pace taken at the moment of printing.
#include <thread>

#include "runtime/clock.h"
#include "runtime/console.h"
#include "runtime/run_errors.h"
#include "search/engine.h"
#include "search/report.h"

namespace odls {
namespace {

struct TPrintSink {
  std::int32_t FoundCount = 0;
};

void PrintFound(const std::int8_t* cells, void* context) {
  auto& sink = *static_cast<TPrintSink*>(context);
  std::int32_t wide[64];
  for (int c = 0; c < 64; ++c) wide[c] = cells[c];
  PrintSquareCells(wide);
  ++sink.FoundCount;
  WriteFoundLine(sink.FoundCount);
}

}  // namespace

void SearchMatesFastOn(const Schema& schema, int workers) {
  MarkStart();
  TPrintSink sink;
  if (EnumerateMatesFast(schema, workers, PrintFound, &sink) != TFastOutcome::Exhausted)
    RunError(kErrorInvariant);
}

void SearchMatesFast(const Schema& schema) {
  const unsigned cores = std::thread::hardware_concurrency();
  SearchMatesFastOn(schema, cores == 0 ? 1 : static_cast<int>(cores));
}

}  // namespace odls
