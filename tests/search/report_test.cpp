// The found-square printer (the rows of a square, the count and pace line,
// the run-time errors of the pace divisions) and the reference's report
// through it.
#include "search/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/clock.h"
#include "runtime/console_harness.h"
#include "search/known_squares.h"
#include "search/reference/report.h"
#include "search/reference/state.h"
#include "support/text_match.h"

namespace {

using odls::test::StartCapture;
using odls::test::StopCapture;

// Held as a std::string because ReportFound's test appends the count line with +, which two plain
// C strings do not allow.
const std::string kFirstTransposeRows = odls::test::kFirstTransposeRows;
const std::int32_t* const kFirstTransposeCells = odls::test::kFirstTransposeSquare.data();

// Copies 64 row-major cells into an 8 x 8 square, so cell 27 lands in row 3, column 3. The pointer
// must reach 64 readable values.
odls::TLatinSquare SquareOf(const std::int32_t* cells) {
  odls::TLatinSquare sq;
  odls::CreateSquare(8, sq);
  for (int x = 0; x < 64; ++x) sq[x / 8][x % 8] = cells[x];
  return sq;
}

TEST(PrintSquare, WritesEightRowsOfSixteenCharacters) {
  // Ties the text constant to the cell array first; a mismatch ends the test before any capture
  // starts.
  ASSERT_EQ(odls::test::RowsText(odls::test::kFirstTransposeSquare), kFirstTransposeRows);
  StartCapture();
  odls::PrintSquare(SquareOf(kFirstTransposeCells));
  EXPECT_EQ(StopCapture(), kFirstTransposeRows);

  StartCapture();
  odls::PrintSquareCells(kFirstTransposeCells);
  EXPECT_EQ(StopCapture(), kFirstTransposeRows);
}

TEST(PrintSquare, EmptyCellsAndTheRowCountBound) {
  odls::TLatinSquare sq;
  odls::CreateSquare(3, sq);
  // Only four cells are set: 0 must print as a digit, while the cells CreateSquare left alone must
  // print as a dash.
  sq[0] = {1, 2, 0};
  sq[1][1] = 7;
  StartCapture();
  odls::PrintSquare(sq);
  EXPECT_EQ(StopCapture(), " 1 2 0\r\n - 7 -\r\n - - -\r\n");

  odls::CreateSquare(0, sq);
  StartCapture();
  odls::PrintSquare(sq);
  EXPECT_EQ(StopCapture(), "");
}

// The pace is the count over Ticks / Frequency seconds: 1 square in 8 seconds is 0.125 and prints
// as 0.13, and 123456 squares in 3000 / 3 = 1000 seconds print as 123.46.
TEST(WriteCountLine, WorkedReportLines) {
  struct TCase {
    std::int32_t Count;
    std::int64_t Frequency;
    std::int64_t Ticks;
    const char* Line;
  } cases[] = {
      {1, 1000000000, 2000000000, "ODLS found: 1, pace: 0.50 ODLS/s"},
      {2, 1000000000, 3000000000, "ODLS found: 2, pace: 0.67 ODLS/s"},
      {1, 1000000000, 8000000000, "ODLS found: 1, pace: 0.13 ODLS/s"},
      {10, 1000000000, 4000000000, "ODLS found: 10, pace: 2.50 ODLS/s"},
      {12, 1000000000, 500000000, "ODLS found: 12, pace: 24.00 ODLS/s"},
      {123456, 3, 3000, "ODLS found: 123456, pace: 123.46 ODLS/s"},
      {1152, 3192615027, 3192615027, "ODLS found: 1152, pace: 1152.00 ODLS/s"},
      {7, 1, 1000000000000000000, "ODLS found: 7, pace: 0.00 ODLS/s"},
  };
  for (const auto& c : cases) {
    odls::CpuFrequency = c.Frequency;
    StartCapture();
    odls::WriteCountLine(c.Count, c.Ticks);
    EXPECT_EQ(StopCapture(), std::string(c.Line) + "\r\n\r\n");
  }
}

TEST(WriteFoundLine, TakesTheEndMarkAndTimesFromTheStartMark) {
  // A start mark 10^18 ticks back at one tick a second: the pace rounds to 0.
  odls::CpuFrequency = 1;
  const std::int64_t now = odls::ReadCycleCounter();
  odls::StartTicks = now - 1000000000000000000;
  // Cleared so that the last check sees a mark taken by WriteFoundLine, not one left by an earlier
  // test.
  odls::EndTicks = 0;
  StartCapture();
  odls::WriteFoundLine(3);
  EXPECT_EQ(StopCapture(), "ODLS found: 3, pace: 0.00 ODLS/s\r\n\r\n");
  EXPECT_GE(odls::EndTicks, now);
}

TEST(ReportFound, PrintsACompleteSquareAndCountsIt) {
  odls::SearchState state;
  state.A = SquareOf(kFirstTransposeCells);
  // B gets its size but no values from the test; the expected text holds the rows of A alone.
  odls::CreateSquare(8, state.B);
  state.FoundCount = 41;
  odls::CpuFrequency = 1;
  odls::MarkStart();
  // Must follow MarkStart, which sets the start mark. The shift makes the printed pace 0.00
  // however long the test takes.
  odls::StartTicks -= 1000000000000000000;  // pace far below 0.005
  StartCapture();
  odls::ReportFound(state);
  const std::string text = StopCapture();
  EXPECT_EQ(state.FoundCount, 42);
  EXPECT_EQ(text, kFirstTransposeRows + "ODLS found: 42, pace: 0.00 ODLS/s\r\n\r\n");
  int lines = 0;
  // Stepping by 2 passes each CR LF once: eight rows, the count line and the blank line make 10.
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 10);
}

TEST(ReportFound, ASquareWithAnEmptyCellPrintsNothing) {
  // The first cell, an inner one and the last, so a scan that stops short of cell 63 fails here.
  for (int x : {0, 27, 63}) {
    odls::SearchState state;
    state.A = SquareOf(kFirstTransposeCells);
    state.A[x / 8][x % 8] = -1;
    state.FoundCount = 5;
    // An arbitrary mark that must survive, showing that an incomplete square takes no end time.
    odls::EndTicks = 1234;
    StartCapture();
    odls::ReportFound(state);
    EXPECT_EQ(StopCapture(), "") << "empty cell " << x;
    EXPECT_EQ(state.FoundCount, 5);
    EXPECT_EQ(odls::EndTicks, 1234);
  }
}

// The codes fit Ticks / Frequency being divided first: 5 / 0 ends with 200, 0 / 1000000000 gives 0
// and then 1 / 0 ends with 200, and 0 / 0 ends with 207.
TEST(WriteCountLineDeathTest, UnguardedDivisionsStopTheProgram) {
  struct TCase {
    const char* Name;
    std::int64_t Frequency;
    std::int64_t Ticks;
    int Code;
  } cases[] = {
      {"zero frequency", 0, 5, 200},
      {"zero ticks", 1000000000, 0, 200},
      {"both zero", 0, 0, 207},
  };
  const std::string path = testing::TempDir() + "odls_report_divisions.txt";
  for (const auto& c : cases) {
    // The statement runs in a child process, so the redirected output and the changed frequency do
    // not reach this one. The empty pattern accepts any stderr text; the error report is read back
    // from the file instead.
    EXPECT_EXIT(
        {
          odls::test::RedirectStdoutTo(path);
          odls::CpuFrequency = c.Frequency;
          odls::WriteCountLine(1, c.Ticks);
        },
        testing::ExitedWithCode(c.Code), "")
        << c.Name;
    const int code = c.Code;
    EXPECT_THAT(odls::test::ReadFile(path), testing::Truly([code](const std::string& s) {
                  return odls::test::IsRunErrorReport(s, code);
                }))
        << c.Name;
  }
}

}  // namespace
