// The PDF print settings commands of the File menu: each asks for the
// settings lock, a load or a dialog OK copies the record into the general
// settings and saves them, and a ".pfs" file of a directive item or profile
// rule does not switch internal PDF printing.
#include <gtest/gtest.h>

#include <QFileDialog>

#include <filesystem>

#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "app/shell/pdf_print_settings_commands.h"
#include "settings/settings_lock.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

using namespace tkr;

namespace {

class PdfPrintCommands : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    test::InstallRecordingServices(log, built);
    g_multiThreadingDisable = 1;  // the status line without the workers' "MT: "
    window = std::make_unique<MainDialog>();
  }
  void TearDown() override {
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_SettingsPath.clear();
    g_multiThreadingDisable = 0;
  }
  std::string GeneralFile() { return test::ReadFile(env().Settings() + "general_setup.ini"); }

  test::CallLog log;
  test::RecordingSubsystems built;
  std::unique_ptr<MainDialog> window;
};

TEST_F(PdfPrintCommands, EachCommandAsksForTheLockWhenAllAreasAreLocked) {
  PasswordProtect& lock = WindowLock(*window);
  lock.m_Lock.question = "Colour?";
  lock.m_Lock.SetAnswer("Green");
  lock.m_Lock.SetFlag(kLockAll, true);
  window->m_GeneralSetup.dontUseIntPrintingPdf = 1;
  for (int id : {33124, 33129, 33128}) {
    SCOPED_TRACE(id);
    test::ModalAnswers answers;
    answers.Then([](QDialog& d) { d.done(0); });  // the prompt, cancelled
    EXPECT_TRUE(window->m_Commands.Run(id));
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Unexpected(), 0);
  }
  // Nothing went on after Cancel: no settings copied, none saved.
  EXPECT_EQ(window->m_PdfPrintSettings.dontUseInternalPrinting, 0);
  EXPECT_FALSE(std::filesystem::exists(env().Settings() + "general_setup.ini"));
}

TEST_F(PdfPrintCommands, LoadingSettingsThatPrintThroughTheShellLeavesOneMonitorWorker) {
  PdfPrintSettings file;
  file.dontUseInternalPrinting = 1;
  file.fitToPaper = 1;
  const std::string pfs = env().Work() + "/shell.pfs";
  file.SavePdfPrintSettings(pfs);
  window->m_GeneralSetup.LoadGeneralSetup();  // no file yet: the defaults, and a save may write them
  window->m_MonitorSetup.monitorThreads = 4;
  window->m_GeneralSetup.rovadididiThreadsMon = 4;
  {
    test::ModalAnswers answers;
    answers.Then([&](QDialog& d) {
      auto& dialog = dynamic_cast<QFileDialog&>(d);
      dialog.selectFile(QString::fromStdString(pfs));
      d.accept();  // QFileDialog::accept, through the public base
    });
    window->m_Commands.Run(33129);
    EXPECT_EQ(answers.Seen(), (std::vector<std::string>{"Open PDF Print settings"}));
  }
  EXPECT_EQ(window->m_strStatusText, "PDF Print settings loaded.");
  EXPECT_EQ(window->m_MonitorSetup.monitorThreads, 1);
  EXPECT_EQ(window->m_GeneralSetup.rovadididiThreadsMon, 1);
  EXPECT_EQ(window->m_GeneralSetup.dontUseIntPrintingPdf, 1);
  EXPECT_EQ(window->m_GeneralSetup.pdfFitToPaper, 1);
  const std::string saved = GeneralFile();
  EXPECT_NE(saved.find("DONTUSEINTPRINTINGPDF\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("ROVADIDIDITHREADSMON;1\r\n"), std::string::npos) << saved;
}

// Saving says "saved" only for a file that was written.
TEST_F(PdfPrintCommands, SaveAsReportsSavedOnlyWhenTheFileWasWritten) {
  window->m_PdfPrintSettings.fitToPaper = 1;
  auto saveAs = [&](const std::string& path) {
    window->SetStatusText("before");  // the command reads the status line back first
    test::ModalAnswers answers;
    answers.Then([path](QDialog& d) {
      auto& files = dynamic_cast<QFileDialog&>(d);
      const std::filesystem::path p(path);
      files.setDirectory(QString::fromStdString(p.parent_path().string()));
      files.selectFile(QString::fromStdString(p.filename().string()));
      d.accept();
    });
    window->m_Commands.Run(33128);
    return answers.Seen();
  };
  const std::string good = env().Work() + "/saved.pfs";
  EXPECT_EQ(saveAs(good), (std::vector<std::string>{"Save PDF print settings as"}));
  EXPECT_EQ(window->m_strStatusText, "PDF Print settings saved.");
  EXPECT_NE(test::ReadFile(good).find("PDFFITTOPAPER"), std::string::npos);
  // A folder that takes no files, not even from root.
  const auto seen = saveAs("/proc/tkr-test.pfs");
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/tkr-test.pfs"));
  EXPECT_EQ(seen, (std::vector<std::string>{"Save PDF print settings as"}));
  EXPECT_EQ(window->m_strStatusText, "before");
}

TEST_F(PdfPrintCommands, APfsFileOfADirectiveItemKeepsTheGeneralInternalPrintingSetting) {
  PdfPrintSettings file;
  file.dontUseInternalPrinting = 1;
  file.cleanFirst = 1;
  const std::string pfs = env().Work() + "/item.pfs";
  file.SavePdfPrintSettings(pfs);
  LoadPdfPrintSettingsFile(*window, pfs);
  EXPECT_EQ(window->m_GeneralSetup.dontUseIntPrintingPdf, 0);
  EXPECT_EQ(window->m_GeneralSetup.cleanPdf, 1);
  // Only memory changes.
  EXPECT_FALSE(std::filesystem::exists(env().Settings() + "general_setup.ini"));
}

}  // namespace
