/*
 * Reads a file in chunks of 64 KiB until a short read, checking the size bound before each chunk
 * is appended.
 */
#include "census/app/input_file.h"

#include <array>
#include <cstdio>
#include <memory>

namespace odls::census::app {

bool ReadInputFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                           &std::fclose);
  if (in == nullptr) {
    error = path + ": cannot be read";
    return false;
  }
  // A folder opens on POSIX systems and fails at the first read (EISDIR).
  std::array<char, 1 << 16> chunk;
  for (;;) {
    const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), in.get());
    // The text never exceeds the bound, so this unsigned subtraction cannot wrap; adding the two
    // sizes is not needed.
    if (got > kMaxInputBytes - text.size()) {
      text.clear();
      text.shrink_to_fit();
      error = path + ": larger than " + std::to_string(kMaxInputBytes >> 20) +
              " MiB, not an input of odls-census";
      return false;
    }
    text.append(chunk.data(), got);
    // A short read means end of file or an error, which ferror tells apart after the loop.
    if (got < chunk.size()) break;
  }
  if (std::ferror(in.get()) != 0) {
    text.clear();
    error = path + ": cannot be read";
    return false;
  }
  return true;
}

}  // namespace odls::census::app
