// The input files of odls-census (--check, --schema, --merge, --checkpoint)
// read whole into memory, by chunks and with a bound, from anything that
// can be read as a stream of bytes (a regular file, a pipe, a terminal).
#pragma once

#include <cstddef>
#include <string>

namespace odls::census::app {

// The largest input read: 256 MiB, a hundred times the checkpoint of the
// whole order-10 census and two million order-10 squares for --check.  A
// bigger input (/dev/zero, say) is refused when it passes the bound, with
// no more memory taken than that.
inline constexpr std::size_t kMaxInputBytes = std::size_t{256} << 20;

// The bytes of `path` into `text`.  False with "PATH: cannot be read" (it
// cannot be opened, or reading fails: a folder, no permission) or "PATH:
// larger than 256 MiB, not an input of odls-census", `text` then empty.
bool ReadInputFile(const std::string& path, std::string& text, std::string& error);

}  // namespace odls::census::app
