// Shared pieces of the search tests: console capture, collecting the squares
// a search finds, and reading what a dying child wrote to standard output.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Windows opens files in text mode unless told otherwise, which would turn
// every LF the console writes into CR LF.
#ifndef O_BINARY
#define O_BINARY 0
#endif

#include "driver/runtime/console.h"
#include "driver/text_match.h"
#include "search/mate_checker.h"
#include "search/search.h"
#include "search/state.h"

namespace odls_test {

// ---- Console capture ---------------------------------------------------------
inline std::string& CapturedText() {
  static std::string text;
  return text;
}
inline bool CaptureWrite(const std::uint8_t* buf, std::size_t n, int* error) {
  *error = 0;
  CapturedText().append(reinterpret_cast<const char*>(buf), n);
  return true;
}
inline std::ptrdiff_t NoInput(std::uint8_t*, std::size_t, int* error) {
  *error = 0;
  return 0;
}
inline void StartCapture() {
  CapturedText().clear();
  odls::ConsoleReset(NoInput, CaptureWrite, true);
}
inline std::string StopCapture() {
  odls::FlushOutput();
  std::string text = CapturedText();
  odls::ConsoleResetToPlatform();
  return text;
}

// Sends everything the console writes (through its sink or straight to the
// standard output handle) into the file at `path`; for death-test children.
inline bool FdWrite(const std::uint8_t* buf, std::size_t n, int* error) {
  *error = 0;
  while (n > 0) {
    const ssize_t put = write(STDOUT_FILENO, buf, n);
    if (put < 0) {
      *error = 5;
      return false;
    }
    buf += put;
    n -= static_cast<std::size_t>(put);
  }
  return true;
}
inline void RedirectStdoutTo(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_BINARY, 0600);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  odls::ConsoleReset(NoInput, FdWrite, false);
}
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Collecting found squares ----------------------------------------------
struct TCollected {
  std::vector<TCells> Squares;
  std::vector<std::string> Errors;  // hook-time faults: B not A moved by the schema
};
inline TCollected& Collected() {
  static TCollected c;
  return c;
}

inline TCells CellsOf(const odls::TLatinSquare& square) {
  TCells g{};
  for (int x = 0; x < 64; ++x) g[x] = square[x / 8][x % 8];
  return g;
}

// The found hook of the tests: records A, checks B against A moved by the
// schema, counts the square.
inline void CollectSquare(odls::SearchState& state) {
  const TCells a = CellsOf(state.A);
  const TCells b = CellsOf(state.B);
  for (int x = 0; x < 64; ++x) {
    if (b[x] != a[(*state.Mapping)[x]]) {
      Collected().Errors.push_back("square " + std::to_string(Collected().Squares.size() + 1) +
                                   ": B[" + std::to_string(x) + "] is not A[Schema[x]]");
      break;
    }
  }
  Collected().Squares.push_back(a);
  state.FoundCount = state.FoundCount + 1;
}

inline TCells CellsFromRows(const std::array<std::array<int, 8>, 8>& rows) {
  TCells g{};
  for (int x = 0; x < 64; ++x) g[x] = rows[x / 8][x % 8];
  return g;
}

}  // namespace odls_test
