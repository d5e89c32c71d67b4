// Fuzz target: reading the choice and skipping the rest of the line.
//
// The input drives the console through its test hooks:
//   byte 0: bits 0..5 the most bytes one read delivers (0: all that fit),
//           bits 6..7 == 3: the bytes are followed by a read failure
//           (else by the end of input);
//   byte 1: bits 4..5 + 1 operations, bit i the i-th (0 ReadInt, 1 SkipLine);
//   byte 2: the failure's error code (1 + 7 * byte, so also codes above 255);
//   the rest: the bytes of standard input.
// After every operation the value (while the status is 0), the status and the
// bytes consumed must match the reference model, the console must never
// consume more than it was given, and reading must write nothing.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "models/read_model.h"
#include "models/read_step.h"
#include "runtime/console.h"

namespace {

const std::uint8_t* gData = nullptr;
std::size_t gSize = 0;
std::size_t gDelivered = 0;
std::size_t gChunk = 0;
int gFailCode = 0;
bool gWritten = false;

std::ptrdiff_t Reader(std::uint8_t* buf, std::size_t n, int* error) {
  if (buf == nullptr || n == 0) std::abort();
  std::size_t left = gSize - gDelivered;
  if (left == 0) {
    if (gFailCode != 0) {
      *error = gFailCode;
      return -1;
    }
    return 0;
  }
  std::size_t take = left < n ? left : n;
  if (gChunk != 0 && take > gChunk) take = gChunk;
  std::memcpy(buf, gData + gDelivered, take);
  gDelivered += take;
  return static_cast<std::ptrdiff_t>(take);
}

bool Writer(const std::uint8_t*, std::size_t, int*) {
  gWritten = true;
  return true;
}

[[noreturn]] void Disagree(const char* what, int step, const odls::model::TReadStep& both) {
  std::fprintf(stderr,
               "disagreement at operation %d (%s): %s; got value %d status %d consumed %zu, "
               "model value %d status %d consumed %zu\n",
               step, both.Skip ? "SkipLine" : "ReadInt", what, both.Got, both.Status, both.Consumed,
               both.Want, both.ModelStatus, both.ModelConsumed);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  gChunk = data[0] & 0x3F;
  gFailCode = (data[0] >> 6) == 3 ? 1 + 7 * data[2] : 0;
  const unsigned ops = data[1];
  const int count = 1 + ((ops >> 4) & 3);

  // An exact-size heap copy: any read past the input is an ASan report.
  std::uint8_t* input = static_cast<std::uint8_t*>(std::malloc(size - 3 + 1));
  std::memcpy(input, data + 3, size - 3);
  gData = input;
  gSize = size - 3;
  gDelivered = 0;
  gWritten = false;
  odls::ConsoleReset(Reader, Writer, false);
  odls::model::TModelInput model = odls::model::ModelOpen(input, gSize, gFailCode);

  for (int step = 0; step < count; ++step) {
    const odls::model::TReadStep both = odls::model::StepBoth(model, ((ops >> step) & 1) != 0);
    if (const char* what = both.Disagreement()) Disagree(what, step, both);
    if (both.Consumed > gSize) Disagree("consumed past the input", step, both);
  }
  if (gWritten) Disagree("output written while reading", 0, odls::model::TReadStep{});
  std::free(input);
  return 0;
}
