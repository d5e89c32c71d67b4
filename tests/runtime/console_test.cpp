// The console runtime: reading the choice, integer output, the statement-end
// flush, the sticky input/output status and its check (the stop itself:
// run_error_test.cpp).
#include "runtime/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "runtime/console_harness.h"
#include "runtime/real.h"
#include "runtime/source_location.h"
#include "support/text_match.h"

namespace odls {
namespace {

using test::gScript;
using test::gSink;
using test::RunInChild;
using test::UseScript;

using test::Printable;

// ---- Reading the choice -----------------------------------------------------

struct TReadCase {
  std::string input;
  std::int32_t value;                               // checked only when status is 0
  int status;                                       // after ReadInt (0 or 106)
  std::string restAfterRead;                        // the input not consumed by ReadInt
  std::string restAfterSkip;                        // ... and then by SkipLine (status 0 only)
  std::optional<std::int32_t> next = std::nullopt;  // a second ReadInt after SkipLine
};

std::string Zeros(std::size_t n) { return std::string(n, '0'); }
std::string Bytes(const char* s, std::size_t n) { return std::string(s, n); }

const std::vector<TReadCase>& ReadCases() {
  static const std::vector<TReadCase> cases = {
      // valid choices
      {"3\n", 3, 0, "\n", ""},
      {"1\n", 1, 0, "\n", ""},
      {"+3\n", 3, 0, "\n", ""},
      {"03\n", 3, 0, "\n", ""},
      {"$3\n", 3, 0, "\n", ""},
      {"0x3\n", 3, 0, "\n", ""},
      {"x3\n", 3, 0, "\n", ""},
      {"X3\n", 3, 0, "\n", ""},
      {"0X3\n", 3, 0, "\n", ""},
      {"-0\n", 0, 0, "\n", ""},
      {"-3\n", -3, 0, "\n", ""},
      {"   3\n", 3, 0, "\n", ""},
      {"\t\t3\t\n", 3, 0, "\t\n", ""},
      {"\n\n\r\n 3\n", 3, 0, "\n", ""},
      {"\r3\n", 3, 0, "\n", ""},
      {"3 words and more\nnext\n", 3, 0, " words and more\nnext\n", "next\n"},
      {"3\r\n4\n", 3, 0, "\r\n4\n", "4\n", 4},
      {"4\r5\n6\n", 4, 0, "\r5\n6\n", "6\n", 6},  // a lone CR does not end a line
      {"3\nnext\n", 3, 0, "\nnext\n", "next\n"},
      {"3", 3, 0, "", ""},                                     // no final line end
      {"", 0, 0, "", "", 0},                                   // empty input: choice 0
      {"  \r\n\n\t", 0, 0, "", "", 0},                         // only blanks: choice 0
      {Bytes("\0\0 3\0x\n", 7), 3, 0, Bytes("\0x\n", 3), ""},  // NULs are blanks
      // the 32-bit range and the hexadecimal pattern
      {"2147483647\n", INT_MAX, 0, "\n", ""},
      {"-2147483648\n", INT_MIN, 0, "\n", ""},
      {"$FFFFFFFF\n", -1, 0, "\n", ""},
      {"$ffffffff\n", -1, 0, "\n", ""},
      {"-$FFFFFFFE\n", 2, 0, "\n", ""},
      {"0x7FFFFFFF\n", INT_MAX, 0, "\n", ""},
      {"$80000000\n", INT_MIN, 0, "\n", ""},
      {"-x10\n", -16, 0, "\n", ""},
      {"$000000001\n", 1, 0, "\n", ""},
      {"0000000000002147483647\n", INT_MAX, 0, "\n", ""},
      {"-0000000002147483648\n", INT_MIN, 0, "\n", ""},
      {"$0FFFFFFFF\n", -1, 0, "\n", ""},
      {"-0x80000000\n", INT_MIN, 0, "\n", ""},
      {"0x000000000000000000000003\n", 3, 0, "\n", ""},
      // buffer refills in the middle of blanks, of the number and of the skip
      {std::string(5000, '\n') + "3\n", 3, 0, "\n", ""},
      {std::string(4094, ' ') + "123\n", 123, 0, "\n", ""},
      {"3 " + std::string(10000, 'w') + "\n5\n", 3, 0, " " + std::string(10000, 'w') + "\n5\n",
       "5\n", 5},
      // the 32-byte cut: the run stops after its 32nd byte, the rest of the
      // line is discarded by the skip
      {Zeros(31) + "3\n", 3, 0, "\n", ""},
      {Zeros(31) + "3x\nnext\n", 3, 0, "x\nnext\n", "next\n"},
      {Zeros(32) + "5\n", 0, 0, "5\n", ""},
      {"+" + Zeros(30) + "7" + "8\n4\n", 7, 0, "8\n4\n", "4\n", 4},
      {"$" + Zeros(30) + "F" + "FFFFFFFFF\n", 15, 0, "FFFFFFFFF\n", ""},
      // Ctrl+Z ends the input and stays unread, for every later read too
      {"\x1A"
       "3\n",
       0, 0,
       "\x1A"
       "3\n",
       "\x1A"
       "3\n",
       0},
      {"  \x1A"
       "3\n",
       0, 0,
       "\x1A"
       "3\n",
       "\x1A"
       "3\n",
       0},
      {"3\x1A"
       "4\n",
       3, 0,
       "\x1A"
       "4\n",
       "\x1A"
       "4\n",
       0},
      {"3 abc\x1A"
       "def\n5\n",
       3, 0,
       " abc\x1A"
       "def\n5\n",
       "\x1A"
       "def\n5\n",
       0},
      // invalid numbers: status 106
      {"3x\n", 0, 106, "\n", ""},
      {"abc\n", 0, 106, "\n", ""},
      {"3.0\n", 0, 106, "\n", ""},
      {"2147483648\n", 0, 106, "\n", ""},
      {"-2147483649\n", 0, 106, "\n", ""},
      {"99999999999999999999\n", 0, 106, "\n", ""},
      {"$100000000\n", 0, 106, "\n", ""},
      {"$\n", 0, 106, "\n", ""},
      {"+\n", 0, 106, "\n", ""},
      {"-\n", 0, 106, "\n", ""},
      {"++3\n", 0, 106, "\n", ""},
      {"+-3\n", 0, 106, "\n", ""},
      {"-+3\n", 0, 106, "\n", ""},
      {"0x\n", 0, 106, "\n", ""},
      {"-$\n", 0, 106, "\n", ""},
      {"$G\n", 0, 106, "\n", ""},
      {"0x3g\n", 0, 106, "\n", ""},
      {"$-3\n", 0, 106, "\n", ""},
      {"3+\n", 0, 106, "\n", ""},
      {"1e3\n", 0, 106, "\n", ""},
      {"x\n", 0, 106, "\n", ""},
      {"0X\n", 0, 106, "\n", ""},
      {"3\x7F\n", 0, 106, "\n", ""},  // DEL is above 0x20: part of the run
      {"\xEF\xBB\xBF"
       "3\n",
       0, 106, "\n", ""},  // a UTF-8 byte order mark
      {"\xB3\n", 0, 106, "\n", ""},
      {"3" + std::string(31, 'x') + "yz\n", 0, 106, "yz\n", ""},
  };
  return cases;
}

TEST(ReadIntTest, ValueStatusAndConsumedBytesForEveryChunking) {
  for (const std::size_t chunk :
       {std::size_t{4096}, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}}) {
    for (const TReadCase& c : ReadCases()) {
      SCOPED_TRACE("input \"" + Printable(c.input) + "\", reads of " + std::to_string(chunk) +
                   " bytes");
      UseScript(c.input, chunk);
      const std::int32_t value = ReadInt();
      EXPECT_EQ(IoStatus(), c.status);
      if (c.status == 0) {
        EXPECT_EQ(value, c.value);
      }
      EXPECT_EQ(InputBytesConsumed(), c.input.size() - c.restAfterRead.size())
          << "left unread: \"" << Printable(c.input.substr(InputBytesConsumed()))
          << "\", expected \"" << Printable(c.restAfterRead) << "\"";
      if (c.status != 0) continue;
      SkipLine();
      EXPECT_EQ(IoStatus(), 0);
      EXPECT_EQ(InputBytesConsumed(), c.input.size() - c.restAfterSkip.size())
          << "after the skip, left unread: \"" << Printable(c.input.substr(InputBytesConsumed()))
          << "\", expected \"" << Printable(c.restAfterSkip) << "\"";
      if (chunk == 1 && c.restAfterSkip.size() < c.restAfterRead.size() &&
          c.input[InputBytesConsumed() - 1] == '\n') {
        // A line ended by its LF must not make the console read further: on a
        // console that read would wait for the next line.
        EXPECT_EQ(gScript.handedOut, InputBytesConsumed());
      }
      if (c.next) {
        EXPECT_EQ(ReadInt(), *c.next);
        EXPECT_EQ(IoStatus(), 0);
      }
    }
  }
}

TEST(ReadIntTest, CtrlZStaysUnreadForEveryLaterRead) {
  UseScript(
      "\x1A"
      "7\n8\n");
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ReadInt(), 0);
    SkipLine();
  }
  EXPECT_EQ(InputBytesConsumed(), 0u);
  EXPECT_EQ(IoStatus(), 0);
}

TEST(ReadIntTest, ReadFailureSetsTheOsErrorCode) {
  UseScript("");
  gScript.endError = 21;  // EISDIR
  EXPECT_EQ(ReadInt(), 0);
  SkipLine();
  EXPECT_EQ(IoStatus(), 21);

  UseScript("  3");
  gScript.endError = 5;  // EIO after some bytes arrived
  ReadInt();
  SkipLine();
  EXPECT_EQ(IoStatus(), 5);

  UseScript("4\n");
  gScript.endError = 5;  // the failure comes only if the program reads on
  EXPECT_EQ(ReadInt(), 4);
  SkipLine();
  EXPECT_EQ(IoStatus(), 0);
  SkipLine();
  EXPECT_EQ(IoStatus(), 5);
}

// ---- Integer output ----------------------------------------------------------

TEST(WriteIntTest, DecimalTextAndWidth) {
  struct TCase {
    std::int32_t value;
    int width;  // -1: the form without a width
    const char* text;
  };
  const TCase cases[] = {
      {5, -1, "5"},
      {0, -1, "0"},
      {-1, -1, "-1"},
      {12, -1, "12"},
      {1000, -1, "1000"},
      {INT_MAX, -1, "2147483647"},
      {INT_MIN, -1, "-2147483648"},
      {5, 2, " 5"},
      {7, 2, " 7"},
      {0, 2, " 0"},
      {12, 2, "12"},
      {123, 2, "123"},
      {-1, 2, "-1"},
      {-7, 3, " -7"},
      {5, 6, "     5"},
      {123, 0, "123"},
      {INT_MIN, 2, "-2147483648"},
      {INT_MIN, 12, " -2147483648"},
  };
  for (const TCase& c : cases) {
    UseScript("");
    if (c.width < 0) {
      WriteInt(c.value);
    } else {
      WriteInt(c.value, c.width);
    }
    EndStatement();
    EXPECT_EQ(gSink.bytes, c.text)
        << "WriteInt(" << c.value << (c.width < 0 ? "" : ", " + std::to_string(c.width)) << ")";
  }
}

TEST(WriteTextTest, BytesUnchangedAndCrLfLineEnds) {
  UseScript("");
  WriteText("\r\nSelect the schema: ");
  WriteLineEnd();
  WriteText(std::string_view("a\0b\n", 4));
  WriteReal(0.125L, 2, 2);
  WriteLineEnd();
  EndStatement();
  const std::string expected =
      std::string("\r\nSelect the schema: \r\n") + std::string("a\0b\n", 4) + "0.13\r\n";
  EXPECT_EQ(Printable(gSink.bytes), Printable(expected));
}

// ---- The statement-end flush -------------------------------------------------

TEST(FlushTest, ConsoleGetsEveryStatementAtItsEnd) {
  UseScript("", 4096, true);
  std::string expected;
  for (int k = 0; k < 5; ++k) {
    WriteText("row ");
    WriteInt(k, 2);
    WriteLineEnd();
    EndStatement();
    expected += "row  " + std::to_string(k) + "\r\n";
    EXPECT_EQ(gSink.bytes, expected) << "after statement " << k;
  }
  WriteText("Schema: ");
  EndStatement();
  EXPECT_EQ(gSink.bytes, expected + "Schema: ");
  FlushOutput();
  EXPECT_EQ(gSink.bytes, expected + "Schema: ");
}

// The head of a run (a couple of hundred bytes) is far below any sensible
// buffer size, so none of it may go out before the flush.
TEST(FlushTest, FileOrPipeGetsNothingBeforeTheBufferFillsOrTheFlush) {
  UseScript("", 4096, false);
  const std::string menu =
      "Measuring CPU frequency...\r\nCurrent CPU frequency is 3.20 GHz\r\n\r\nSelect the schema: "
      "\r\n"
      " 1 - random\r\n 2 - ODLS\r\n 3 - classical SODLS\r\n\r\nSchema: ";
  for (const char c : menu) {
    WriteText(std::string_view(&c, 1));
    EndStatement();
  }
  EXPECT_EQ(gSink.calls, 0);
  EXPECT_EQ(gSink.bytes, "");
  FlushOutput();
  EXPECT_EQ(Printable(gSink.bytes), Printable(menu));
  FlushOutput();  // nothing held: nothing written twice
  EXPECT_EQ(gSink.bytes.size(), menu.size());
}

TEST(FlushTest, BigOutputArrivesCompleteAndInOrder) {
  UseScript("", 4096, false);
  std::string expected;
  for (int k = 0; k < 20000; ++k) {
    WriteText("ODLS found: ");
    WriteInt(k);
    WriteText(", row: ");
    WriteInt(k % 8, 2);
    WriteText(" ODLS/s\r\n");
    WriteLineEnd();
    EndStatement();
    expected +=
        "ODLS found: " + std::to_string(k) + ", row:  " + std::to_string(k % 8) + " ODLS/s\r\n\r\n";
    if (k == 0) {
      EXPECT_EQ(gSink.calls, 0);
    }
  }
  EXPECT_GT(gSink.calls, 0) << "a full buffer is written out before the end";
  EXPECT_LT(gSink.bytes.size(), expected.size());
  EXPECT_EQ(gSink.bytes, expected.substr(0, gSink.bytes.size()));
  FlushOutput();
  EXPECT_EQ(gSink.bytes.size(), expected.size());
  EXPECT_TRUE(gSink.bytes == expected);
  EXPECT_EQ(IoStatus(), 0);
}

TEST(FlushTest, SingleTextLongerThanAnyBufferArrivesWhole) {
  UseScript("", 4096, false);
  std::string big;
  for (int k = 0; k < 100000; ++k) big += static_cast<char>('a' + k % 26);
  WriteText(big);
  EndStatement();
  FlushOutput();
  EXPECT_TRUE(gSink.bytes == big);
}

// ---- The input/output status -------------------------------------------------

TEST(StatusTest, FirstErrorIsKeptAndLaterOperationsDoNothing) {
  UseScript("5\n", 4096, true);
  gSink.failOnCall = 1;
  gSink.failError = 28;
  WriteText("first");
  EndStatement();
  EXPECT_EQ(IoStatus(), 28);
  WriteText("second");
  WriteInt(12, 2);
  WriteReal(1.5L, 2, 2);
  WriteLineEnd();
  EndStatement();
  FlushOutput();
  EXPECT_EQ(IoStatus(), 28);
  EXPECT_EQ(gSink.calls, 1) << "no write after the failure";
  EXPECT_EQ(gSink.bytes, "");
  ReadInt();
  SkipLine();
  EXPECT_EQ(IoStatus(), 28) << "a later input operation keeps the first status";
  EXPECT_EQ(gScript.reads, 0);

  UseScript("abc\n7\n", 4096, true);
  ReadInt();
  EXPECT_EQ(IoStatus(), 106);
  gSink.failOnCall = 1;
  gSink.failError = 32;
  WriteText("x");
  EndStatement();
  EXPECT_EQ(IoStatus(), 106);
  EXPECT_EQ(ReadInt(), 0);
  EXPECT_EQ(IoStatus(), 106);

  // Text held before the error still goes out at the flush; a failure of that
  // flush does not replace the first error.
  UseScript("3.0\n", 4096, false);
  WriteText("Schema: ");
  EndStatement();
  ReadInt();
  ASSERT_EQ(IoStatus(), 106);
  gSink.failOnCall = 1;
  gSink.failError = 28;
  FlushOutput();
  EXPECT_EQ(gSink.calls, 1);
  EXPECT_EQ(IoStatus(), 106);
}

TEST(StatusTest, ConsoleResetClearsTheStatus) {
  UseScript("x\n");
  ReadInt();
  ASSERT_EQ(IoStatus(), 106);
  UseScript("2\n");
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(ReadInt(), 2);
}

// An output that cannot be opened fails the first write operation itself, on
// a console and to a file alike, so the check after the first statement
// stops the program; the writer is never called, not even at the flush.
TEST(StatusTest, OutputNotOpenSets105AtTheFirstWrite) {
  for (const bool console : {false, true}) {
    SCOPED_TRACE(console ? "console" : "file or pipe");
    UseScript("3\n");
    ConsoleReset(test::ScriptedRead, test::CollectingWrite, console, false);
    EXPECT_EQ(IoStatus(), 0);
    WriteText("Measuring CPU frequency...");
    EXPECT_EQ(IoStatus(), 105);
    WriteLineEnd();
    EndStatement();
    FlushOutput();
    EXPECT_EQ(IoStatus(), 105);
    EXPECT_EQ(gSink.calls, 0);
    EXPECT_EQ(ReadInt(), 0) << "nothing is read once the status is set";
    EXPECT_EQ(gScript.reads, 0);
  }
}

// ---- The input/output check ------------------------------------------------

TEST(IoCheckTest, StopsWithStatusAnd255) {
  struct TCase {
    const char* what;
    int failError;  // the writer's error code (0: none)
    int readError;  // the reader's error code (0: none)
    const char* input;
    int exitCode;
  };
  const TCase cases[] = {
      {"invalid number", 0, 0, "abc\n", 106},
      {"write failure ENOSPC", 28, 0, "", 28},
      {"write failure EPIPE", 32, 0, "", 32},
      {"write failure 284 (28 + 256)", 284, 0, "", 28},
      {"read failure EISDIR", 0, 21, "", 21},
      {"read failure 261 (5 + 256)", 0, 261, "", 5},
      // A code whose low 8 bits are 0 must not end the run as a success.
      {"write failure 512", 512, 0, "", 255},
      {"read failure 256", 0, 256, "", 255},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const test::TChildResult r = RunInChild(c.input, true, [&] {
      gScript.endError = c.readError;
      WriteText("before");
      EndStatement();
      IoCheck();  // status 0: returns
      gSink.failOnCall = c.failError != 0 ? 2 : 0;
      gSink.failError = c.failError;
      WriteText("lost");
      EndStatement();
      ReadInt();
      SkipLine();
      IoCheck();
      WriteText("not reached");
      EndStatement();
    });
    EXPECT_EQ(r.exitCode, c.exitCode) << "signal " << r.signal;
    const std::string text = c.failError != 0 ? "before" : "beforelost";
    EXPECT_EQ(r.output.substr(0, text.size()), text) << Printable(r.output);
    EXPECT_TRUE(test::IsRunErrorReport(r.output.substr(text.size()), c.exitCode))
        << Printable(r.output);
  }
}

TEST(IoCheckTest, ReturnsWhileTheStatusIsZero) {
  const test::TChildResult r = RunInChild("4\n", true, [] {
    ReadInt();
    SkipLine();
    IoCheck();
    WriteText("still running");
    EndStatement();
    IoCheck();
  });
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "still running");
}

}  // namespace
}  // namespace odls
