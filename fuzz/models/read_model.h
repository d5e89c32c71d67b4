// A reference model of reading the choice and skipping the rest of a line,
// written from the reading rules alone (it shares no code with console.cpp),
// used by the fuzzer and the tests to check the console runtime.
//
// The input is a byte string followed either by the end of input or by a
// read failure with an OS error code.  The model consumes it the way the
// console must:
//   * ReadInt skips bytes 0x00..0x20 across lines, then takes the run of bytes
//     above 0x20 that follows, at most 32 of them; the byte ending the run
//     stays unread.  The run must be a whole decimal or hexadecimal integer
//     (see ModelParseInteger), else the status becomes 106.  At the end of
//     input before any such byte the choice is 0 and the status stays 0.
//   * SkipLine discards bytes up to and including the next LF (a CR does not
//     end a line), or up to the end of input.
//   * 0x1A is the end of input and is never consumed.
//   * A read failure sets the status to its code when a byte beyond the
//     delivered ones is needed.
//   * Once the status is not 0, every operation does nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace odls::model {

struct TModelInput {
  const std::uint8_t* data;
  std::size_t size;
  int failCode;     // 0: the bytes are followed by the end of input
  std::size_t pos;  // bytes consumed
  int status;       // the input/output status
};

TModelInput ModelOpen(const std::uint8_t* data, std::size_t size, int failCode);

// The value read (0 at the end of input, on failure or when the status was
// already set).
std::int32_t ModelReadInt(TModelInput& in);
void ModelSkipLine(TModelInput& in);

// The integer forms of a run: [+|-] decimal digits in -2^31..2^31-1, or
// [+|-] ($|x|X|0x|0X) hexadecimal digits with at most 8 significant ones,
// taken as a 32-bit pattern and negated by a minus sign.  Leading zeros are
// allowed.  No value for anything else.
std::optional<std::int32_t> ModelParseInteger(const std::uint8_t* run, std::size_t length);

}  // namespace odls::model
