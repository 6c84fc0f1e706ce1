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

// A paper with no code here (B5) or none named is paper 0, which names no
// media: nothing may put A4 in its place.
TEST(DevMode, APaperWithoutACodeNamesNoMedia) {
  for (const Options& options : {Options{{"media", "iso_b5_176x250mm"}}, Options{}}) {
    Block dm = MakeDevMode("b5q", options, {});
    EXPECT_EQ(DevModeField(dm, kDmPaperSize), 0);
    EXPECT_EQ(OptionOf(DevModeToOptions(dm), "media"), "(none)");
  }
}

// What a write into the user's options holds: only the fields the wanted
// DEVMODE names whose values differ from the destination's present ones; ""
// drops the user's own value where the wanted one is what no option gives.
TEST(DevMode, ChangesNameOnlyWhatDiffers) {
  const Block b5 = MakeDevMode("q", {{"media", "iso_b5_176x250mm"}}, {});
  auto with = [](Block dm, DevModeOffset field, int value) {
    SetDevModeField(dm, field, value);
    return dm;
  };
  struct Case {
    const char* what;
    Block wanted, current;
    Options changes;
  };
  const Case cases[] = {
      {"nothing changed", b5, b5, {}},
      {"copies on a B5 paper", with(b5, kDmCopies, 2), b5, {{"copies", "2"}}},
      {"back to one copy", b5, with(b5, kDmCopies, 4), {{"copies", ""}}},
      {"landscape", with(b5, kDmOrientation, 2), b5, {{"orientation-requested", "4"}}},
      {"A4 chosen over B5", with(b5, kDmPaperSize, 9), b5, {{"media", "iso_a4_210x297mm"}}},
      {"the printer's own paper again", b5, with(b5, kDmPaperSize, 9), {{"media", ""}}},
      {"a field the DEVMODE does not name", [&] {
         Block dm = with(b5, kDmCopies, 3);
         WriteU32(dm, kDmFields, kDmFieldOrientation);
         return dm;
       }(), b5, {}},
      {"a bin", MakeDevMode("q", {}, {2, "InputSlot", "Tray2"}), MakeDevMode("q", {}, {1, "InputSlot", "Tray1"}),
       {{"InputSlot", "Tray2"}}},
      {"no bin any more", MakeDevMode("q", {}, {}), MakeDevMode("q", {}, {1, "media-source", "tray-1"}),
       {{"media-source", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DevModeChanges(c.wanted, c.current), c.changes);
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
