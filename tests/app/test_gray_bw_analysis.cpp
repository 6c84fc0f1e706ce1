// Training the grey list: what Add does with the page and file entered, and
// that the colour library is handed the settings folder's list and writes it.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "printers/dialogs/gray_bw_analysis_dialog.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "documents/pdf/grey_list.h"
#include "tests/app/modal_answers.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

// Drives the dialog through its own controls, found by object names such as control1007, with a
// recorder on each side. The message responder notes each text in messages and answers Ok, and the
// callback from Recorder notes each file and page in calls and returns a preset result. After a
// click a test reads both vectors to tell whether Add went through and what the user was told. The
// last test passes no recorder but runs AddPageToGrayExclusionList itself, first against a test
// library and then against a path where none exists.
class GrayBwAnalysisTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  // The responder holds this fixture's address, so it has to go before the fixture does; the
  // global path is emptied so that no later test inherits it.
  void TearDown() override {
    ui::SetResponder({});
    g_SettingsPath.clear();
  }
  // The result is copied into the callback, but calls is reached through this, so a dialog must
  // not outlive its fixture.
  GrayBwAnalysis::AddPage Recorder(int result) {
    return [this, result](const std::string& file, int page) {
      calls.emplace_back(file, page);
      return result;
    };
  }
  // ASSERT_NE needs a function that returns void, and on failure it leaves only this helper, not
  // the test that called it.
  static void Type(QDialog& d, int id, const char* text) {
    auto* edit = d.findChild<QLineEdit*>(QString("control%1").arg(id));
    ASSERT_NE(edit, nullptr) << id;
    edit->setText(text);
  }
  static void Click(QDialog& d, int id) {
    auto* b = d.findChild<QPushButton*>(QString("control%1").arg(id));
    ASSERT_NE(b, nullptr) << id;
    b->click();
  }
  std::string Library() { return test::BinaryDir() + "/testlib/recording_ochrevane.so"; }

  std::vector<std::string> messages;
  std::vector<std::pair<std::string, int>> calls;
};

TEST_F(GrayBwAnalysisTest, AddCallsTheLibraryOnlyForAFileAndAPositivePage) {
  struct Case {
    const char* file;
    const char* page;
    int result;
    bool called;
    const char* message;  // "" for none
  } cases[] = {
      {"/d/a.pdf", "0", 1, false, ""},
      {"/d/a.pdf", "-4", 1, false, ""},
      {"", "1", 1, false, kGrayBwSelectPdfText},
      {"/d/a.pdf", "x2", 1, false, "Please enter an integer."},
      {"/d/a.pdf", "3", 0, true, kGrayBwNotAddedText},
      {"/d/a.pdf", "3", 12, true, ""},
      {"/d/a.pdf", "3", kGrayListNoLibrary, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " / " + c.page + " -> " + std::to_string(c.result));
    messages.clear();
    calls.clear();
    // A new dialog for each case, so that the page field starts at 1 again and nothing typed
    // earlier remains.
    GrayBwAnalysisDialog dialog(nullptr, Recorder(c.result));
    EXPECT_EQ(dialog.PageNumber(), 1);
    Type(dialog, 1007, c.file);
    Type(dialog, 1042, c.page);
    Click(dialog, 1023);
    EXPECT_EQ(calls.size(), c.called ? 1u : 0u);
    if (c.called) {
      EXPECT_EQ(calls[0], (std::pair<std::string, int>{c.file, 3}));
    }
    // The first character decides: an empty text expects no message at all, not one message that
    // is empty.
    EXPECT_EQ(messages, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
  }
}

TEST_F(GrayBwAnalysisTest, EveryAddCallsTheLibraryAgainAndTheDialogStaysOpen) {
  GrayBwAnalysisDialog dialog(nullptr, Recorder(1));
  dialog.show();
  Type(dialog, 1007, "/d/a.pdf");
  Type(dialog, 1042, "2");
  Click(dialog, 1023);
  Click(dialog, 1023);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_TRUE(dialog.isVisible());
}

TEST_F(GrayBwAnalysisTest, BrowseTakesTheChosenFileAndCancelKeepsTheOldOne) {
  const std::string pdf = env().Work() + "/scan $(x).pdf";
  test::WriteFile(pdf, "%PDF-1.4\n%%EOF\n");
  GrayBwAnalysisDialog dialog(nullptr, Recorder(1));
  Type(dialog, 1007, "/old.pdf");
  auto* file = dialog.findChild<QLineEdit*>("control1007");
  // Cancel comes first, while the field still holds /old.pdf; after a successful choice it could
  // no longer show that the old text survives.
  for (bool choose : {false, true}) {
    test::ModalAnswers answers;
    answers.Then([&](QDialog& d) {
      auto* box = qobject_cast<QFileDialog*>(&d);
      ASSERT_NE(box, nullptr);
      if (!choose) return d.reject();
      box->selectFile(QString::fromStdString(pdf));
      // accept is protected in QFileDialog but public in QDialog; the call is virtual, so the file
      // dialog's own version still runs.
      static_cast<QDialog*>(box)->accept();
    });
    dialog.OnBrowse();
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0], "Use PDF File");
    EXPECT_EQ(file->text().toStdString(), choose ? pdf : "/old.pdf");
  }
  Click(dialog, 1023);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].first, pdf);
}

TEST_F(GrayBwAnalysisTest, TheColourLibraryWritesTheSettingsFoldersListAndAMissingOneGivesMinusFive) {
  ASSERT_TRUE(std::filesystem::exists(Library())) << Library();
  EXPECT_EQ(AddPageToGrayExclusionList("/d/a.pdf", 4, Library()), 1);
  EXPECT_EQ(AddPageToGrayExclusionList("/d/a.pdf", 2, Library()), 1);
  EXPECT_EQ(AddPageToGrayExclusionList("/d/a.pdf", 4, Library()), 0);  // already on the list
  // Page 2 was added after page 4 yet stands before it, and the refused second 4 left no extra
  // row.
  EXPECT_EQ(test::ReadFile(env().Settings() + "PDFPageColorGray.csv"), "Red,Green,Blue\r\n2,2,3\r\n4,4,5\r\n");

  const std::string missing = env().Path("none/Ochrevane.so");
  EXPECT_EQ(AddPageToGrayExclusionList("/d/a.pdf", 4, missing), kGrayListNoLibrary);
  // Without the library the dialog says nothing.
  GrayBwAnalysisDialog dialog(nullptr, [&](const std::string& f, int p) {
    return AddPageToGrayExclusionList(f, p, missing);
  });
  Type(dialog, 1007, "/d/a.pdf");
  Type(dialog, 1042, "1");
  Click(dialog, 1023);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace tkr
