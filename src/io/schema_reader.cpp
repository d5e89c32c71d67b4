/*
 * Reads a permutation of the cells 0..order*order-1 from text, as numbers separated by blanks or
 * newlines in any layout. One pass splits off each token, checks it and appends it to the map,
 * while the line count is kept for messages. The first fault ends the read with its line and
 * message and an empty map.
 */
#include "io/schema_reader.h"

#include <charconv>

namespace odls::io {

TSchemaFile ReadSchema(std::string_view text, int order) {
  TSchemaFile file;
  const int cells = order * order;
  // 0 means not seen yet, which no line number is, as they start at 1.
  std::vector<int> firstLine(static_cast<std::size_t>(cells), 0);  // where each cell appeared
  const auto fail = [&file](int line, std::string message) {
    file.ErrorLine = line;
    file.Error = std::move(message);
    file.Map.clear();
    return file;
  };
  int line = 1;
  int lastLine = 0;  // the line of the last cell number
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '\n') ++line;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' &&
           text[j] != '\n') {
      ++j;
    }
    const std::string_view token = text.substr(i, j - i);
    i = j;
    int value = 0;
    const auto [stop, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    const bool number = error == std::errc() && stop == token.data() + token.size();
    // A number too big for int is still a number, so it goes on to the range message.
    if (!number && error != std::errc::result_out_of_range) {
      std::string why(1, '\'');
      why.append(token.substr(0, 20));
      return fail(line, why + "' is not a cell number");
    }
    if (!number || value < 0 || value >= cells) {
      return fail(line, "cell " + std::string(token.substr(0, 20)) + " is outside 0.." +
                            std::to_string(cells - 1) + " (order " + std::to_string(order) + ")");
    }
    // Comes before the repeat test: once the map is full, every further cell is a repeat and would
    // be named as one.
    if (static_cast<int>(file.Map.size()) == cells) {
      return fail(line, "more than " + std::to_string(cells) + " cell numbers (order " +
                            std::to_string(order) + ")");
    }
    int& seen = firstLine[static_cast<std::size_t>(value)];
    if (seen != 0) {
      return fail(line, "cell " + std::to_string(value) + " appears twice (first on line " +
                            std::to_string(seen) + "): not a permutation");
    }
    seen = line;
    lastLine = line;
    file.Map.push_back(value);
  }
  // Values in range and without repeats make a permutation as soon as their count is right.
  if (static_cast<int>(file.Map.size()) != cells) {
    const int count = static_cast<int>(file.Map.size());
    return fail(lastLine, std::to_string(count) + " cell number" + (count == 1 ? "" : "s") +
                              ", order " + std::to_string(order) + " needs " +
                              std::to_string(cells));
  }
  return file;
}

}  // namespace odls::io
