// The free functions of mates.h over a finder of the call's own, the mates
// and transversals as sorted lists.  A library of their own
// (odls_mates_sorted): the tests compare these lists, odls-mates keeps one
// finder per thread and never calls them, so it does not carry them.
#include <algorithm>
#include <vector>

#include "mates/mates.h"

namespace odls::mates {

TMatesCount FindMates(const TSquare& a, const TMateSink& sink) {
  TMateFinder finder;
  return finder.Find(a, sink);
}

std::vector<TTransversal> DiagonalTransversals(const TSquare& a) {
  TMateFinder finder;
  std::vector<TTransversal> found = finder.Transversals(a);
  std::sort(found.begin(), found.end());
  return found;
}

std::vector<TSquare> DiagonalMates(const TSquare& a) {
  std::vector<TSquare> mates;
  FindMates(a, [&](const TSquare& b) { mates.push_back(b); });
  std::sort(mates.begin(), mates.end());
  return mates;
}

}  // namespace odls::mates
