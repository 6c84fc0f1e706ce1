// The Directory Monitoring dialog itself on Qt's offscreen platform: typed
// into, clicked and dragged like a user would, with the monitor settings
// file read back after Save & Exit.
#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QCheckBox>
#include <QFontMetrics>
#include <QListWidget>

#include "monitor/setup_dialogs/monitor_setup_dialog.h"
#include "tests/monitor_setup/setup_fixture.h"

namespace tkr::monitor {
namespace {

using K = ProfileKey;

class SetupDialog : public test_support::SetupFixture {
 protected:
  void Open() {
    dialog = std::make_unique<MonitorSetupDialog>(rules);
    dialog->openFolder = [this](const std::string& folder, std::string*) {
      opened.push_back(folder);
      return true;
    };
    dialog->OnInitDialog();
    dialog->show();
    QApplication::processEvents();
  }
  void Type(K key, const std::string& text) {
    QLineEdit* edit = dialog->edits.at(key);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  void AddThroughTheForm(const std::string& path, const std::string& printer = "rawq") {
    Type(K::MONITORPATH, path);
    Type(K::PRINTER, printer);
    Type(K::MONMOVETODIR, "/srv/done");
    QTest::mouseClick(dialog->addButton, Qt::LeftButton);
  }
  QPoint RowCentre(int row) {
    return dialog->list->visualRect(dialog->list->model()->index(row, 0)).center();
  }
  void Mouse(QEvent::Type type, int row, Qt::MouseButtons buttons) {
    QPoint at = RowCentre(row);
    QMouseEvent e(type, at, dialog->list->viewport()->mapToGlobal(at),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(dialog->list->viewport(), &e);
  }
  void ClickRow(int row) { QTest::mouseClick(dialog->list->viewport(), Qt::LeftButton, {}, RowCentre(row)); }
  std::string Column(int column) {
    std::string out;
    for (int r = 0; r < rules.RowCount(); ++r) out += rules.Cell(r, column) + ",";
    return out;
  }
  // The file read back as the program's next start reads it.
  MonitorProfiles ReadBack(MonitorSetup& into) {
    into.settingsFile = Ini();
    MonitorSetupFile again(into);
    again.AllocMonitorProfiles();
    EXPECT_GE(again.LoadSetupIni(), 0);
    return again.Profiles();
  }

  std::unique_ptr<MonitorSetupDialog> dialog;
  std::vector<std::string> opened;
};

TEST_F(SetupDialog, AddSelectEditAndDeleteThroughTheControls) {
  Open();
  const std::string typed = "/srv/in \"q\" $(x)/-lead  blanks";
  AddThroughTheForm(typed);
  AddThroughTheForm("/srv/second", "rawq2");
  ASSERT_EQ(rules.RowCount(), 2) << (messages.empty() ? "" : messages.back());
  EXPECT_EQ(dialog->list->model()->rowCount(), 2);
  EXPECT_EQ(dialog->SelectedRows(), std::vector<int>{1});

  // Editing row 0 and clicking row 1: No drops the edit, Yes stores it.
  ClickRow(0);
  EXPECT_EQ(dialog->edits.at(K::MONITORPATH)->text().toStdString(), typed);
  Type(K::PRINTER, "edited");
  answers = {ui::Answer::No};
  ClickRow(1);
  EXPECT_EQ(file.Profiles().Get(0, K::PRINTER), "rawq");
  EXPECT_EQ(dialog->edits.at(K::PRINTER)->text().toStdString(), "rawq2");
  Type(K::PRINTER, "edited");
  answers = {ui::Answer::Yes};
  ClickRow(0);
  EXPECT_EQ(file.Profiles().Get(1, K::PRINTER), "edited");

  // "V" opens the folder as typed, one argument.
  QTest::mouseClick(dialog->buttons.at(1309), Qt::LeftButton);
  EXPECT_EQ(opened, std::vector<std::string>{typed + "/"});

  // Delete in the path box edits the text; in the list it deletes the row.
  dialog->edits.at(K::MONITORPATH)->setFocus();
  QTest::keyClick(dialog->edits.at(K::MONITORPATH), Qt::Key_Delete);
  EXPECT_EQ(rules.RowCount(), 2);
  dialog->SelectRows({1});
  dialog->list->setFocus();
  QTest::keyClick(dialog->list, Qt::Key_Delete);
  EXPECT_EQ(rules.RowCount(), 1);

  // Save & Exit writes the folder with its quotes, "$(x)", "-" and blanks.
  ClickRow(0);
  QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
  EXPECT_EQ(dialog->result(), 1);
  MonitorSetup back;
  MonitorProfiles saved = ReadBack(back);
  EXPECT_EQ(back.lastProfile, 0);
  EXPECT_EQ(saved.Get(0, K::MONITORPATH), typed);
}

TEST_F(SetupDialog, TypedValuesTheFileCannotKeepAreRefusedAndNothingIsWritten) {
  Open();
  AddThroughTheForm("/srv/kept");
  QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
  const std::string before = tkr::test::ReadFile(Ini());
  Open();
  for (const std::string& bad : {std::string("/srv/a;b"), "/" + std::string(4999, 'x')}) {
    messages.clear();
    AddThroughTheForm(bad);
    EXPECT_EQ(rules.RowCount(), 1);
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("\"Directory\""), std::string::npos) << messages.back();
  }
  // A line break can only come from a paste; it is refused the same way.
  dialog->edits.at(K::MONFILECONTENT)->setText("a");
  rules.Field(K::MONFILECONTENT) = "a\nb";
  dialog->ShowValues();
  QTest::mouseClick(dialog->buttons.at(1023), Qt::LeftButton);
  QTest::mouseClick(dialog->cancelButton, Qt::LeftButton);
  EXPECT_EQ(dialog->result(), 0);
  EXPECT_EQ(rules.RowCount(), 1);
  EXPECT_EQ(tkr::test::ReadFile(Ini()), before);

  // A monitor interval that is no number keeps the dialog open.
  Open();
  dialog->monitorSecs->setText("soon");
  messages.clear();
  dialog->OnSaveAndExit();
  EXPECT_EQ(messages, std::vector<std::string>{"Please enter an integer."});
  EXPECT_TRUE(dialog->isVisible());
  dialog->OnCancel();
}

TEST_F(SetupDialog, DragSortAndSaveKeepEveryPasswordWithItsProfile) {
  // Five profiles with passwords; profile 2's FTP password was stored with a
  // key this user does not have.
  for (int p = 0; p < 5; ++p) {
    file.Profiles().Set(p, K::MONITORPATH, "/srv/in" + std::to_string(p));
    file.Profiles().Set(p, K::PRINTER, std::string(1, "ceabd"[p]));
    file.Profiles().Set(p, K::MONITORPOP3PASSWORD, "pop" + std::to_string(p));
    file.Profiles().Set(p, K::MONITORFTPPASSWORD, "ftp" + std::to_string(p));
  }
  setup.lastProfile = 4;
  ASSERT_EQ(file.SaveSetupIni(), 0);
  std::string text = tkr::test::ReadFile(Ini());
  const std::string foreign = "ENC1:QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo0NTY3ODkwMTIzNDU2Nzg5MDEyMzQ1Njc4OQ==";
  const std::size_t at = text.find("MONITORFTPPASSWORD;2;") + std::string("MONITORFTPPASSWORD;2;").size();
  text.replace(at, text.find('\r', at) - at, foreign);
  tkr::test::WriteFile(Ini(), text);
  file.AllocMonitorProfiles();
  ASSERT_EQ(file.LoadSetupIni(), 5);

  Open();
  // Rows 1 and 2 dragged onto row 4 end as rows 3 and 4.
  dialog->SelectRows({1, 2});
  Mouse(QEvent::MouseButtonPress, 2, Qt::LeftButton);
  Mouse(QEvent::MouseMove, 3, Qt::LeftButton);
  Mouse(QEvent::MouseMove, 4, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, 4, Qt::NoButton);
  EXPECT_EQ(Column(0), "/srv/in0,/srv/in3,/srv/in4,/srv/in1,/srv/in2,");
  EXPECT_EQ(dialog->SelectedRows(), (std::vector<int>{3, 4}));

  // A header click sorts ascending, the next one descending.
  QHeaderView* header = dialog->list->horizontalHeader();
  const int x = header->sectionViewportPosition(1) + 5;
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
  EXPECT_EQ(Column(1), "a,b,c,d,e,");
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
  EXPECT_EQ(Column(1), "e,d,c,b,a,");

  QTest::mouseClick(dialog->saveButton, Qt::LeftButton);
  ASSERT_EQ(dialog->result(), 1) << (messages.empty() ? "" : messages.back());
  const std::string saved = tkr::test::ReadFile(Ini());
  // Profile 2 ("a") is now the last one; its stored text is kept as it was.
  EXPECT_NE(saved.find("MONITORFTPPASSWORD;4;" + foreign + "\r\n"), std::string::npos);
  MonitorSetup back;
  MonitorProfiles p = ReadBack(back);
  EXPECT_EQ(back.lastProfile, 4);
  const std::string order = "edcba";
  const std::string origin = "40132";  // the profile each printer letter came from
  for (int row = 0; row < 5; ++row) {
    const char letter = order[row];
    const int was = "ceabd"[0] == letter ? 0 : static_cast<int>(std::string("ceabd").find(letter));
    EXPECT_EQ(p.Get(row, K::PRINTER), std::string(1, letter));
    EXPECT_EQ(p.Get(row, K::MONITORPATH), "/srv/in" + std::to_string(was));
    EXPECT_EQ(p.Get(row, K::MONITORPOP3PASSWORD), "pop" + std::to_string(was));
    if (was != 2) EXPECT_EQ(p.Get(row, K::MONITORFTPPASSWORD), "ftp" + std::to_string(was));
  }
  (void)origin;
}

}  // namespace
}  // namespace tkr::monitor

namespace tkr::monitor {
namespace {

// Answers the next option dialog of type D that shows with `answer`.
template <class D>
class AnswerNext {
 public:
  explicit AnswerNext(std::function<void(D&)> answer) : answer_(std::move(answer)) {
    poll_.setInterval(10);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<D*>(w); d && d->isVisible()) {
          poll_.stop();
          shown = true;
          answer_(*d);
          return;
        }
    });
    poll_.start();
  }
  bool shown = false;

 private:
  std::function<void(D&)> answer_;
  QTimer poll_;
};

TEST_F(SetupDialog, OptionChecksHandTheirTextsToTheirDialogsAndBack) {
  Open();
  dialog->ShowSettingsPage("Advanced Settings", true);
  QCheckBox* trigger = dialog->checks.at(K::MONTRIGGER);
  {
    // Closed without saving, with no switch on: the option goes off.
    AnswerNext<TriggerOptionsDialog> close([](TriggerOptionsDialog& d) { d.reject(); });
    trigger->click();
    EXPECT_TRUE(close.shown);
  }
  EXPECT_FALSE(trigger->isChecked());
  EXPECT_EQ(rules.Field(K::MONTRIGGER), "0");
  {
    AnswerNext<TriggerOptionsDialog> save([](TriggerOptionsDialog& d) {
      d.sourceOn->setChecked(true);
      d.sourceFile->setText("go");
      d.OnSave();
    });
    trigger->click();
    EXPECT_TRUE(save.shown);
  }
  EXPECT_TRUE(trigger->isChecked());
  EXPECT_EQ(rules.Field(K::MONTRIGGERPARAMS), "1|go |0|0|copy |0|0");
  EXPECT_TRUE(dialog->buttons.at(1143)->isVisible());

  // The append box clicked while ticked stays ticked and opens the merge
  // dialog; clearing both switches there turns it off.
  QCheckBox* append = dialog->checks.at(K::MONQUIREBIND);
  {
    AnswerNext<MergePdfDialog> perFolder([](MergePdfDialog& d) {
      d.perSubfolder->setChecked(true);
      d.append->setChecked(false);
      d.Take();
      d.accept();
    });
    append->click();
    EXPECT_TRUE(perFolder.shown);
  }
  EXPECT_EQ(rules.Field(K::MONQUIREBIND), "2");
  {
    AnswerNext<MergePdfDialog> same([](MergePdfDialog& d) {
      EXPECT_TRUE(d.perSubfolder->isChecked());
      d.reject();
    });
    append->click();
    EXPECT_TRUE(same.shown);
  }
  EXPECT_TRUE(append->isChecked());
  EXPECT_EQ(rules.Field(K::MONQUIREBIND), "2");
  {
    AnswerNext<MergePdfDialog> none([](MergePdfDialog& d) {
      d.perSubfolder->setChecked(false);
      d.append->setChecked(false);
      d.Take();
      d.accept();
    });
    append->click();
  }
  EXPECT_FALSE(append->isChecked());
  EXPECT_EQ(rules.Field(K::MONQUIREBIND), "0");

  // Disable options: the box shows "disable at all times" afterwards.
  {
    AnswerNext<DisableProfileDialog> disable([](DisableProfileDialog& d) {
      d.allTimes->setChecked(true);
      d.OnSave();
    });
    QTest::mouseClick(dialog->disableCheck, Qt::LeftButton);
  }
  EXPECT_TRUE(dialog->disableCheck->isChecked());
  EXPECT_EQ(rules.disableAll, 1);
  {
    AnswerNext<DisableProfileDialog> cancel([](DisableProfileDialog& d) { d.reject(); });
    QTest::mouseClick(dialog->disableCheck, Qt::LeftButton);
  }
  EXPECT_TRUE(dialog->disableCheck->isChecked());
  dialog->OnCancel();
}

}  // namespace
}  // namespace tkr::monitor

namespace tkr::monitor {
namespace {

// At the dialog's default size every side-list name shows whole and the
// profile list has room for five profiles, with the screen's ordinary fonts
// and with the larger fonts of a 144 dots-per-inch screen.
TEST_F(SetupDialog, EverySideListNameAndFiveProfilesShowAtTheDefaultSize) {
  AddProfiles(7);
  const QFont ordinary = QApplication::font();
  for (double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    QFont font = ordinary;
    font.setPointSizeF(ordinary.pointSizeF() * scale);
    QApplication::setFont(font);
    Open();
    const QFontMetrics metrics(dialog->pages->font());
    for (int i = 0; i < dialog->pages->count(); ++i) {
      QListWidgetItem* item = dialog->pages->item(i);
      const QRect cell = dialog->pages->visualItemRect(item);
      const int needed = dialog->pages->iconSize().width() + metrics.horizontalAdvance(item->text());
      EXPECT_GE(cell.width(), needed) << item->text().toStdString();
      EXPECT_LE(cell.right(), dialog->pages->viewport()->width()) << item->text().toStdString();
    }
    QTableView* list = dialog->list;
    int shown = 0;
    for (int row = 0; row < rules.RowCount(); ++row) {
      const QRect r = list->visualRect(list->model()->index(row, 0));
      if (r.isValid() && r.top() >= 0 && r.bottom() < list->viewport()->height()) ++shown;
    }
    EXPECT_GE(shown, 5);
    dialog->OnCancel();
    dialog.reset();
  }
  QApplication::setFont(ordinary);
}

}  // namespace
}  // namespace tkr::monitor
