// SourceLocation for every compiler the program is built with.
//
// libstdc++ 12 declares SourceLocation only when the compiler has
// __builtin_source_location, which g++ 12 has and clang 14 lacks; with clang
// 14 the standard header is then empty.  In that case this header supplies a
// class with the same interface, built on the older __builtin_FILE,
// __builtin_FUNCTION, __builtin_LINE and __builtin_COLUMN, which both
// compilers have.  Used as a default argument, current() records the caller's
// site as the standard one does, which is all the run-time error stop needs
// (the file name and line of the raising site).
//
// Include this header instead of <source_location> and name the type
// odls::SourceLocation: the standard class where the library has one, the
// class below where it has none (declaring it in namespace std instead would
// add to the standard library, which a program may not do).
#pragma once

#include <version>

#if __has_include(<source_location>)
#include <source_location>
#endif

#if !defined(__cpp_lib_source_location)
#include <cstdint>

namespace odls {

struct SourceLocation {
  static constexpr SourceLocation current(
      const char* file = __builtin_FILE(), const char* function = __builtin_FUNCTION(),
      std::uint_least32_t line = __builtin_LINE(),
      std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.function_ = function;
    where.line_ = line;
    where.column_ = column;
    return where;
  }

  constexpr SourceLocation() noexcept = default;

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

}  // namespace odls
#else
namespace odls {
using SourceLocation = std::source_location;
}  // namespace odls
#endif
