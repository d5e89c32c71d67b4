// The census of pairs of an order n (1..8): every main class of diagonal
// Latin squares (census/latin_classes.h, met once each with its size), the
// diagonal mates of a member of each (mates.h), and the figures over the
// order: the normalised diagonal Latin squares and their main classes,
// those with a mate and their classes, the pairs (the sum over the
// normalised squares of their mates), and the spectrum (every mates count
// met, with its classes and squares).  A main class's members all have the
// same number of mates, so one member speaks for its class.
//
// Units.  The classes' search is cut into tasks that depend on the order
// alone; unit u of the census holds the tasks k with k % Units() == u, so
// that the units are of like size.  Runs of distinct units add up (Add) to
// the census of those units, and all of them to the whole.
//
// Memory: the states of the tasks, the transversals of one square per
// thread, and the classes with a mate; nothing per square or per class
// without a mate.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "squares/squares.h"

namespace odls::census {
class TLatinClasses;
}

namespace odls::mates {

using census::TSquare;

constexpr int kMaxPairsOrder = 8;

// Units at most: enough for --part to spread and a checkpoint to keep work
// (at order 8, a few seconds of CPU each), few enough for short files.
constexpr int kMaxPairsUnits = 64;

// Squares with one mates count.
struct TSpectrumLine {
  std::uint64_t Classes = 0;
  std::uint64_t Squares = 0;  // normalised
  friend bool operator==(const TSpectrumLine&, const TSpectrumLine&) = default;
};

// A main class with a mate.
struct TMateClass {
  TSquare Canonical;
  std::uint64_t Size = 0;   // normalised squares in the class
  std::uint64_t Mates = 0;  // diagonal mates of each of them
  friend bool operator==(const TMateClass&, const TMateClass&) = default;
};

// The figures of some units of one order (of all, for the census).
struct TPairsTally {
  std::uint64_t Dls = 0;              // normalised diagonal Latin squares
  std::uint64_t DlsClasses = 0;       // their main classes
  std::uint64_t WithMate = 0;         // of them with a diagonal mate
  std::uint64_t WithMateClasses = 0;  // their main classes
  std::uint64_t Pairs = 0;            // the sum of the mates of the normalised squares
  std::uint64_t Nodes = 0;            // the classes' search, in the units' tasks
  std::map<std::uint64_t, TSpectrumLine> Spectrum;  // by mates count
  std::vector<TMateClass> Classes;                  // with a mate, sorted by canonical form
  friend bool operator==(const TPairsTally&, const TPairsTally&) = default;

  // The largest mates count of the spectrum (0 when empty).
  std::uint64_t MaxMates() const;
  // One class of `size` normalised squares with `mates` mates.
  void Count(const TSquare& canonical, std::uint64_t size, std::uint64_t mates);
  // The figures of other units added (the classes merged in order).
  void Add(const TPairsTally& other);
};

class TPairsCensus {
 public:
  // The classes' search of order n (1..kMaxPairsOrder) and its units.
  explicit TPairsCensus(int n);
  ~TPairsCensus();
  TPairsCensus(const TPairsCensus&) = delete;
  TPairsCensus& operator=(const TPairsCensus&) = delete;

  int Order() const;
  int Units() const;
  std::size_t Tasks() const;  // of the classes' search

  // A unit run to its end, with its figures.  One call at a time, on any
  // thread; an exception from it ends the run (Run rethrows it), and no
  // unit is handed on after it (units that end on other threads meanwhile
  // are dropped).
  using TUnitDone = std::function<void(int unit, TPairsTally&& tally)>;

  // Runs the units `units` (distinct, each below Units()), in that order
  // of hand-out, on the threads that `workers` asks for (census
  // TSearchOptions::Workers), each unit handed to `done` when its last task
  // ends.  An exception (from `done`, or std::bad_alloc) ends the hand-out
  // and is rethrown once every thread has stopped.
  void Run(const std::vector<int>& units, int workers, const TUnitDone& done) const;

 private:
  std::unique_ptr<census::TLatinClasses> Classes_;
  int Units_ = 1;
};

}  // namespace odls::mates
