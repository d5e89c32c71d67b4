// Reading the choice and skipping lines, through the console's test hooks:
// fixed regression cases, and a seeded sweep that checks value, status and
// bytes consumed against the reference model (the same property the
// read_choice fuzz target checks, small enough for every test run).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "models/read_model.h"
#include "models/read_step.h"
#include "runtime/console.h"
#include "runtime/console_harness.h"
#include "support/text_match.h"

namespace {

// The console on the harness's script: `data` in reads of at most `chunk`
// bytes (0: as many as asked), then the end of input, or a failure with
// `failCode`.
void Open(const std::string& data, std::size_t chunk, int failCode) {
  odls::test::UseScript(data, chunk == 0 ? data.size() + 1 : chunk, false);
  odls::test::gScript.endError = failCode;
}

// A run of exactly 32 bytes ends the number without a look at the byte after
// it: that byte may not have arrived (reading it would block an interactive
// user) or its read may fail, which must not hide the result of the number.
TEST(ConsoleReading, RunOfThirtyTwoBytesEndsWithoutReadingAhead) {
  const std::string zeros31(31, '0');
  struct TCase {
    std::string input;
    int failCode;
    std::int32_t value;
    int status;
    std::size_t consumed;
    int statusAfterSkip;
    std::size_t consumedAfterSkip;
  };
  const TCase cases[] = {
      {zeros31 + "3", 5, 3, 0, 32, 5, 32},             // valid run, then the read fails
      {std::string(32, 'a'), 5, 0, 106, 32, 106, 32},  // invalid run: 106, not the later failure
      {zeros31 + "3", 0, 3, 0, 32, 0, 32},             // valid run at the end of input
      {zeros31 + "3x tail\n4\n", 0, 3, 0, 32, 0, 39},  // the cut remainder goes with the line
      {"+" + std::string(30, '0') + "7", 5, 7, 0, 32, 5, 32},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(odls::test::Printable(c.input));
    Open(c.input, 32, c.failCode);
    const std::int32_t value = odls::ReadInt();
    EXPECT_EQ(odls::IoStatus(), c.status);
    if (c.status == 0) {
      EXPECT_EQ(value, c.value);
    }
    EXPECT_EQ(odls::InputBytesConsumed(), c.consumed);
    EXPECT_EQ(odls::test::gScript.reads, 1) << "the number was read in one read of 32 bytes";
    odls::SkipLine();
    EXPECT_EQ(odls::IoStatus(), c.statusAfterSkip);
    EXPECT_EQ(odls::InputBytesConsumed(), c.consumedAfterSkip);
  }
}

// Seeded sweep: inputs from bytes that matter to the reading rules, read in
// chunks of every size, ended by the end of input or by a failure, read with
// every sequence of up to four ReadInt/SkipLine.
TEST(ConsoleReading, AgreesWithTheReferenceModel) {
  static const char kAlphabet[] = "0123456789abcdefABCDEFxX$+-. \t\r\n\x1a\x01\x7f\xff";
  const std::size_t alphabetSize = sizeof kAlphabet;  // includes the NUL byte
  std::mt19937 random(20240601u);
  int failures = 0;
  for (int round = 0; round < 20000 && failures < 5; ++round) {
    std::string input;
    const std::size_t length = random() % 48;
    for (std::size_t k = 0; k < length; ++k) input += kAlphabet[random() % alphabetSize];
    if (random() % 4 == 0)
      input.insert(random() % (input.size() + 1), std::string(30 + random() % 5, '0'));
    const std::size_t chunk = random() % 9;
    const int failCode = random() % 3 == 0 ? static_cast<int>(1 + random() % 300) : 0;
    const unsigned ops = random();
    const int count = 1 + static_cast<int>(ops >> 8) % 4;

    Open(input, chunk, failCode);
    std::vector<std::uint8_t> bytes(input.begin(), input.end());
    odls::model::TModelInput model = odls::model::ModelOpen(bytes.data(), bytes.size(), failCode);
    for (int step = 0; step < count; ++step) {
      const odls::model::TReadStep both = odls::model::StepBoth(model, ((ops >> step) & 1) != 0);
      if (const char* what = both.Disagreement()) {
        ++failures;
        ADD_FAILURE() << "input \"" << odls::test::Printable(input) << "\" chunk " << chunk
                      << " fail " << failCode << " step " << step
                      << (both.Skip ? " SkipLine" : " ReadInt") << ": " << what << ": got value "
                      << both.Got << " status " << both.Status << " consumed " << both.Consumed
                      << "; model value " << both.Want << " status " << both.ModelStatus
                      << " consumed " << both.ModelConsumed;
        break;
      }
    }
  }
}

}  // namespace
