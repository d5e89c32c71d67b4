// The search of the order-9 transpose in its 64 pieces through the program
// (a checkpoint of the whole search), against the figures of its one-call
// search: 224,832 SODLS in 470 main classes, 28,608 DSODLS in 88.  26 of
// those 88 classes have DSODLS in more than one piece (pieces 1 and 48
// hold 48 each of one class), so each class's DSODLS must be the sum of its
// pieces', as the check of the whole against the recount of every class
// holds it to.  About 400 s of CPU: slow.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "odls-census/census_runner.h"
#include "support/temp_folder.h"

namespace odls::census::app {
namespace {

using json = nlohmann::ordered_json;

class OrderNinePieces : public test::TTempFolderTest {};

TEST_F(OrderNinePieces, TheTransposeThroughACheckpointHasItsDsodlsInEveryClass) {
  ASSERT_TRUE(test_runner::kProgramChosen);
  const std::string checkpoint = Path("transpose.ckpt");
  const std::vector<std::string> args{
      "-n", "9", "--scheme", "transpose", "-t", "4", "--checkpoint", checkpoint, "--json"};
  // Run in pieces, then read back whole from the checkpoint alone.
  for (const char* run : {"in pieces", "resumed"}) {
    SCOPED_TRACE(run);
    const test::TRunResult result = test_runner::RunCensus(args, 1200);
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    const json figures = json::parse(result.output);
    EXPECT_EQ(figures["squares"], 224832);
    EXPECT_EQ(figures["main_classes"], 470);
    EXPECT_EQ(figures["dsodls"], 28608);
    EXPECT_EQ(figures["dsodls_classes"], 88);
  }
  EXPECT_EQ(test_runner::Lines(Read(checkpoint)).size(), 65u);
}

}  // namespace
}  // namespace odls::census::app
