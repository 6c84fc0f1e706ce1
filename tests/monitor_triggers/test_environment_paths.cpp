// %NAME% references in folder paths.
#include <gtest/gtest.h>

#include <cstdlib>

#include "monitor/scripts/environment_paths.h"

namespace tkr::monitor {
namespace {

TEST(EnvironmentPathsTest, ExpansionTable) {
  ::setenv("TKR_EXP_A", "/a", 1);
  ::setenv("TKR_EXP_B", "b b", 1);
  ::setenv("TKR_EXP_PCT", "50%", 1);
  ::unsetenv("TKR_EXP_NOSUCH");
  struct Case {
    const char* path;
    const char* expanded;
  };
  const Case cases[] = {
      {"/srv/in", "/srv/in"},
      {"%TKR_EXP_A%/in", "/a/in"},
      {"%TKR_EXP_A%/in/%TKR_EXP_B%", "/a/in/b b"},   // every reference in one call
      {"%TKR_EXP_A%%TKR_EXP_A%", "/a/a"},
      {"%TKR_EXP_NOSUCH%\\in", "\\in"},             // unset: empty
      {"/in/50%", "/in/50%"},                        // a lone "%" stays
      {"%TKR_EXP_PCT%/%TKR_EXP_A%", "50%//a"},       // a value's "%" is not paired
      {"100% of %TKR_EXP_A%", "100TKR_EXP_A%"},       // "%" pairs with the next "%"
      {"%%/x", "/x"},
      {"%tkr_exp_a%/x", "/x"},                       // names are case-sensitive here
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandEnvironmentVariables(c.path), c.expanded) << c.path;
  // The callers that expand twice get the same folder.
  EXPECT_EQ(ExpandEnvironmentVariables(ExpandEnvironmentVariables("%TKR_EXP_A%/%TKR_EXP_B%")), "/a/b b");
}

}  // namespace
}  // namespace tkr::monitor
