// Matchers for the console texts whose exact bytes vary from run to run: the
// run-time error report (its site digits) and the frequency line (its value).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace odls::test {

// The fixed texts of the dialogue, as the program writes them.
inline const std::string kFirstLine = "Measuring CPU frequency...\r\n";
inline const std::string kMenu =
    "\r\nSelect the schema: \r\n"
    " 1 - random\r\n"
    " 2 - ODLS\r\n"
    " 3 - classical SODLS\r\n"
    "\r\nSchema: ";
inline const std::string kUnsupported = "Selected schema is unsupported\r\n";

// Bytes made readable in a failure message: CR as \r, LF as \n and a line
// break, a backslash doubled, other control and non-ASCII bytes as \xHH.
// Different byte strings give different texts, so texts can be compared.
inline std::string Printable(const std::string& bytes) {
  std::string text;
  for (const unsigned char c : bytes) {
    if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n\n";
    } else if (c == '\\') {
      text += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

// Consumes `literal` from the front of `text`.
inline bool Eat(std::string_view& text, std::string_view literal) {
  if (text.substr(0, literal.size()) != literal) return false;
  text.remove_prefix(literal.size());
  return true;
}

// Consumes one or more decimal digits.
inline bool EatDigits(std::string_view& text, std::size_t minimum = 1,
                      std::size_t maximum = std::string_view::npos) {
  std::size_t n = 0;
  while (n < text.size() && n < maximum && text[n] >= '0' && text[n] <= '9') ++n;
  if (n < minimum) return false;
  text.remove_prefix(n);
  return true;
}

// "Runtime error NNN at XXXXXXXX" + CR LF: the number right-aligned in three
// characters, eight upper-case hexadecimal digits.
inline bool IsRunErrorReport(std::string_view text, int code) {
  char number[8];
  std::snprintf(number, sizeof number, "%3d", code);
  if (!Eat(text, "Runtime error ") || !Eat(text, number) || !Eat(text, " at ")) return false;
  for (int k = 0; k < 8; ++k) {
    if (text.empty()) return false;
    const char c = text.front();
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    text.remove_prefix(1);
  }
  return text == "\r\n";
}

// A real as the program writes it with 2 decimals: digits, a point, 2 digits.
inline bool EatReal2(std::string_view& text) {
  return EatDigits(text) && Eat(text, ".") && EatDigits(text, 2, 2);
}

// "Current CPU frequency is " d+.dd " GHz" + CR LF.
inline bool IsFrequencyLine(std::string_view text) {
  return Eat(text, "Current CPU frequency is ") && EatReal2(text) && text == " GHz\r\n";
}

}  // namespace odls::test
