// What the run files of the long-run programs share (the checkpoints and
// part files of odls-census: the census's units and one scheme's pieces;
// those of odls-census and of odls-mates's census of pairs): JSON Lines, a
// header line naming the run, then one line per unit.  Each program
// supplies the codec of its kind of unit (what a header and a unit line
// must hold, and the messages that name them); written once here:
//  - reading, line by line, with "FILE:LINE: why" at the first fault, and a
//    last line without its newline dropped where a run may have been killed
//    while writing it (ReadRunFile);
//  - the checkpoint file (TCheckpointFile): regular files only, links
//    followed, never replaced, cut back in place to its whole lines, its
//    mode kept, every write error reported with the file;
//  - the parts of a merge, each RES of one MOD once (TPartSet);
//  - the check of units by running them again (--verify K).
//
// A unit line is checked as it is read against what the line itself can
// prove (each program's codec recounts the counts of every class it
// lists).  What no line can prove (a class left out with its squares, the
// classes of the census of pairs without a mate, the nodes) is checked by
// rerunning units drawn from the file and comparing every key of the line
// with the rerun's, but "seconds".  The draw is fixed: the same units of
// the same files are drawn on every run and machine.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/part.h"

namespace odls::io {

// ---- Reading ----------------------------------------------------------------

enum class TLastLine {
  kWhole,     // a last line without its newline is read like any other
  kMayBeCut,  // ... is dropped: a run killed while it wrote the line
};

// One line of a run file: its number (from 1), its text, and the text read
// as JSON (discarded when it is not JSON).
struct TRunLine {
  int Number = 0;
  std::string_view Text;
  const nlohmann::ordered_json& Value;
};

// At most this many bytes of a value or a text named in a message.
inline constexpr std::size_t kShownBytes = 120;

// `value` as JSON text for a message, cut to kShownBytes and "...".
std::string ShownValue(const nlohmann::ordered_json& value);

// What a reader makes of the lines of one kind of file: line 1 (the
// header) and each line after it (a unit), false with the reason.
struct TRunFileCodec {
  std::function<bool(const TRunLine& line, std::string& why)> Header;
  std::function<bool(const TRunLine& line, std::string& why)> Unit;
};

// Reads `text`, the contents of `path`, line by line through `codec`.
// False with "PATH:LINE: why" at the first line refused.  `wholeBytes`:
// the bytes of the lines read (all but a dropped last line).
bool ReadRunFile(const std::string& path, std::string_view text, TLastLine last,
                 const TRunFileCodec& codec, std::size_t& wholeBytes, std::string& error);

// ---- The checkpoint ---------------------------------------------------------

enum class TCheckpointOpen {
  kOk,
  kBadFile,  // not a checkpoint of this run, or it cannot be read (exit 1)
  kIoError,  // it cannot be created or written (exit 3)
};

// How a program names what is wrong with the path of a checkpoint (each
// "PATH: " and the text); empty for a system error's own text (strerror).
struct TCheckpointMessages {
  std::string LinkToNothing = "a symbolic link to nothing, not a checkpoint";
  std::string Directory = "cannot be read";
  std::string NotRegular = "not a regular file, so not a checkpoint";
  std::string CannotWrite;  // empty: the system's reason
  std::string WriteError;   // empty: the system's reason
};

// The file of a checkpoint, whatever its lines hold.  It is only ever
// appended to, or cut back to its whole lines, in place: a symbolic link is
// followed, and the file keeps its mode, owner and links.  A path that holds
// anything else than a checkpoint of this run (a folder, a device, a pipe,
// a file with a line the reader refuses) is left as it is.
class TCheckpointFile {
 public:
  explicit TCheckpointFile(TCheckpointMessages messages = {}) : Messages_(std::move(messages)) {}
  TCheckpointFile(const TCheckpointFile&) = delete;
  TCheckpointFile& operator=(const TCheckpointFile&) = delete;
  ~TCheckpointFile();

  // Reads the text of an existing file: false with "FILE:LINE: why" when it
  // is not a checkpoint of this run, else `keep` the bytes of its whole
  // lines (a cut last line dropped).
  using TReader =
      std::function<bool(const std::string& text, std::size_t& keep, std::string& error)>;

  // Opens `path` for appending: an existing regular file through `read`
  // (and cut back to its whole lines), or a new file with `runLine` (the
  // run's line, its newline included).  An empty file, or one that holds
  // the start of the run's line alone, is taken as new.
  TCheckpointOpen Open(const std::string& path, const std::string& runLine, const TReader& read,
                       std::string& error);

  // Appends one line (its newline included) in one write: false with
  // "PATH: why" when the write fails.
  bool Append(const std::string& line, std::string& error);

  // Closes the file: false with "PATH: why" when the last write fails.
  bool Close(std::string& error);

  const std::string& Path() const { return Path_; }

 private:
  std::string Failed(const std::string& given) const;

  TCheckpointMessages Messages_;
  std::string Path_;
  std::FILE* File_ = nullptr;
};

// ---- Merges -----------------------------------------------------------------

// The parts of one run given to a merge: one MOD, each RES once.
class TPartSet {
 public:
  // `part` from the file `path`: false with the message (naming `path` and
  // the first file) when its MOD is another or its RES came before.
  bool Add(const TPart& part, const std::string& path, std::string& error);
  // The parts not given ("1/4, 3/4"), empty when every part is in.
  std::string Missing() const;
  // The RES of each part given, in RES order (all of them once Missing() is
  // empty): the position in Add's calls of each.
  const std::vector<std::size_t>& ByRes() const { return ByRes_; }

 private:
  std::string First_;
  TPart FirstPart_;
  std::vector<std::string> Paths_;
  std::vector<std::size_t> ByRes_;  // the call of each RES; kNone while none
};

// ---- Verifying --------------------------------------------------------------

// The units --merge reruns when --verify is not given: two, so that a merge
// of the order-8 census (a second in all) or of the census of pairs of
// order 7 stays within a second; a piece of order 9 takes up to 11 s.
inline constexpr std::size_t kMergeVerifyUnits = 2;

// `k` of the indexes 0..count-1, drawn by a fixed seed, ascending (all of
// them when k >= count).
std::vector<std::size_t> DrawForVerify(std::size_t count, std::size_t k);

// The units of a file (or of files) as read, to verify: for index i < count,
// where(i) is "PATH:LINE" of its line, read(i) its line as read and
// rerun(i) the line the engine writes for the unit now.
struct TVerifySource {
  std::size_t Count = 0;
  std::function<std::string(std::size_t)> Where;
  std::function<nlohmann::ordered_json(std::size_t)> Read;
  std::function<nlohmann::ordered_json(std::size_t)> Rerun;
};

// Reruns k units drawn (DrawForVerify) and compares each key but "seconds".
// False with "PATH:LINE: \"key\" is X, a rerun of the unit gives Y" at the
// first that differs.
bool VerifyByRerun(const TVerifySource& units, std::size_t k, std::string& error);

}  // namespace odls::io
