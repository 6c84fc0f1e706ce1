// The processing-parameter commands of the list, with recording PDF and forms
// processing modules: one setup dialog for all selected rows, a row neither
// module takes stops the command, and the column reaches the clipboard whole.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMenu>

#include <filesystem>

#include "printengine/methods/addon_module.h"
#include "app/shell/main_dialog.h"
#include "app/shell/processing_wiring.h"
#include "app/shell/window_menus.h"
#include "core/message_box.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "platform/core/paths.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

using namespace tkr;

namespace {

// Runs the setup and clear commands on a bare list, and the popup's copy and clear items in a real
// window. The fixture hands two plug-in modules to a fresh command object on each call and
// collects the command's messages in a vector. How often a dialog opened is read back from the
// file named by TKR_PROBE_OUT; what it answered is read from the list's parameter cells. The
// window test replaces the message box responder and the services, and puts both back at its end.
class ProcessingSetupCommands : public test::IsolatedTest {
 protected:
  ProcessingSetupCommands()
      : pdf("ProcessingPDF", paths::InstallFolder() + "plugins/setup_ProcessingPDF.plg"),
        forms("ProcessingForms", paths::InstallFolder() + "plugins/setup_ProcessingForms.plg") {
    list.setColumnCount(col::kColumnCount);
    probe = env().Path("processing.rec");
    ::setenv("TKR_PROBE_OUT", probe.c_str(), 1);
  }
  // The environment belongs to the whole process, so a variable left set would point later tests
  // at this test's file.
  ~ProcessingSetupCommands() override { ::unsetenv("TKR_PROBE_OUT"); }

  // The hooks hold pointers to the fixture's modules and capture this, so the returned object must
  // not outlive the test.
  ProcessingCommands Commands() {
    ProcessingHooks h;
    h.pdfModule = &pdf;
    h.formsModule = &forms;
    // Case counts, and a bare ".doc" is refused by the length check. "/d/b.doc" has 8 characters,
    // so the comparison starts at 4 and matches.
    h.convertsToPdf = [](const std::string& p) { return p.size() > 4 && p.compare(p.size() - 4, 4, ".doc") == 0; };
    h.message = [this](const std::string& t) { messages.push_back(t); };
    return ProcessingCommands(list, std::move(h));
  }
  void Rows(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      int r = list.InsertItem(list.rowCount(), "Yes");
      list.SetItemText(r, col::kFilename, name);
      // Select without Clear adds to the selection, so all inserted rows end up selected together.
      list.selectionModel()->select(list.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }
  int Dialogs() {
    // No file means that no dialog was recorded, which counts as 0 and is not an error.
    if (!std::filesystem::exists(probe)) return 0;
    std::string text = test::ReadFile(probe);
    int n = 0;
    for (std::size_t at = text.find("ShowDialog"); at != std::string::npos; at = text.find("ShowDialog", at + 1)) ++n;
    return n;
  }

  AddonModule pdf, forms;
  ColorListCtrl list;
  std::string probe;
  std::vector<std::string> messages;
};

TEST_F(ProcessingSetupCommands, OneDialogForAllSelectedRowsOfAKind) {
  ASSERT_TRUE(pdf.Loaded()) << pdf.LoadError();
  ASSERT_TRUE(forms.Loaded()) << forms.LoadError();
  Rows({"/d/a.pdf", "/d/b.doc", "/d/c.pdf"});
  list.SetItemText(0, col::kProcessingParameters, "old");
  Commands().OnProcessingSetup();
  EXPECT_EQ(Dialogs(), 1);
  // The dialog starts from the first row's "old", and its one answer goes to all three rows,
  // "b.doc" included, since the hook says it converts to PDF.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(list.GetItemText(r, col::kProcessingParameters), "dialog:old") << r;
  EXPECT_TRUE(messages.empty());
}

TEST_F(ProcessingSetupCommands, ARowNoModuleTakesStopsTheCommandNamingItsFile) {
  Rows({"/d/a.frm", "/d/x.txt", "/d/c.pdf"});
  Commands().OnProcessingSetup();
  // Row 0 was handled before row 1 stopped the command, so it keeps its result; row 2 is never
  // reached although it is a PDF.
  EXPECT_EQ(list.GetItemText(0, col::kProcessingParameters), "dialog:current-ProcessingForms");
  EXPECT_EQ(list.GetItemText(1, col::kProcessingParameters), "");
  EXPECT_EQ(list.GetItemText(2, col::kProcessingParameters), "");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("No Processing Setup available for this file type in file: /d/x.txt\r\n\r\n", 0), 0u);

  // Clearing with no row selected still says so.
  list.clearSelection();
  messages.clear();
  Commands().OnClearProcessingParameters();
  EXPECT_EQ(messages, (std::vector<std::string>{"All cleared"}));
  EXPECT_EQ(list.GetItemText(0, col::kProcessingParameters), "dialog:current-ProcessingForms");
}

TEST_F(ProcessingSetupCommands, ThePopupsCopyItemPutsTheWholeColumnOnTheClipboard) {
  test::CallLog log;
  test::RecordingSubsystems built;
  test::InstallRecordingServices(log, built);
  std::vector<std::string> asked;
  ui::SetResponder([&](const ui::MessageRequest& r) {
    asked.push_back(r.caption + "|" + r.text);
    return ui::Answer::No;
  });
  {
    MainDialog dlg;
    ColorListCtrl& rows = *dlg.m_pFileList;
    rows.setColumnCount(col::kColumnCount);
    // At 16384 characters the value would show any shortening on its way to the clipboard.
    const std::string params(16 * 1024, 'p');
    rows.SetItemText(rows.InsertItem(0, "Yes"), col::kProcessingParameters, params);
    rows.selectRow(0);
    QMenu* popup = ListPopupMenu(dlg);
    ASSERT_NE(popup, nullptr);
    auto actions = popup->findChildren<QAction*>("command32997");
    ASSERT_FALSE(actions.empty());
    actions.front()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), params);
    // The copy is complete even though the question was answered No.
    EXPECT_EQ(asked, (std::vector<std::string>{
                         "Default Parameters|Do you want to open default processing parameters dialog ?"}));
    ASSERT_TRUE(dlg.m_Commands.Run(32998));
    EXPECT_EQ(rows.GetItemText(0, col::kProcessingParameters), "");
  }
  // The responder refers to the local vector asked, so it must be gone before the test returns.
  ui::SetResponder({});
  test::UninstallServices();
}

}  // namespace
