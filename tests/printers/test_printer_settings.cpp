// The printer settings object over a spooler held in memory: the results it
// gives without a printer, its orientation commands, the default-printer
// switch, and its ".prs" and ".tra" files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/message_box.h"
#include "platform/spooler/devmode.h"
#include "printers/main_printer_services.h"
#include "printers/printer_settings_object.h"
#include "tests/printers/fake_spooler.h"
#include "tests/support/isolated_env.h"

namespace tkr::test {
namespace {

using printers::PrinterSettingsObject;
using spooler::Block;

// Drives a printer settings object against a spooler in memory. The object carries two blocks:
// DevMode with the print settings and DevNames with the printer's name and port. They are filled
// from the default printer, from a dialog's choice or from a ".prs" file, and taking a choice or a
// file also makes that printer the default and writes its settings out as CUPS options. Return
// values and Status() are separate results, and several tests check both. The fixture replaces
// waiting and message boxes with recorders, so delays and texts can be compared.
class PrinterSettingsTest : public IsolatedTest {
 protected:
  PrinterSettingsTest() : app_(fake_) {}

  void SetUp() override {
    // The caption and text are joined with "|" so that one string checks both.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages_.push_back(r.caption + "|" + r.text);
      return ui::Answer::Ok;
    });
  }
  // The responder captures the fixture, so it has to be removed before the fixture is destroyed.
  void TearDown() override { ui::SetResponder({}); }

  std::unique_ptr<PrinterSettingsObject> Object() {
    auto p = std::make_unique<PrinterSettingsObject>(app_);
    // Delays are added up, not slept through, so a test can check a wait of a second without
    // taking one.
    p->pause = [this](std::chrono::milliseconds ms) { pausedMs_ += ms.count(); };
    p->pumpOne = [] {};
    return p;
  }
  // An office printer with three bins, the default.
  void AddOffice() {
    fake_.Add("office", {"Tray 1", "Tray 2", "Manual Feed"});
    fake_.defaultName = "office";
  }

  // app_ is built on fake_, so fake_ must be declared first: members are constructed in this order
  // and destroyed in reverse.
  FakeSpooler fake_;
  printers::ApplicationPrinter app_;
  std::vector<std::string> messages_;
  long pausedMs_ = 0;
};

TEST_F(PrinterSettingsTest, WithoutAnyPrinterEveryCallGivesItsNoPrinterResult) {
  auto ps = Object();
  EXPECT_EQ(ps->GetPrinterName(), "printer not set...");
  EXPECT_EQ(ps->Status(), 1);
  EXPECT_EQ(ps->RememberedOrientation(), 1);
  EXPECT_TRUE(ps->DevMode().empty());
  EXPECT_TRUE(ps->DevNames().empty());
  EXPECT_EQ(ps->GetTrayName("office"), "Unknown");

  ps->CopyDefaultMfcPrinter2();
  EXPECT_EQ(ps->DevmodePrinterName(), "printer not set...");
  for (auto setter : {&PrinterSettingsObject::SetCopies, &PrinterSettingsObject::SetDuplex,
                      &PrinterSettingsObject::SetPaperSize, &PrinterSettingsObject::SetPaperOrientation,
                      &PrinterSettingsObject::SetPaperColor, &PrinterSettingsObject::SetPaperScale})
    EXPECT_EQ(((*ps).*setter)(2), 1);  // nothing was set, and the caller hears so
  // Command 8 only remembers the orientation and so returns 0 even here, where the setters above
  // return 1. With no printer to read from, the remembered value goes from its initial 1 to -1.
  EXPECT_EQ(ps->SetPaperOrientation(8), 0);
  EXPECT_EQ(ps->RememberedOrientation(), -1);
  EXPECT_EQ(ps->GetPaperOrientation(), -1);
  EXPECT_EQ(ps->GetOrientation(), -1);
  EXPECT_EQ(ps->GetPaperSize(), -1);
  EXPECT_EQ(ps->GetPaperSource(), -1);
  EXPECT_EQ(ps->SetTrayByName("Tray 1"), -1);
  EXPECT_EQ(ps->LoadTrayFile(env().Path("Tray 1.tra")), -1);
  EXPECT_EQ(ps->GetDefaultPrinterName(), "");
  EXPECT_EQ(ps->GetPrinterPort("office"), "");
  EXPECT_FALSE(ps->PrinterExists("office"));
  EXPECT_EQ(ps->SetDefaultPrinter("office"), 1);
  EXPECT_EQ(ps->Status(), -1);
  EXPECT_EQ(ps->GetPrinterName(), "printer not set...");
  // A count of 0 shows that none of the refused calls got as far as writing defaults to the
  // spooler.
  EXPECT_EQ(fake_.defaultWrites, 0);

  // A missing settings file: the system error, and still no printer.
  EXPECT_EQ(ps->LoadPrinterSettings(env().Path("none.prs")), ENOENT);
  EXPECT_EQ(ps->GetPrinterName(), "printer not set...");
  EXPECT_TRUE(ps->DevMode().empty());
}

// A switch waits only the time the user added (PRINTCHANGEDELAYALLOWANCE),
// and only when the default changed: CUPS has taken it when it answers.
TEST_F(PrinterSettingsTest, DefaultPrinterSwitchCutsDotPrinterAndWaitsOnlyWhenItChanges) {
  AddOffice();
  fake_.Add("my.office");
  fake_.Add(".printer");
  struct Case {
    std::string given, used;
    int extraWait;
    long pausedMs;
    int switches;  // how often the spooler's default was written
  };
  // The cases build on each other, as each starts from the default its predecessor left. The
  // suffix ".printer" is cut once, but a printer called just ".printer" keeps its name, since
  // cutting would leave nothing. extraWait counts tenths of a second: 2 gives 200 ms and 10 gives
  // 1000 ms, while a name that is already the default costs no wait and no switch. The last case
  // puts "office" back for the check after the loop.
  for (const Case& c : {Case{"office.printer", "office", 10, 0, 0},  // the default already
                        Case{"my.office.printer", "my.office", 0, 0, 1},
                        Case{"my.office", "my.office", 10, 0, 0}, Case{".printer", ".printer", 2, 200, 1},
                        Case{"office", "office", 10, 1000, 1}}) {
    SCOPED_TRACE(c.given);
    // A new object for each case keeps the name and status of the previous one from satisfying the
    // checks.
    auto ps = Object();
    ps->extraWait = c.extraWait;
    pausedMs_ = 0;
    const int switchesBefore = fake_.defaultSwitches;
    EXPECT_EQ(ps->SetDefaultPrinter(c.given), 0);
    EXPECT_EQ(fake_.defaultName, c.used);
    EXPECT_EQ(ps->DefaultPrinterName(), c.used);
    EXPECT_EQ(ps->GetPrinterName(), c.used);
    EXPECT_EQ(ps->Status(), 1);
    EXPECT_EQ(pausedMs_, c.pausedMs);
    EXPECT_EQ(fake_.defaultSwitches - switchesBefore, c.switches);
  }
  auto ps = Object();
  ps->extraWait = 10;
  pausedMs_ = 0;
  EXPECT_EQ(ps->SetDefaultPrinter("gone.printer"), 1);
  EXPECT_EQ(ps->Status(), -1);
  // The name that was tried is kept, without its suffix, even though the switch failed; the
  // spooler's own default is still "office".
  EXPECT_EQ(ps->DefaultPrinterName(), "gone");
  EXPECT_EQ(fake_.defaultName, "office");
  EXPECT_EQ(pausedMs_, 0);
}

// A spooler that takes the switch but whose default stays where it was (an
// environment variable that names the default, say) gets no success.
TEST_F(PrinterSettingsTest, DefaultThatDoesNotMoveIsReportedAsAFailedSwitch) {
  struct StuckSpooler : FakeSpooler {
    // Answers true for a known printer but leaves defaultName alone, so success can only be judged
    // by reading the default back.
    bool SetDefaultDestination(const std::string& name) override { return PrinterExists(name); }
  } stuck;
  stuck.Add("office");
  stuck.Add("lab");
  stuck.defaultName = "office";
  // This test needs its own application printer, because app_ and Object() are tied to fake_.
  printers::ApplicationPrinter app(stuck);
  PrinterSettingsObject ps(app);
  ps.pause = [this](std::chrono::milliseconds ms) { pausedMs_ += ms.count(); };
  ps.pumpOne = [] {};
  EXPECT_EQ(ps.SetDefaultPrinter("lab"), 1);
  EXPECT_EQ(ps.Status(), -1);
  EXPECT_EQ(pausedMs_, 0);
}

TEST_F(PrinterSettingsTest, LongDefaultNameIsReportedWholeFromTheDevModeAlone) {
  const std::string longName = "Second floor colour laser printer near the lifts";
  fake_.Add(longName);
  fake_.defaultName = longName;
  auto ps = Object();
  ps->CopyDefaultMfcPrinter2();
  EXPECT_EQ(ps->GetPrinterName(), longName);
  // The device name field of a DEVMODE has room for 31 characters and a NUL. The name here has 48,
  // so the field ends at "Second floor colour laser print" and the whole name must come from
  // elsewhere.
  EXPECT_EQ(spooler::DevModeDeviceName(ps->DevMode()), longName.substr(0, 31));
}

TEST_F(PrinterSettingsTest, NoDefaultFlagKeepsTheObjectEmpty) {
  AddOffice();
  auto ps = Object();
  // The flag is looked at on each copy, so clearing it on the same object is enough for the next
  // call to pick up the default.
  ps->noDefault = true;
  ps->CopyDefaultMfcPrinter2();
  EXPECT_EQ(ps->GetPrinterName(), "printer not set...");
  ps->noDefault = false;
  ps->CopyDefaultMfcPrinter2();
  EXPECT_EQ(ps->GetPrinterName(), "office");
  EXPECT_EQ(spooler::DevNamesPort(ps->DevNames()), fake_.printers["office"].port);
}

TEST_F(PrinterSettingsTest, ChoosePrinterCancelKeepsBlocksAndOkMakesTheDefault) {
  AddOffice();
  fake_.Add("lab");
  auto ps = Object();
  ps->CopyDefaultMfcPrinter2();
  Block before = ps->DevMode();
  std::string name = ps->ChoosePrinter(
      [](const Block& dm, const Block& dn) { return printers::PrinterChoice{false, dm, dn}; }, true);
  EXPECT_EQ(name, "office");
  // 9 is how a caller recognises a cancel, because the returned name is that of the current
  // printer, just as after an OK that changes nothing.
  EXPECT_EQ(ps->Status(), 9);
  EXPECT_EQ(ps->DevMode(), before);
  EXPECT_EQ(fake_.defaultName, "office");

  // These stand for what a dialog hands back: the DEVMODE carries copies 4 and the DEVNAMES names
  // the printer. With true as the second argument, "lab" becomes the default and the 4 arrives in
  // its options.
  Block labMode = spooler::MakeDevMode("lab", {{"copies", "4"}}, {});
  Block labNames = spooler::MakeDevNames("CUPS", "lab", "socket://lab", false);
  name = ps->ChoosePrinter([&](const Block&, const Block&) { return printers::PrinterChoice{true, labMode, labNames}; },
                           true);
  EXPECT_EQ(name, "lab");
  EXPECT_EQ(fake_.defaultName, "lab");
  EXPECT_EQ(fake_.Option("lab", "copies"), "4");
}

TEST_F(PrinterSettingsTest, TrayFilesWriteTheBinNameAndSelectBinsByName) {
  AddOffice();
  auto ps = Object();
  // Nothing was copied into the object beforehand; the call finds the default printer by itself.
  ASSERT_EQ(ps->SetTrayByName("Tray 2"), 1);
  // The option holds the bin's keyword, so the visible name has been translated before it is
  // written.
  EXPECT_EQ(fake_.Option("office", "media-source"), "Tray 2-keyword");
  const std::string tra = env().Path("saved.tra");
  ASSERT_EQ(ps->SaveTrayFile(tra), 0);
  EXPECT_EQ(ReadFile(tra), "Tray 2\n");
  EXPECT_EQ(ps->TrayName(), "Tray 2");
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_TRUE(messages_[0].ends_with("|Tray file saved.")) << messages_[0];

  struct Case {
    std::string file;        // under the test folder
    const char* content;     // nullptr: no such file
    int result;
    std::string source;      // media-source afterwards
  };
  // If the file does not exist, the bin name is taken from the path: the folder and the extension,
  // in either case, are cut off. If it exists, its first line counts and one last character is
  // dropped unseen, so "Tray 11" without a line feed selects "Tray 1". With CRLF only the line
  // feed goes, "Tray 2" keeps its carriage return and matches no bin. A result of 0 leaves the
  // source of the case before.
  for (const Case& c : {Case{"Manual Feed.tra", nullptr, 1, "Manual Feed-keyword"},
                        Case{"sub/Tray 1.TRA", nullptr, 1, "Tray 1-keyword"},
                        Case{"written.tra", "Tray 2\n", 1, "Tray 2-keyword"},
                        Case{"nolinefeed.tra", "Tray 11", 1, "Tray 1-keyword"},
                        Case{"crlf.tra", "Tray 2\r\n", 0, "Tray 1-keyword"},
                        Case{"Envelope.tra", nullptr, 0, "Tray 1-keyword"}}) {
    SCOPED_TRACE(c.file);
    if (c.content) WriteFile(env().Path(c.file), c.content);
    EXPECT_EQ(ps->LoadTrayFile(env().Path(c.file)), c.result);
    EXPECT_EQ(fake_.Option("office", "media-source"), c.source);
  }
}

TEST_F(PrinterSettingsTest, TrayFileThatCannotBeWrittenSaysSoAndCreatesNothing) {
  AddOffice();
  auto ps = Object();
  ps->CopyDefaultMfcPrinter2();
  // The parent folder does not exist and saving does not create it, so opening the file fails.
  const std::string tra = env().Path("missing-folder/t.tra");
  EXPECT_EQ(ps->SaveTrayFile(tra), -1);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "Tray File Save Error|Can't open tray file for writing: " + tra);
  EXPECT_FALSE(std::filesystem::exists(tra));
}

TEST_F(PrinterSettingsTest, OrientationEightRemembersAndNineRestores) {
  AddOffice();
  fake_.printers["office"].options = {{"orientation-requested", "4"}};
  auto ps = Object();
  // CUPS writes landscape as 4 and a DEVMODE as 2, so the option "4" is remembered as 2.
  EXPECT_EQ(ps->SetPaperOrientation(8), 0);
  EXPECT_EQ(ps->RememberedOrientation(), 2);
  EXPECT_EQ(fake_.defaultWrites, 0);  // 8 changes nothing else
  // Portrait is what a printer naming no orientation gives: the user's
  // landscape is dropped rather than portrait pinned over it.
  ps->SetPaperOrientation(1);
  EXPECT_EQ(fake_.Option("office", "orientation-requested"), "");
  // Command 9 applies the remembered 2, which becomes "4" again; without the earlier 8 there would
  // be no user setting to return to.
  ps->SetPaperOrientation(9);
  EXPECT_EQ(fake_.Option("office", "orientation-requested"), "4");
}

// ".prs" files.

std::string Le32(uint32_t n) {
  std::string s;
  // Low byte first on any host: 300, or 0x12c, becomes 2c 01 00 00.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((n >> (8 * i)) & 0xff));
  return s;
}
// Copying by iterators keeps the NUL bytes inside a block, which a C string would end at.
std::string AsText(const Block& b) { return std::string(b.begin(), b.end()); }

TEST_F(PrinterSettingsTest, PrsRoundTripKeepsEveryByteAndMakesThePrinterTheDefault) {
  AddOffice();
  fake_.printers["office"].options = {{"copies", "2"}, {"sides", "two-sided-short-edge"}, {"media-source", "Tray 2-keyword"}};
  fake_.Add("lab");
  auto ps = Object();
  ps->CopyDefaultMfcPrinter2();
  const std::string prs = env().Path("office.prs");
  ASSERT_EQ(ps->SavePrinterSettings(prs), 0);
  EXPECT_EQ(ps->SettingsFile(), prs);
  const std::string bytes = ReadFile(prs);
  // The layout is a 4-byte length, the DEVMODE, another 4-byte length and the DEVNAMES, with
  // nothing after them.
  EXPECT_EQ(bytes, Le32(ps->DevMode().size()) + AsText(ps->DevMode()) + Le32(ps->DevNames().size()) +
                       AsText(ps->DevNames()));

  // The default is moved and the options are emptied, so what the new object and the spooler show
  // after the load can only come from the file.
  fake_.defaultName = "lab";
  fake_.printers["office"].options.clear();
  auto loaded = Object();
  ASSERT_EQ(loaded->LoadPrinterSettings(prs), 0);
  EXPECT_EQ(loaded->DevMode(), ps->DevMode());
  EXPECT_EQ(loaded->DevNames(), ps->DevNames());
  EXPECT_EQ(fake_.defaultName, "office");
  EXPECT_EQ(loaded->GetPrinterName(), "office");
  EXPECT_EQ(loaded->LastLoadedFile(), prs);
  EXPECT_EQ(fake_.Option("office", "copies"), "2");
  EXPECT_EQ(fake_.Option("office", "sides"), "two-sided-short-edge");
  EXPECT_EQ(fake_.Option("office", "media-source"), "Tray 2-keyword");

  // A file that cannot be created: the system's error, nothing written.
  EXPECT_EQ(loaded->SavePrinterSettings(env().Path("no-folder/x.prs")), ENOENT);
  EXPECT_FALSE(std::filesystem::exists(env().Path("no-folder")));

  // Saving what was loaded must give identical bytes, which shows that loading neither normalises
  // nor drops anything in the blocks.
  const std::string again = env().Path("again.prs");
  ASSERT_EQ(loaded->SavePrinterSettings(again), 0);
  EXPECT_EQ(ReadFile(again), bytes);
}

TEST_F(PrinterSettingsTest, DamagedPrsFilesAreRefusedWholeAndLeaveTheObjectAsItWas) {
  AddOffice();
  fake_.Add("lab");
  auto ps = Object();
  ps->CopyDefaultMfcPrinter2();
  // These are copies by value, taken before the first bad file, so a partial change to the object
  // would show in the comparisons below.
  const Block devMode = ps->DevMode(), devNames = ps->DevNames();
  const std::string dm = AsText(devMode);
  Block lab = spooler::MakeDevNames("CUPS", "lab", "x", false);

  auto names = [](std::string block) { return Le32(block.size()) + block; };
  std::string outside = AsText(lab);
  // The device offset sits in bytes 2 and 3, low byte first, so changing one byte is enough to
  // move it.
  outside[2] = static_cast<char>(200);  // device offset past the block
  std::string noNul = AsText(lab);
  noNul.pop_back();  // the port name runs to the block's end
  std::string shortMode = dm;
  shortMode.resize(100);  // shorter than its own dmSize
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case breaks one rule of the layout. The literal for "N2 below 8" ends at its first NUL,
  // so the block is 3 bytes long, less than the 8 bytes of offsets a DEVNAMES starts with. The
  // literal in the last case likewise adds a single byte, too few for a 4-byte length. The length
  // 0xffffffff has to be compared with the bytes left before anything is added to it, as a 32-bit
  // sum would wrap round to a small number.
  for (const Case& c : {Case{"empty", ""},
                        Case{"N1 past the end", Le32(dm.size() + 1) + dm + names(AsText(lab))},
                        Case{"N2 below 8", Le32(dm.size()) + dm + names("lab\0\0\0\0")},
                        Case{"offset outside its block", Le32(dm.size()) + dm + names(outside)},
                        Case{"name without its NUL", Le32(dm.size()) + dm + names(noNul)},
                        Case{"4 GB length", Le32(0xffffffffu) + dm + names(AsText(lab))},
                        Case{"DEVMODE shorter than dmSize", Le32(shortMode.size()) + shortMode + names(AsText(lab))},
                        Case{"no DEVNAMES length", Le32(dm.size()) + dm + "\x08\x00"}}) {
    SCOPED_TRACE(c.what);
    const std::string prs = env().Path("bad.prs");
    WriteFile(prs, c.bytes);
    EXPECT_EQ(ps->LoadPrinterSettings(prs), PrinterSettingsObject::kDamagedFile);
    EXPECT_EQ(ps->DevMode(), devMode);
    EXPECT_EQ(ps->DevNames(), devNames);
    EXPECT_EQ(ps->GetPrinterName(), "office");
    // The file name is remembered only after a successful load, so it is still empty here.
    EXPECT_EQ(ps->LastLoadedFile(), "");
    EXPECT_EQ(fake_.defaultName, "office");
    EXPECT_EQ(fake_.defaultWrites, 0);
    EXPECT_EQ(ReadFile(prs), c.bytes);
  }
}

// A DEVMODE as a Windows driver writes it (public layout, dmSize 156 plus the
// driver's own bytes) and its DEVNAMES.
TEST_F(PrinterSettingsTest, PrsWrittenOnWindowsLoadsItsPrinterAndPublicFields) {
  const std::string printer = "HP LaserJet 4250 PCL6";
  fake_.Add(printer);
  fake_.Add("office");
  fake_.defaultName = "office";

  // 180 zero bytes: fields that are not set below read as 0, and the printer's name, 21 characters
  // long, is ended by the zeros after it.
  std::string dm(156 + 24, '\0');
  // Stores a 16-bit value low byte first, so 0x0401 is written as 01 04.
  auto put16 = [&dm](size_t at, uint16_t v) { dm[at] = static_cast<char>(v & 0xff), dm[at + 1] = static_cast<char>(v >> 8); };
  std::memcpy(dm.data(), printer.data(), printer.size());
  put16(32, 0x0401);  // dmSpecVersion
  put16(34, 0x0600);  // dmDriverVersion
  put16(36, 156);     // dmSize
  put16(38, 24);      // dmDriverExtra
  // The bits say which fields count: 0x1 orientation, 0x2 paper size, 0x10 scale, 0x100 copies,
  // 0x200 paper source, 0x800 colour and 0x1000 duplex. Together they make 0x1b13, stored as 13 1b
  // 00 00.
  uint32_t fields = 0x1 | 0x2 | 0x100 | 0x200 | 0x800 | 0x1000 | 0x10;
  for (int i = 0; i < 4; ++i) dm[40 + i] = static_cast<char>((fields >> (8 * i)) & 0xff);
  put16(44, 2);    // landscape
  put16(46, 8);    // A3
  put16(52, 75);   // scale
  put16(54, 3);    // copies
  put16(56, 15);   // a driver's bin number
  put16(60, 1);    // monochrome
  put16(62, 2);    // long-edge duplex
  for (int i = 0; i < 24; ++i) dm[156 + i] = static_cast<char>(0xA0 + i);  // private driver bytes
  // The header holds four 16-bit values: the offsets of driver, device and port, then the default
  // flag. The driver name starts at 8; its 8 characters and NUL put the device at 17 (0x11), and
  // the printer's 21 characters and NUL put the port at 39 (0x27). The explicit length 8 is needed
  // because the header itself contains NULs.
  std::string dn = std::string("\x08\x00\x11\x00\x27\x00\x00\x00", 8) + "winspool" + '\0' + printer + '\0' + "IP_10.0.0.5" + '\0';
  ASSERT_EQ(static_cast<unsigned char>(dn[0x11]), 'H');

  const std::string prs = env().Path("windows.prs");
  WriteFile(prs, Le32(dm.size()) + dm + Le32(dn.size()) + dn);
  auto ps = Object();
  ASSERT_EQ(ps->LoadPrinterSettings(prs), 0);
  EXPECT_EQ(ps->GetPrinterName(), printer);
  EXPECT_EQ(fake_.defaultName, printer);
  EXPECT_EQ(spooler::DevNamesPort(ps->DevNames()), "IP_10.0.0.5");
  // The public fields are read from the Windows layout as they stand; the checks after these two
  // show them turned into CUPS values, such as landscape 2 into "4".
  EXPECT_EQ(spooler::DevModeField(ps->DevMode(), spooler::kDmCopies), 3);
  EXPECT_EQ(spooler::DevModeField(ps->DevMode(), spooler::kDmDefaultSource), 15);
  EXPECT_EQ(fake_.Option(printer, "copies"), "3");
  EXPECT_EQ(fake_.Option(printer, "orientation-requested"), "4");
  EXPECT_EQ(fake_.Option(printer, "media"), "iso_a3_297x420mm");
  EXPECT_EQ(fake_.Option(printer, "sides"), "two-sided-long-edge");
  EXPECT_EQ(fake_.Option(printer, "print-color-mode"), "monochrome");
  EXPECT_EQ(fake_.Option(printer, "scaling"), "75");
  EXPECT_EQ(fake_.Option(printer, "media-source"), "");  // the driver's own bytes name no CUPS option
}

// A ".prs" naming a printer that is not here: the blocks are taken, nothing
// becomes the default, and the load itself succeeds.
TEST_F(PrinterSettingsTest, PrsOfAnAbsentPrinterLoadsButSwitchesNothing) {
  AddOffice();
  Block dm = spooler::MakeDevMode("elsewhere", {}, {});
  Block dn = spooler::MakeDevNames("CUPS", "elsewhere", "ipp://far", false);
  const std::string prs = env().Path("elsewhere.prs");
  WriteFile(prs, Le32(dm.size()) + AsText(dm) + Le32(dn.size()) + AsText(dn));
  auto ps = Object();
  EXPECT_EQ(ps->LoadPrinterSettings(prs), 0);
  // A load that returns 0 does not mean the printer was switched; that is told by the status
  // alone.
  EXPECT_EQ(ps->Status(), -1);
  EXPECT_EQ(ps->DevMode(), dm);
  EXPECT_EQ(fake_.defaultName, "office");
}

}  // namespace
}  // namespace tkr::test

namespace tkr::test {
namespace {

// The main window's printer operations read its record ("-N") and the
// general settings' change delay before each call and give back the status.
TEST_F(PrinterSettingsTest, MainWindowOperationsCarryTheWindowsRecord) {
  AddOffice();
  fake_.Add("lab");
  // The services object is given no spooler of its own, so the fake has to be installed as the
  // system spooler before it is built.
  spooler::SetSystemSpooler(&fake_);
  PrinterSettings record;
  record.noDefaultPrinter = true;
  GeneralSetup general;
  general.printChangeDelayAllowance = 3;
  // Later changes to the record take effect through this object, so it refers to the record and
  // does not copy it; the record must outlive it.
  printers::MainPrinterServices services(record, nullptr, &general);
  services.Object().pumpOne = [] {};
  services.Object().pause = [this](std::chrono::milliseconds ms) { pausedMs_ += ms.count(); };

  services.CopyDefaultMfcPrinter2();
  EXPECT_EQ(services.GetPrinterName(), "printer not set...");
  record.noDefaultPrinter = false;
  services.CopyDefaultMfcPrinter2();
  EXPECT_EQ(services.GetPrinterName(), "office");
  EXPECT_EQ(record.printerStatus, 1);

  const std::string prs = env().Path("DefaultPrinter.prs");
  services.SavePrinterSettings(prs);
  // The default is moved away so that the load has a switch to make; without a change there would
  // be no wait to measure.
  fake_.defaultName = "lab";
  EXPECT_EQ(services.LoadPrinterSettings(prs), 0);
  EXPECT_EQ(fake_.defaultName, "office");
  EXPECT_EQ(pausedMs_, 300);  // the 3 tenths of the setting, nothing more

  fake_.printers.erase("office");
  EXPECT_EQ(services.LoadPrinterSettings(prs), 0);
  EXPECT_EQ(record.printerStatus, -1);  // its printer is gone: no default switch
  EXPECT_EQ(services.LoadPrinterSettings(env().Path("missing.prs")), ENOENT);
  // The system spooler points at a member of the fixture, so it is reset before that member is
  // gone.
  spooler::SetSystemSpooler(nullptr);
}

}  // namespace
}  // namespace tkr::test
