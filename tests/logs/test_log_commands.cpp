// The main window's log commands: registered by id, and the viewers' reprint
// entries handed to the main list.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/shell/log_commands.h"
#include "app/shell/main_dialog.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

class LogCommands : public test::IsolatedTest {
 protected:
  void SetUp() override {
    test::InstallRecordingServices(calls_, built_);
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    dlg_ = std::make_unique<MainDialog>();
  }
  void TearDown() override {
    dlg_.reset();
    test::UninstallServices();
    g_SettingsPath.clear();
    ui::SetResponder({});
  }
  test::CallLog calls_;
  test::RecordingSubsystems built_;
  std::unique_ptr<MainDialog> dlg_;
};

TEST_F(LogCommands, EveryLogCommandHasItsHandler) {
  for (int id : {32806, 32826, 33035, 33110, 33037, 33040, 32821, 32994, 32906, 33019, 33028})
    EXPECT_TRUE(dlg_->m_Commands.HasHandler(id)) << id;
}

TEST_F(LogCommands, ReprintToTheLoggedPrinterAddsThePrinterRowThenTheFile) {
  std::list<std::string> entries{"/a/x;y.pdf;Laser 2", "/a/z.pdf;printer not set..."};
  TakeReprintEntries(*dlg_, entries);
  EXPECT_TRUE(entries.empty());
  const auto& rows = built_.fileList->inserted;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].path, "Laser 2.printer");
  EXPECT_EQ(rows[1].path, "/a/x;y.pdf");
  EXPECT_EQ(rows[2].path, "/a/z.pdf");
  EXPECT_EQ(dlg_->m_pFileList->GetItemText(0, 0), "Yes");
}

TEST_F(LogCommands, PopulateWithAnEmptyListSaysSo) {
  std::vector<std::string> shown;
  ui::SetResponder([&](const ui::MessageRequest& r) {
    shown.push_back(r.text);
    return ui::Answer::Ok;
  });
  dlg_->m_Commands.Run(32994);
  EXPECT_EQ(shown, std::vector<std::string>{"No files in list!, please add files to print list to add to print.log"});
}

}  // namespace
}  // namespace tkr
