// The DEVMODE and DEVNAMES blocks in their Windows byte layout and the CUPS
// options they stand for.
#include <gtest/gtest.h>

#include "platform/spooler/devmode.h"

namespace tkr::test {
namespace {

using namespace tkr::spooler;

std::string OptionOf(const Options& options, const std::string& name) {
  for (const auto& [n, v] : options)
    if (n == name) return v;
  return "(none)";
}

TEST(DevMode, FieldsMapToCupsOptionsAndBack) {
  struct Case {
    DevModeOffset field;
    int value;
    const char* option;
    const char* cups;
  };
  for (const Case& c : {Case{kDmCopies, 12, "copies", "12"}, Case{kDmDuplex, 1, "sides", "one-sided"},
                        Case{kDmDuplex, 2, "sides", "two-sided-long-edge"},
                        Case{kDmDuplex, 3, "sides", "two-sided-short-edge"},
                        Case{kDmOrientation, 1, "orientation-requested", "3"},
                        Case{kDmOrientation, 2, "orientation-requested", "4"},
                        Case{kDmColor, 1, "print-color-mode", "monochrome"},
                        Case{kDmColor, 2, "print-color-mode", "color"},
                        Case{kDmPaperSize, 9, "media", "iso_a4_210x297mm"},
                        Case{kDmPaperSize, 1, "media", "na_letter_8.5x11in"},
                        Case{kDmScale, 150, "scaling", "150"}}) {
    SCOPED_TRACE(c.option + std::string("=") + c.cups);
    Block dm = MakeDevMode("office", {}, {});
    SetDevModeField(dm, c.field, c.value);
    EXPECT_EQ(OptionOf(DevModeToOptions(dm), c.option), c.cups);
    Block back = MakeDevMode("office", {{c.option, c.cups}}, {});
    EXPECT_EQ(DevModeField(back, c.field), c.value);
  }
}

TEST(DevMode, LayoutSourceAndBoundsFollowTheWindowsBlock) {
  Block dm = MakeDevMode("A printer name longer than thirty-one bytes", {}, {2, "media-source", "tray-2"});
  EXPECT_EQ(ReadU16(dm, kDmSize), 156);
  EXPECT_EQ(ReadU16(dm, kDmSpecVersion), 0x0401);
  EXPECT_EQ(DevModeDeviceName(dm), "A printer name longer than thir");  // 31 bytes and its NUL
  EXPECT_EQ(dm.size(), 156u + ReadU16(dm, kDmDriverExtra));
  EXPECT_TRUE(DevModeFits(dm));
  EXPECT_EQ(DevModeField(dm, kDmDefaultSource), 2);
  EXPECT_EQ(OptionOf(DevModeToOptions(dm), "media-source"), "tray-2");

  // Fields the DEVMODE does not name give no option.
  WriteU32(dm, kDmFields, kDmFieldCopies);
  Options only = DevModeToOptions(dm);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0].first, "copies");

  dm.resize(150);
  EXPECT_FALSE(DevModeFits(dm));

  Block dn = MakeDevNames("CUPS", "office", "socket://127.0.0.1:9100", true);
  EXPECT_TRUE(DevNamesFits(dn));
  EXPECT_EQ(ReadU16(dn, 0), 8);
  EXPECT_EQ(DevNamesDevice(dn), "office");
  EXPECT_EQ(DevNamesPort(dn), "socket://127.0.0.1:9100");
  EXPECT_EQ(ReadU16(dn, 6), 1);
  dn.pop_back();
  EXPECT_FALSE(DevNamesFits(dn));
  EXPECT_EQ(DevNamesDevice(dn), "");
}

}  // namespace
}  // namespace tkr::test
