// A worker's exit code as its row's result.
#include <gtest/gtest.h>

#include <vector>

#include "printengine/workers/worker_exit_code.h"

using namespace tkr;
using Kind = WorkerOutcome::Kind;

// Pins both edges of the code bands, so a shifted boundary fails here.
TEST(WorkerExitCode, DecodeTable) {
  struct Case {
    std::uint32_t code;
    Kind kind;
    int error;
  };
  // From 2000 the error is code - 2000, from 4000 it is 3999 - code: 4002 gives -3, and
  // 0xFFFFFFFF, taken as -1, gives 4000. Code 2000 is a failure although its error is 0.
  const std::vector<Case> cases = {
      {0, Kind::Running, 0},       {258, Kind::Running, 0},      {259, Kind::Running, 0},
      {1000, Kind::Printed, 0},    {1001, Kind::Printed, 0},     {1999, Kind::Printed, 0},
      {2000, Kind::Failed, 0},     {2002, Kind::Failed, 2},      {2001, Kind::Failed, 1},  // stopped
      {3999, Kind::Failed, 1999},  {4000, Kind::Failed, -1},     {4002, Kind::Failed, -3},
      {5, Kind::Failed, 5},        {999, Kind::Failed, 999},     {1, Kind::Failed, 1},
      {0xFFFFFFFFu, Kind::Failed, 4000},  // -1 read as unsigned: far past any error, still an error
  };
  for (const Case& c : cases) {
    WorkerOutcome o = DecodeWorkerExitCode(c.code);
    EXPECT_EQ(o.kind, c.kind) << c.code;
    // The zeros in the Running and Printed cases are fillers, never compared.
    if (c.kind == Kind::Failed) {
      EXPECT_EQ(o.error, c.error) << c.code;
    }
  }
}
