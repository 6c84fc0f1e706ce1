// "Addons > Batch File" through the window's own file dialog, offscreen: a
// list saved under a chosen name comes back with its add-on cells, Cancel
// keeps the list, and Append adds below it.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>

#include <filesystem>
#include <string>
#include <vector>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
namespace fs = std::filesystem;

namespace {

// Fixture for driving the batch file commands of a real window. Queued answers operate the file
// dialogs, message boxes are collected in messages, and Rows gives the list a form that can be
// compared before and after a load.
class BatchFileCommands : public test::IsolatedTest {
 protected:
  void SetUp() override {
    // Answering Ok here keeps a message box from blocking the run, and the stored "caption|text"
    // lets the test check what was reported.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.caption + "|" + r.text);
      return ui::Answer::Ok;
    });
    // Services left over from another test are cleared first, and the file list ones go in before
    // the test builds its window.
    test::UninstallServices();
    InstallFileListServices();
  }
  void TearDown() override {
    // The responder captures this fixture, so it must be replaced before the fixture is destroyed.
    ui::SetResponder({});
    test::UninstallServices();
  }
  std::vector<std::string> Rows(MainDialog& dlg) {
    std::vector<std::string> out;
    for (int r = 0; r < dlg.m_pFileList->GetItemCount(); ++r)
      out.push_back(dlg.m_pFileList->GetItemText(r, col::kFilename) + " [" +
                    dlg.m_pFileList->GetItemText(r, col::kAddonParameters) + "]");
    return out;
  }
  // Picks `path` in the file dialog that is up and accepts it.
  static test::ModalAnswers::Answer Choose(const std::string& path) {
    // The path is captured by value because the answer runs later, once the command has opened its
    // dialog. The reference cast throws if that dialog is not a QFileDialog.
    return [path](QDialog& d) {
      auto& chooser = dynamic_cast<QFileDialog&>(d);
      chooser.setDirectory(QString::fromStdString(fs::path(path).parent_path().string()));
      chooser.selectFile(QString::fromStdString(fs::path(path).filename().string()));
      // accept() is protected in QFileDialog, so it is reached through the meta-object. The direct
      // connection runs it before this answer returns.
      QMetaObject::invokeMethod(&chooser, "accept", Qt::DirectConnection);
    };
  }
  std::vector<std::string> messages;
};

TEST_F(BatchFileCommands, SaveAsLoadCancelAndAppendThroughTheFileDialog) {
  MainDialog dlg;
  dlg.m_GeneralSetup.noPdfPages = 1;
  for (int id : {32845, 32846, 32847, 32848}) ASSERT_TRUE(dlg.m_Commands.HasHandler(id)) << id;
  const std::string folder = env().Path("batch files");
  fs::create_directories(folder);
  std::vector<std::string> docs;
  // Quotes, a leading dash, blanks and "$(x)" in the names must survive the trip through the saved
  // file.
  for (const char* name : {"a \"q\".pdf", "-b $(x).pdf"}) {
    docs.push_back(folder + "/" + name);
    test::WriteFile(docs.back(), "%PDF-1.4\n");
  }
  InsertColumns columns;
  columns.addonParameters = "-copies 2";
  for (const std::string& doc : docs) dlg.m_pFileListServices->InsertItemsIntoList(doc, 1, columns);
  const std::vector<std::string> saved = Rows(dlg);

  test::ModalAnswers answers;
  const std::string aob = folder + "/night run.aob";
  // The answer has to be queued before the command runs, since Run does not return while the modal
  // dialog is open.
  answers.Then(Choose(aob));
  dlg.m_Commands.Run(32848);  // Save As
  ASSERT_TRUE(fs::exists(aob));
  EXPECT_EQ(messages.back(), "Addon Job Parameters Saved OK|" + aob);

  // With the list emptied, the rows compared below can come only from the file.
  dlg.m_pFileList->DeleteAllItems();
  answers.Then(Choose(aob));
  dlg.m_Commands.Run(32845);  // Load
  EXPECT_EQ(Rows(dlg), saved);

  // Cancel in the dialog: the list stays as it was.
  answers.Then([](QDialog& d) { d.reject(); });
  dlg.m_Commands.Run(32845);
  EXPECT_EQ(Rows(dlg), saved);

  // Append: the file's rows come below the list's.
  answers.Then(Choose(aob));
  dlg.m_Commands.Run(32846);
  std::vector<std::string> twice = saved;
  // Two saved rows become four, in file order below the existing ones; a load that replaced the
  // list would leave two.
  twice.insert(twice.end(), saved.begin(), saved.end());
  EXPECT_EQ(Rows(dlg), twice);
  // One title per dialog, in order: save, load, cancelled load, append. Append opens its dialog
  // under the same title as Load.
  EXPECT_EQ(answers.Seen(), (std::vector<std::string>{"Save Aob Parameters File", "Open Aob File", "Open Aob File",
                                                      "Open Aob File"}));
  EXPECT_EQ(answers.Unexpected(), 0);
}

}  // namespace
