/*
 * Consumes input bytes to read an integer or skip a line, carrying position and status in one
 * TModelInput from call to call. ModelReadInt finds the bounds of a run, and ModelParseInteger,
 * which touches no input state, judges it. Both consumers ask HaveByte before looking at a byte,
 * so end of input and read failure are decided there.
 */
#include "models/read_model.h"

namespace odls::model {
namespace {
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::size_t kMaxRun = 32;

// Where the next byte is needed: false at the end of input (setting the
// status if the end is a failure).
bool HaveByte(TModelInput& in) {
  // The 0x1A test comes before failCode, so a marker among the bytes ends input without raising
  // the failure.
  if (in.pos < in.size) return in.data[in.pos] != kEndOfFile;
  if (in.failCode != 0) in.status = in.failCode;
  return false;
}

int HexDigit(std::uint8_t b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}
}  // namespace

TModelInput ModelOpen(const std::uint8_t* data, std::size_t size, int failCode) {
  return TModelInput{data, size, failCode, 0, 0};
}

std::optional<std::int32_t> ModelParseInteger(const std::uint8_t* run, std::size_t length) {
  std::size_t i = 0;
  bool negative = false;
  if (i < length && (run[i] == '+' || run[i] == '-')) {
    negative = run[i] == '-';
    ++i;
  }
  bool hex = false;
  if (i < length && (run[i] == '$' || run[i] == 'x' || run[i] == 'X')) {
    hex = true;
    i += 1;
  } else if (i + 1 < length && run[i] == '0' && (run[i + 1] == 'x' || run[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == length) return std::nullopt;  // a lone sign or prefix, or nothing
  if (hex) {
    std::uint32_t pattern = 0;
    int significant = 0;
    for (; i < length; ++i) {
      int digit = HexDigit(run[i]);
      if (digit < 0) return std::nullopt;
      // Leading zeros don't count towards the eight digits: $000000001 is 1.
      if (significant == 0 && digit == 0) continue;
      if (++significant > 8) return std::nullopt;
      pattern = pattern * 16u + static_cast<std::uint32_t>(digit);
    }
    // Unsigned negation wraps: -$FFFFFFFF gives 1.
    std::uint32_t result = negative ? 0u - pattern : pattern;
    return static_cast<std::int32_t>(result);
  }
  std::uint64_t magnitude = 0;
  for (; i < length; ++i) {
    if (run[i] < '0' || run[i] > '9') return std::nullopt;
    magnitude = magnitude * 10u + (run[i] - '0');
    // Checked per digit, so magnitude can't overflow; 2147483648 passes here because a minus sign
    // makes it valid.
    if (magnitude > 2147483648u) return std::nullopt;
  }
  if (negative) return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
  if (magnitude > 2147483647u) return std::nullopt;
  return static_cast<std::int32_t>(magnitude);
}

std::int32_t ModelReadInt(TModelInput& in) {
  if (in.status != 0) return 0;
  for (;;) {
    if (!HaveByte(in)) return 0;
    if (in.data[in.pos] > 0x20) break;
    ++in.pos;
  }
  std::size_t start = in.pos;
  // After 32 bytes HaveByte isn't asked again, so a failure right behind them stays unnoticed
  // until the next operation.
  while (in.pos - start < kMaxRun) {
    if (!HaveByte(in)) {
      // A failure discards the run, though its bytes stay consumed; a plain end lets it be parsed.
      if (in.status != 0) return 0;
      break;
    }
    if (in.data[in.pos] <= 0x20) break;
    ++in.pos;
  }
  std::optional<std::int32_t> value = ModelParseInteger(in.data + start, in.pos - start);
  if (!value) {
    in.status = 106;
    return 0;
  }
  return *value;
}

void ModelSkipLine(TModelInput& in) {
  if (in.status != 0) return;
  while (HaveByte(in)) {
    if (in.data[in.pos++] == '\n') return;
  }
}

}  // namespace odls::model
