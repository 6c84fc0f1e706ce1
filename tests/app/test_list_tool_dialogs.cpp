// The list tool dialogs on a real main window: "Re-Path Files in List" over
// real rows, "Replication Options" (its results and its replication file),
// and the Scanning window's stop flag as the folder scanner sees it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/scan_window.h"
#include "app/shell/main_dialog.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
using namespace tkr::test;

namespace {

// The list services, noting whether the Scanning window was up during a scan.
class ScanningFileList : public RecordingFileList {
 public:
  ScanningFileList(CallLog& log, MainDialog* window) : RecordingFileList(log, window), window_(window) {}
  void DoScanDir(const std::string& folder, const std::string& type, int subFolders, int selected,
                 int moveToCode) override {
    windowUp = window_->m_pScanningStatus != nullptr && window_->m_bScanWindowInUse != 0;
    RecordingFileList::DoScanDir(folder, type, subFolders, selected, moveToCode);
  }
  bool windowUp = false;

 private:
  // Not owned. The window owns this service through m_pFileListServices, so the pointer back to it
  // has to stay a plain one.
  MainDialog* window_;
};

// Each test gets a real MainDialog with three rows, /old/a.pdf, /old/b.pdf and /old/c.txt, at rows
// 0 to 2. Message boxes are answered from answer_ and their texts kept in shown_, and the modal
// dialogs a command would open are replaced through ListToolHooksInUse().
class ListToolTest : public IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    // answer_ is read when a box is shown, not now, so a test can change it between two commands.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown_.push_back(r.text);
      return answer_;
    });
    // A copy of the process-wide hooks, taken before a test replaces them and put back in
    // TearDown, so no lambda leaks into the next test.
    saved_ = ListToolHooksInUse();
    window_ = std::make_unique<MainDialog>();
    calls_ = std::make_unique<CallLog>();
    // The log must exist first, because the services are given a reference to it.
    window_->m_pFileListServices = std::make_unique<ScanningFileList>(*calls_, window_.get());
    for (const char* name : {"/old/a.pdf", "/old/b.pdf", "/old/c.txt"})
      window_->m_pFileListServices->InsertItemsIntoList(name, 0, {});
  }
  void TearDown() override {
    // The window goes first, explicitly: calls_ is declared after window_, so plain member
    // destruction would end the log before the window whose services were given it.
    window_.reset();
    ListToolHooksInUse() = saved_;
    ui::SetResponder({});
    g_SettingsPath.clear();
  }
  std::string Name(int row) { return window_->m_pFileList->GetItemText(row, col::kFilename); }

  std::unique_ptr<MainDialog> window_;
  std::unique_ptr<CallLog> calls_;
  ListToolHooks saved_;
  std::vector<std::string> shown_;
  ui::Answer answer_ = ui::Answer::Ok;
};

TEST_F(ListToolTest, RepathChangesTheSelectedRowsOrAllAndCancelChangesNothing) {
  // Stands in for the modal dialog. The return value plays the part of DoModal's: 1 applies the
  // fields, 0 drops them.
  ListToolHooksInUse().runRepath = [](RepathDialog& d) {
    EXPECT_EQ(d.m_strFolder, "/old") << "starts at the first row's folder";
    d.m_strFolder = "/new/";
    d.m_bReplaceFirstN = 0;
    return 1;
  };
  window_->m_pFileList->selectRow(1);
  answer_ = ui::Answer::Yes;  // selected only
  ASSERT_TRUE(window_->m_Commands.Run(32891));
  EXPECT_EQ(shown_.back(), "Do you want to change selected only ?");
  EXPECT_EQ(Name(0), "/old/a.pdf");
  // The folder ends in a slash here and has none in the "/srv" case below. Both give exactly one
  // slash before the file name.
  EXPECT_EQ(Name(1), "/new/b.pdf");
  EXPECT_EQ(window_->m_pFileList->GetItemText(0, col::kSelected), "Yes");

  // Row 1 was the one selected, so rows 0 and 2 changing shows that the selection is ignored after
  // No.
  answer_ = ui::Answer::No;  // every row
  ListToolHooksInUse().runRepath = [](RepathDialog& d) {
    d.m_strFolder = "/srv";
    return 1;
  };
  window_->m_Commands.Run(32891);
  EXPECT_EQ(Name(0), "/srv/a.pdf");
  EXPECT_EQ(Name(2), "/srv/c.txt");

  ListToolHooksInUse().runRepath = [](RepathDialog& d) {
    d.m_strFolder = "/elsewhere";
    return 0;
  };
  window_->m_Commands.Run(32891);
  EXPECT_EQ(Name(0), "/srv/a.pdf");
}

TEST_F(ListToolTest, TheRepathDialogTakesItsValuesOnlyOnSave) {
  RepathDialog d(window_.get());
  d.m_strFolder = "/start";
  d.chooseFolder = [](QWidget*, const std::string& start) {
    EXPECT_EQ(start, "/start");
    return std::string("/chosen");
  };
  // DoModal blocks, so the clicks are queued beforehand and run once its event loop starts. The
  // same pattern drives the other dialogs here.
  QTimer::singleShot(0, &d, [&] {
    QTest::mouseClick(d.findChild<QPushButton*>("button1107"), Qt::LeftButton);
    d.m_checkReplace->setChecked(true);
    QTest::mouseClick(d.findChild<QPushButton*>("button1022"), Qt::LeftButton);
  });
  EXPECT_EQ(d.DoModal(), 1);
  EXPECT_EQ(d.m_strFolder, "/chosen");
  EXPECT_EQ(d.m_bReplaceFirstN, 1);
  // The edit box changes but Escape ends with 0, so m_strFolder still holds the value of the
  // earlier save.
  QTimer::singleShot(0, &d, [&] {
    d.m_editFolder->setText("/typed");
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  EXPECT_EQ(d.DoModal(), 0);
  EXPECT_EQ(d.m_strFolder, "/chosen");
}

TEST_F(ListToolTest, ReplicationOptionsResultsAndTheReplicationFile) {
  ReplicationOptions d(window_.get());
  QTimer::singleShot(0, &d, [&] { QTest::mouseClick(d.findChild<QPushButton*>("button1060"), Qt::LeftButton); });
  // 5 is the result of button1060. A finished save of the settings gives 8 instead.
  EXPECT_EQ(d.DoModal(), 5);
  EXPECT_EQ(d.m_strFileType, "") << "ALL is no type";
  QTimer::singleShot(0, &d, [&] {
    d.m_comboType->setCurrentText("TIF");
    QTest::mouseClick(d.findChild<QPushButton*>("button1060"), Qt::LeftButton);
  });
  EXPECT_EQ(d.DoModal(), 5);
  EXPECT_EQ(d.m_strFileType, "TIF");
  // A cancelled save box leaves the dialog open.
  int asked = 0;
  // The first call returns an empty path, which counts as cancelled. The second returns a name
  // without an extension, and ".repl" is added to it.
  d.chooseSaveFile = [&](QWidget*) { return ++asked == 1 ? std::string() : env().Path("tmpl"); };
  QTimer::singleShot(0, &d, [&] {
    d.OnSaveSettingsAs();
    EXPECT_TRUE(d.isVisible());
    d.OnSaveSettingsAs();
  });
  EXPECT_EQ(d.DoModal(), 8);
  EXPECT_EQ(d.m_strSettingsFile, env().Path("tmpl") + ".repl");

  // Through the command: the list written as a replication file.
  ListToolHooksInUse().runReplication = [&](ReplicationOptions& o) {
    o.m_strSettingsFile = env().Path("list.repl");
    return 8;
  };
  window_->m_Commands.Run(32894);
  const std::string file = ReadFile(env().Path("list.repl"));
  // Compares the first line with its line end. Without any newline, npos + 1 wraps to 0 and the
  // empty text fails the comparison.
  EXPECT_EQ(file.substr(0, file.find('\n') + 1), "No ;/old/a.pdf ; ; ; ; ; ; ; ; ; ; ; ; ; ;\r\r\n");
  EXPECT_EQ(shown_.back(), env().Path("list.repl"));

  // OK: the chosen folder's files follow the template rows, the Scanning
  // window up meanwhile and gone afterwards.
  ListToolHooksInUse().runReplication = [](ReplicationOptions& o) {
    o.m_strFileType = "PDF";
    o.m_bSubDirs = 0;
    return 5;
  };
  std::filesystem::create_directories(env().Path("in/sub"));
  WriteFile(env().Path("in/x.pdf"), "%PDF-1.4\n");
  WriteFile(env().Path("in/sub/y.pdf"), "%PDF-1.4\n");
  bool windowUp = false;
  ListToolHooksInUse().chooseScanFolder = [&](QWidget*) {
    return env().Path("in/");
  };
  // Replaces the fixture's responder, to sample the window pointer at the moment the final message
  // is shown.
  ui::SetResponder([&](const ui::MessageRequest& r) {
    shown_.push_back(r.text);
    if (r.text == "Replication Done.") windowUp = window_->m_pScanningStatus != nullptr;
    return ui::Answer::No;
  });
  const int before = window_->m_pFileList->GetItemCount();
  window_->m_Commands.Run(32894);
  EXPECT_EQ(window_->m_pScanningStatus, nullptr);
  EXPECT_EQ(window_->m_bScanWindowInUse, 0);
  EXPECT_FALSE(windowUp) << "closed before the end is told";
  // Each scanned file gets a copy of the 3 template rows: 3 + 1 * 3 = 6. With y.pdf from the
  // subfolder it would be 9, so this also checks m_bSubDirs = 0.
  ASSERT_EQ(window_->m_pFileList->GetItemCount(), before * 2) << "one copy of the template, x.pdf only";
}

TEST_F(ListToolTest, StopInTheScanningWindowEndsTheScanBeforeTheNextFolder) {
  ScanWindowScope scope(*window_, "/srv/in", true);
  ASSERT_NE(window_->m_pScanningStatus, nullptr);
  EXPECT_FALSE(window_->m_pScanningStatus->m_labelHint->isVisible()) << "hint hidden without page counts";
  // False means go on, and the folder is then shown in the status field.
  EXPECT_FALSE(ScanFolderOrStop(*window_, "/srv/in/a"));
  EXPECT_EQ(window_->m_pScanningStatus->m_editStatus->text(), "/srv/in/a");
  QTest::mouseClick(window_->m_pScanningStatus->findChild<QPushButton*>("button1012"), Qt::LeftButton);
  EXPECT_TRUE(ScanFolderOrStop(*window_, "/srv/in/b"));
  // The stop is noticed before the folder is shown, so the text still names the last folder that
  // was let through.
  EXPECT_EQ(window_->m_pScanningStatus->m_editStatus->text(), "/srv/in/a");
}

// Escape and the close box take the window away: the scan stops with it,
// as "&Stop" stops it, and does not go on out of sight.
TEST_F(ListToolTest, EscapeAndTheCloseBoxStopTheScanAsStopDoes) {
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Escape" : "close box");
    // A new scope for each pass: the second must start with a visible window and no stop left over
    // from the first.
    ScanWindowScope scope(*window_, "/srv/in", false);
    // Closing only hides the window. The object is still read afterwards, so it must live until
    // the scope ends.
    ScanningStatus* status = window_->m_pScanningStatus;
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(ScanFolderOrStop(*window_, "/srv/in/a"));
    if (escape)
      QTest::keyClick(status, Qt::Key_Escape);
    else
      status->close();
    EXPECT_FALSE(status->isVisible());
    EXPECT_TRUE(ScanFolderOrStop(*window_, "/srv/in/b"));
    EXPECT_EQ(status->m_editStatus->text(), "/srv/in/a");
  }
}

}  // namespace
