// The tray file commands and the printer list command, on the real window
// (offscreen).
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTreeWidget>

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
  test::CallLog log;
  test::RecordingSubsystems built;
  std::vector<std::string> messages;
  std::unique_ptr<MainDialog> window;
};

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
