// The progress line's text: units done of the total, the time elapsed and
// the time left, estimated from the units this run has finished.
#include "io/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace odls::io {
namespace {

TEST(ProgressLine, TheTimeLeftIsThePaceOfThisRunTimesTheUnitsLeft) {
  const struct {
    std::size_t done, total, resumed;
    double elapsed;
    const char* line;
  } cases[] = {
      // 2 units in 20 s: 8 left at 10 s each (not done x total: 1:40).
      {2, 10, 0, 20.0, "census: 2/10 units, 0:20 elapsed, about 1:20 left"},
      {9, 10, 0, 90.0, "census: 9/10 units, 1:30 elapsed, about 0:10 left"},
      {1, 4, 0, 1300.0, "census: 1/4 units, 21:40 elapsed, about 1:05:00 left"},
      // Resumed units took no time of this run: 2 in 20 s, 4 left.
      {6, 10, 4, 20.0, "census: 6/10 units, 0:20 elapsed, about 0:40 left"},
      {9, 10, 8, 30.0, "census: 9/10 units, 0:30 elapsed, about 0:30 left"},
      // No pace yet, or nothing left: no estimate.
      {0, 10, 0, 5.0, "census: 0/10 units, 0:05 elapsed"},
      {4, 10, 4, 5.0, "census: 4/10 units, 0:05 elapsed"},
      {10, 10, 0, 3725.0, "census: 10/10 units, 1:02:05 elapsed"},
      // A run without units: the time alone.
      {0, 0, 0, 61.4, "census: 1:01 elapsed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TProgress::Line("census:", c.done, c.total, c.resumed, c.elapsed), c.line)
        << c.done << "/" << c.total << " resumed " << c.resumed << " after " << c.elapsed;
  }
}

}  // namespace
}  // namespace odls::io
