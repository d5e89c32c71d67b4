// What the run files of the long-run programs share (the checkpoints and
// part files of odls-census and odls-mates): the check of their units by
// running them again (--verify K).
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
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace odls::io {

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
