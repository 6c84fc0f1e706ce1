// The list's column layout lines in misc.ini, the tray file commands and the
// printer list command, on the real window (offscreen).
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QHeaderView>
#include <QTreeWidget>

#include "app/shell/column_layout.h"
#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "settings/misc_settings.h"
#include "tests/app/modal_answers.h"
#include "printers/main_printer_services.h"
#include "tests/app/recording_services.h"
#include "tests/printers/fake_spooler.h"
#include "tests/support/isolated_env.h"

using namespace tkr;

namespace {

std::string Order(std::vector<int> order) { return ColumnOrderLine(order); }

std::vector<int> Identity() {
  std::vector<int> v;
  for (int i = 0; i < kListColumnCount; ++i) v.push_back(i);
  return v;
}

TEST(ColumnLayoutLines, FormatAndParse) {
  std::vector<int> order = Identity();
  std::swap(order[0], order[1]);
  const std::string line = Order(order);
  EXPECT_EQ(line.rfind("HDR;01000203", 0), 0u) << line;
  EXPECT_EQ(line.size(), 4u + 2 * 23);
  EXPECT_EQ(ParseColumnOrder(line), order);

  std::vector<int> widths(23, 80);
  widths[3] = 123;
  widths[22] = 1000000;  // does not fit five digits: kept at the largest that does
  const std::string cols = ColumnWidthLine(widths);
  EXPECT_EQ(cols.rfind("COL;000800008000080001230", 0), 0u) << cols;
  EXPECT_EQ(cols.size(), 4u + 5 * 23);
  widths[22] = 99999;
  EXPECT_EQ(ParseColumnWidths(cols), widths);

  // Lines a header cannot take are ignored whole.
  std::string duplicate = line;
  duplicate.replace(4, 2, "00");  // column 0 twice, column 1 missing
  std::string outOfRange = line;
  outOfRange.replace(4, 2, "23");
  const std::string cases[] = {line.substr(0, line.size() - 2), duplicate, outOfRange, "HDR;", "",
                               "HDR;0x" + line.substr(6), "5"};
  for (const std::string& bad : cases) EXPECT_FALSE(ParseColumnOrder(bad)) << bad;
  EXPECT_FALSE(ParseColumnWidths(cols.substr(0, cols.size() - 1)));
  EXPECT_FALSE(ParseColumnWidths("COL;" + std::string(115, 'a')));
  EXPECT_FALSE(ParseColumnWidths(std::string(5000, '5')));
}

class WindowExtras : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    g_SettingsPath = env().Settings();
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return ui::Answer::Ok;
    });
    test::InstallRecordingServices(log, built);
    window = std::make_unique<MainDialog>();
  }
  void TearDown() override {
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_SettingsPath.clear();
  }
  // The list's header with its 23 columns, as the start-up builds them.
  QHeaderView& Header(MainDialog& w) {
    if (w.m_pFileList->columnCount() != kListColumnCount) w.m_pFileList->setColumnCount(kListColumnCount);
    return *w.m_pFileList->horizontalHeader();
  }

  test::CallLog log;
  test::RecordingSubsystems built;
  std::vector<std::string> messages;
  std::unique_ptr<MainDialog> window;
};

TEST_F(WindowExtras, TheColumnLayoutRoundTripsThroughMiscIniAndABadOrderIsIgnored) {
  ASSERT_EQ(Header(*window).count(), kListColumnCount);
  test::WriteFile(MiscSettings::FilePath(), "BULKLOADDIR;/bulk/\r\n");
  window->m_pMiscSettings->Load();
  Header(*window).moveSection(1, 0);  // column 1 dragged to the front
  Header(*window).resizeSection(3, 123);
  SaveListColumnLayout(*window);
  const std::string misc = test::ReadFile(MiscSettings::FilePath());
  EXPECT_NE(misc.find("BULKLOADDIR;/bulk/"), std::string::npos) << misc;
  EXPECT_NE(misc.find("\nHDR;0100"), std::string::npos) << misc;
  EXPECT_NE(misc.find("COL;"), std::string::npos) << misc;

  MainDialog second;
  Header(second);
  LoadListColumnLayout(second);
  EXPECT_EQ(HeaderOrder(Header(second)), HeaderOrder(Header(*window)));
  EXPECT_EQ(Header(second).sectionSize(3), 123);

  // A duplicate order is not applied; the widths still are.
  std::string bad = Order(Identity());
  bad.replace(4, 4, "0202");
  std::vector<int> widths(23, 70);
  test::WriteFile(MiscSettings::FilePath(), bad + "\n" + ColumnWidthLine(widths) + "\n");
  MainDialog third;
  Header(third);
  LoadListColumnLayout(third);
  EXPECT_EQ(HeaderOrder(Header(third)), Identity());
  EXPECT_EQ(Header(third).sectionSize(5), 70);
}

TEST_F(WindowExtras, TrayFilesAreSavedAsTraAndLoadedBack) {
  // The window's real printer settings, on a spooler with one printer whose
  // second tray is chosen.
  test::FakeSpooler spooler;
  spooler.Add("trayq", {"Upper", "Lower"});
  spooler::SetSystemSpooler(&spooler);
  auto owned = std::make_unique<printers::MainPrinterServices>(window->m_PrinterSettings);
  printers::MainPrinterServices& printer = *owned;
  window->m_pPrinterServices = std::move(owned);
  spooler.defaultName = "trayq";
  printer.Object().pause = [](std::chrono::milliseconds) {};
  printer.Object().pumpOne = [] {};
  ASSERT_EQ(printer.SetTrayByName("Lower"), 1);

  const QString folder = QString::fromStdString(env().Path("trays"));
  std::filesystem::create_directories(folder.toStdString());
  auto pick = [&folder](const QString& name) {
    return [folder, name](QDialog& d) {
      auto& files = static_cast<QFileDialog&>(d);
      files.setDirectory(folder);
      files.selectFile(name);
      d.accept();  // as the Open or Save button does
    };
  };
  const std::string tra = folder.toStdString() + "/t.tra";
  {
    test::ModalAnswers answers;
    answers.Then(pick("t"));
    window->m_Commands.Run(33013);
    EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Save Printer Tray File"});
  }
  EXPECT_EQ(test::ReadFile(tra), "Lower\n");
  ASSERT_EQ(printer.SetTrayByName("Upper"), 1);
  messages.clear();
  {
    test::ModalAnswers answers;
    answers.Then(pick("t.tra"));
    window->m_Commands.Run(33012);
    EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Open Tray File"});
  }
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(spooler.Option("trayq", "media-source"), "Lower-keyword");

  // A tray the printer does not have is an error shown once; a cancel loads nothing.
  test::WriteFile(tra, "Middle\n");
  {
    test::ModalAnswers answers;
    answers.Then(pick("t.tra"));
    window->m_Commands.Run(33012);
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("Set Tray File Error|", 0), 0u) << messages[0];
  {
    test::ModalAnswers answers;
    answers.Then([](QDialog& d) { d.reject(); });
    window->m_Commands.Run(33012);
  }
  EXPECT_EQ(messages.size(), 1u);
  spooler::SetSystemSpooler(nullptr);
}

TEST_F(WindowExtras, ViewPrintersOpensFromTheActionMenuCommand) {
  test::FakeSpooler spooler;
  spooler.Add("one");
  spooler.Add("two");
  spooler::SetSystemSpooler(&spooler);
  test::ModalAnswers answers;
  int rows = -1;
  answers.Then([&rows](QDialog& d) {
    if (auto* list = d.findChild<QTreeWidget*>("1000")) rows = list->topLevelItemCount();
    d.reject();
  });
  EXPECT_TRUE(window->m_Commands.Run(33057));
  EXPECT_EQ(answers.Seen(), std::vector<std::string>{"View Printers"});
  spooler::SetSystemSpooler(nullptr);
  EXPECT_EQ(rows, 2);
}

}  // namespace
