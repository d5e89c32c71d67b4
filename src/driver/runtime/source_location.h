// std::source_location for every compiler the program is built with.
//
// libstdc++ 12 declares std::source_location only when the compiler has
// __builtin_source_location, which g++ 12 has and clang 14 lacks; with clang
// 14 the standard header is then empty.  In that case this header supplies a
// class with the same interface, built on the older __builtin_FILE,
// __builtin_FUNCTION, __builtin_LINE and __builtin_COLUMN, which both
// compilers have.  Used as a default argument, current() records the caller's
// site as the standard one does, which is all the run-time error stop needs
// (the file name and line of the raising site).
//
// Include this header instead of <source_location>.  The class goes into
// namespace std only when the library has none, so every other file keeps
// naming std::source_location; with a library that has it, this header is
// just the standard one.
#pragma once

#include <version>

#if __has_include(<source_location>)
#include <source_location>
#endif

#if !defined(__cpp_lib_source_location)
#include <cstdint>

namespace std {

struct source_location {
  static constexpr source_location current(
      const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
      std::uint_least32_t line = __builtin_LINE(),
      std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    source_location where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }

  constexpr source_location() noexcept = default;

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr const char* function_name() const noexcept { return function_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  const char* function_ = "";
  std::uint_least32_t line_ = 0;
  std::uint_least32_t column_ = 0;
};

}  // namespace std
#endif
