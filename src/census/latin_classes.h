// Every main class of the diagonal Latin squares of an order, each met
// once: the census's search (search.cpp) of the identity's squares, which
// are all the diagonal Latin squares, reduced by the whole of G, so that it
// meets the least member of every main class and counts the class's size,
// storing nothing per square or per class.  Library odls_latin_classes.
//
// The search is cut into tasks: the subtrees below the first depth with
// enough states for the threads to share (as the census's searches are
// cut).  The list depends on the order alone, so runs that split the tasks
// between them agree on it, and every class is met in exactly one task.
//
// Threads.  A TLatinClasses may be run from several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "census/census.h"

namespace odls::census {

class TLatinClasses {
 public:
  // A class met: `member` is one of its squares with the diagonal reading
  // 0..n-1 (not normalised: its first row is a renaming away from its
  // class's normalised members), `size` the normalised squares in the
  // class, `task` the task that met it, `thread` 0..threads-1 the thread
  // on which the call comes.  Calls come on several threads at once.
  using TVisitor =
      std::function<void(const TSquare& member, std::uint64_t size, std::size_t task, int thread)>;
  // A task walked to its end on `thread`, `nodes` its cells placed; after
  // the last visit of its classes, on the same thread.
  using TFinished = std::function<void(std::size_t task, int thread, std::uint64_t nodes)>;

  // The plan and the tasks of order n (1..10): a few milliseconds and a
  // few MiB of states at order 8.
  explicit TLatinClasses(int n);
  ~TLatinClasses();
  TLatinClasses(const TLatinClasses&) = delete;
  TLatinClasses& operator=(const TLatinClasses&) = delete;

  int Order() const;
  std::size_t Tasks() const;
  // The nodes of the walk down to the tasks, in no task.
  std::uint64_t NodesAboveTasks() const;

  // The threads that Run starts at most for `workers` and `tasks` tasks
  // (the thread numbers of the callbacks are below it).
  static int ThreadsFor(int workers, std::size_t tasks);

  // Walks the tasks `tasks` (indices below Tasks(), each once) in that
  // order of hand-out, on the threads that `workers` asks for
  // (TSearchOptions::Workers; those that cannot start are done without).
  // Returns the threads that ran.  An exception from a callback or the
  // search (std::bad_alloc) ends the hand-out and is rethrown here once
  // every thread has stopped (the census's pool).
  int Run(const std::vector<std::size_t>& tasks, int workers, const TVisitor& visit,
          const TFinished& finished) const;

  struct TImpl;  // the search of the order's solver, opaque

 private:
  std::unique_ptr<TImpl> Impl;
};

}  // namespace odls::census
