// The CUPS spooler's destination facts against a private scheduler: inside a
// DestinationCacheScope the program's own changes are seen at once, and a
// printer added or removed elsewhere is seen as soon as the scope has ended.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/spooler/spooler.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

namespace tkr::test {
namespace {

// Gives each test a private scheduler with two raw queues, rawq and rawq2, and makes rawq the
// default. The ASSERT lines in SetUp stop the setup at the first failure, and GoogleTest then
// skips the test body.
class DestinationCacheTest : public IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Start());
    ASSERT_TRUE(cups_.AddRawQueue("rawq"));
    ASSERT_TRUE(cups_.AddRawQueue("rawq2"));
    ASSERT_TRUE(spool().SetDefaultDestination("rawq"));
  }

  static spooler::Spooler& spool() { return spooler::CupsSpooler(); }

  // Sorted, so that the comparisons do not depend on the order in which the spooler lists its
  // printers.
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& d : spool().ListDestinations()) names.push_back(d.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string DefaultInList() {
    for (const auto& d : spool().ListDestinations())
      if (d.isDefault) return d.name;
    return {};
  }
  // An option that is absent and one with an empty value both come back as an empty string, so the
  // tests compare with a named value.
  static std::string Option(const std::string& destination, const std::string& name) {
    for (const auto& [option, value] : spool().DestinationOptions(destination))
      if (option == name) return value;
    return {};
  }

  PrivateCups cups_{env()};
};

TEST_F(DestinationCacheTest, TheProgramsOwnChangesAreSeenAtOnceInsideAScope) {
  spooler::DestinationCacheScope scope;
  ASSERT_EQ(spool().GetDefaultDestination(), "rawq");
  ASSERT_EQ(DefaultInList(), "rawq");
  // The option must not hold this value beforehand, or the check after the write would prove
  // nothing.
  ASSERT_NE(Option("rawq", "sides"), "two-sided-long-edge");

  ASSERT_TRUE(spool().SetDefaultDestination("rawq2"));
  EXPECT_EQ(spool().GetDefaultDestination(), "rawq2");
  EXPECT_EQ(DefaultInList(), "rawq2");

  ASSERT_TRUE(spool().WriteDestinationDefaults("rawq", {{"sides", "two-sided-long-edge"}}));
  EXPECT_EQ(Option("rawq", "sides"), "two-sided-long-edge");
}

TEST_F(DestinationCacheTest, PrintersAddedOrRemovedElsewhereAreSeenOnceTheScopeEnds) {
  const std::vector<std::string> before = {"rawq", "rawq2"};
  {
    spooler::DestinationCacheScope outer;
    ASSERT_EQ(Names(), before);
    ASSERT_FALSE(spool().PrinterExists("newq"));
    // Asking about newq before it exists gives the outer scope negative answers to hold; the
    // checks after the inner scope ask the same questions again.
    ASSERT_EQ(spool().PortOf("newq"), "");
    ASSERT_TRUE(cups_.AddRawQueue("newq"));
    {
      // The end of a nested scope must not drop what the outer one still holds.
      spooler::DestinationCacheScope inner;
    }
    // Within the outer scope the answers given stay as they were given.
    EXPECT_EQ(Names(), before);
    EXPECT_FALSE(spool().PrinterExists("newq"));
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"newq", "rawq", "rawq2"}));
  EXPECT_TRUE(spool().PrinterExists("newq"));
  EXPECT_EQ(spool().PortOf("newq"), cups_.Listener().DeviceUri());

  {
    spooler::DestinationCacheScope scope;
    ASSERT_TRUE(spool().PrinterExists("newq"));
    // lpadmin runs as a tool of its own, so the spooler object is not told of the removal and can
    // only learn of it by asking again.
    ASSERT_EQ(cups_.RunTool({"lpadmin", "-x", "newq"}).exitCode, 0);
  }
  EXPECT_EQ(Names(), before);
  EXPECT_FALSE(spool().PrinterExists("newq"));
  EXPECT_EQ(spool().PortOf("newq"), "");
}

TEST_F(DestinationCacheTest, WithoutAScopeEveryQuestionIsAskedAfresh) {
  ASSERT_EQ(Names(), (std::vector<std::string>{"rawq", "rawq2"}));
  ASSERT_TRUE(cups_.AddRawQueue("newq"));
  EXPECT_EQ(Names(), (std::vector<std::string>{"newq", "rawq", "rawq2"}));
  EXPECT_TRUE(spool().PrinterExists("newq"));
  EXPECT_EQ(spool().PortOf("newq"), cups_.Listener().DeviceUri());
}

}  // namespace
}  // namespace tkr::test
