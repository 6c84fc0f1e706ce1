// Editing the main list in the real window: keys and menu commands by id,
// the mouse drag, delete, Move to Top/Bottom, re-path, Move To folder,
// priorities, clean-up and adding rows. Rows carry hostile names, and every
// row that a command does not touch keeps every cell.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QCheckBox>
#include <QTest>
#include <filesystem>

#include "app/shell/filelist_wiring.h"
#include "app/shell/list_edit_commands.h"
#include "filelist/dialogs/list_tool_dialogs.h"
#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "filelist/list_edit.h"
#include "filelist/replication.h"
#include "monitor/remote/item_passwords.h"
#include <QComboBox>
#include <QPushButton>
#include "platform/registry/registry_store.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/documents_pdf/pdf_fixture.h"
#include "tests/support/isolated_env.h"

using namespace tkr;

namespace {

// Runs the list's commands by number in a real MainDialog and compares the whole table before and
// after. Fill writes row and column numbers into the cells, Rows takes a snapshot, and Reordered
// builds the expected table from old row numbers, so a lost, doubled or half-moved row shows up.
// Where a command opens a window, the answer is queued in ModalAnswers before Run, because Run
// returns only after the window has closed. Message boxes are answered and recorded by the
// responder from SetUp. The names below fill the first rows of each list.
const std::vector<std::string> kHostile = {
    "/in/quote\"d 'name'.pdf", "/in/$(touch x).pdf", "-rf.pdf", "/in/new\nline.pdf", "/in/semi;colon.pdf",
    "/in/" + std::string(5000, 'L') + ".pdf",
};

// The window owns the list; the list pointer is only borrowed and is dead once window is reset.
// answerYes decides every Yes/No question until a test changes it.
class ListEdit : public test::IsolatedTest {
 protected:
  void SetUp() override {
    // These flags and the settings path are globals of the process, so they are set before the
    // window is built.
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    ui::SetResponder([this](const ui::MessageRequest& r) {
      // Caption and text are joined by a bar, so a box without a caption is recorded as, for
      // example, "|Done".
      messages.push_back(r.caption + "|" + r.text);
      if (r.buttons == ui::Buttons::YesNo || r.buttons == ui::Buttons::YesNoCancel)
        return answerYes ? ui::Answer::Yes : ui::Answer::No;
      return ui::Answer::Ok;
    });
    // Services outlive a single test: whatever is still installed is removed before the list's own
    // services go in.
    test::UninstallServices();
    InstallFileListServices();
    window = std::make_unique<MainDialog>();
    window->m_GeneralSetup.LoadGeneralSetup();  // as the start does: a record not read is never saved
    list = window->m_pFileList;
    list->setColumnCount(col::kColumnCount);
    list->resize(800, 600);
  }
  void TearDown() override {
    // The window goes first, while the responder and the services it may use are still there. The
    // responder holds this fixture's address and must not stay behind.
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
  }
  // Row names: the hostile ones first, then plain ones up to `count`. Every
  // cell says which row it belongs to.
  void Fill(int count) {
    // Emptying the list first drops the old rows with their cells, so a second Fill in the same
    // test starts clean.
    list->setRowCount(0);
    for (int r = 0; r < count; ++r) {
      // Rows 0 to 5 take the hostile names and row 6 becomes /in/f6.pdf; a list of six rows or
      // fewer holds hostile names only.
      std::string name = r < static_cast<int>(kHostile.size()) ? kHostile[r] : "/in/f" + std::to_string(r) + ".pdf";
      list->InsertItem(r, "Yes");
      for (int c = 1; c < col::kColumnCount; ++c)
        list->SetItemText(r, c, c == col::kFilename ? name : "r" + std::to_string(r) + "c" + std::to_string(c));
    }
  }
  std::vector<std::string> Row(int r) const {
    std::vector<std::string> cells;
    for (int c = 0; c < col::kColumnCount; ++c) cells.push_back(list->GetItemText(r, c));
    return cells;
  }
  std::vector<std::vector<std::string>> Rows() const {
    std::vector<std::vector<std::string>> all;
    for (int r = 0; r < list->rowCount(); ++r) all.push_back(Row(r));
    return all;
  }
  void Select(std::vector<int> rows) { SelectOnly(*list, rows); }
  // True says that the command was run, not that a row changed: the tests get it as well from
  // commands that find nothing selected.
  bool Run(int id) { return window->m_Commands.Run(id); }

  std::unique_ptr<MainDialog> window;
  ColorListCtrl* list = nullptr;
  std::vector<std::string> messages;
  bool answerYes = true;
};

// The expected list after a reordering: `order[i]` is the old row now at i.
std::vector<std::vector<std::string>> Reordered(const std::vector<std::vector<std::string>>& before,
                                                const std::vector<int>& order) {
  // An old row number left out of order stands for a deleted row, so the delete and clean-up tests
  // can use this too.
  std::vector<std::vector<std::string>> after;
  for (int i : order) after.push_back(before[i]);
  return after;
}

TEST_F(ListEdit, MoveUpAndDownByKeyIdsMoveWholeRowsAndStopAtTheEnds) {
  Fill(8);
  const auto before = Rows();
  Select({3});
  ASSERT_TRUE(Run(32795));  // key A
  EXPECT_EQ(Rows(), Reordered(before, {0, 1, 3, 2, 4, 5, 6, 7}));
  EXPECT_EQ(SelectedRows(*list), std::vector<int>{2});
  // Two steps down by two different ids: the row returns from 2 to 3 and then goes on to 4, which
  // leaves old rows 3 and 4 swapped.
  ASSERT_TRUE(Run(32794));  // key Z
  ASSERT_TRUE(Run(32790));
  EXPECT_EQ(Rows(), Reordered(before, {0, 1, 2, 4, 3, 5, 6, 7}));
  // Row 0 up and the last row down: nothing moves, the selection goes.
  for (auto [row, id] : {std::pair{0, 32789}, std::pair{7, 32794}}) {
    const auto now = Rows();
    Select({row});
    ASSERT_TRUE(Run(id));
    EXPECT_EQ(Rows(), now);
    EXPECT_EQ(SelectedCount(*list), 0);
  }
  // Only the first selected row moves.
  Select({4, 6});
  // Row 4 goes up to 3, while row 6 stays where it is and loses its selection.
  ASSERT_TRUE(Run(32787));
  EXPECT_EQ(SelectedRows(*list), std::vector<int>{3});
}

TEST_F(ListEdit, DeleteRemovesExactlyTheSelectedRowsAndCountsTheRest) {
  for (int id : {32782, 32779, 32783}) {
    Fill(12);
    const auto before = Rows();
    // The first row, two neighbours and the last row. Once row 0 is gone old row 3 stands at 2, so
    // deleting from the top by the old numbers would hit the wrong rows.
    Select({0, 3, 4, 11});
    ASSERT_TRUE(Run(id));
    EXPECT_EQ(Rows(), Reordered(before, {1, 2, 5, 6, 7, 8, 9, 10})) << id;
    // The visible field and the counter behind it are separate and both have to follow: 12 rows
    // less 4 gives 8.
    EXPECT_EQ(window->m_pTotalItemsEdit->text().toStdString(), "8");
    EXPECT_EQ(window->m_nTotalItems, 8);
  }
}

TEST_F(ListEdit, MoveToTopAndBottomTakeTheWholeSelectionInOrder) {
  Fill(10);
  const auto before = Rows();
  Select({5, 6});
  ASSERT_TRUE(Run(32993));
  EXPECT_EQ(Rows(), Reordered(before, {5, 6, 0, 1, 2, 3, 4, 7, 8, 9}));
  EXPECT_EQ(SelectedRows(*list), (std::vector<int>{0, 1}));
  // A scattered selection whose last row is already at the bottom. The seven others close up, and
  // 0, 2 and 9 follow in their old order as rows 7 to 9.
  Select({0, 2, 9});
  const auto mid = Rows();
  ASSERT_TRUE(Run(32992));
  EXPECT_EQ(Rows(), Reordered(mid, {1, 3, 4, 5, 6, 7, 8, 0, 2, 9}));
  EXPECT_EQ(SelectedRows(*list), (std::vector<int>{7, 8, 9}));
  // Nothing selected: nothing moves.
  list->clearSelection();
  const auto now = Rows();
  ASSERT_TRUE(Run(32993));
  EXPECT_EQ(Rows(), now);
}

TEST_F(ListEdit, DropRulesForBlocksDraggedUpDownAndBothWays) {
  struct Case {
    std::vector<int> selected;
    int target;
    std::vector<int> order;
    std::vector<int> selectedAfter;
  };
  // The target is a row number from before the move. A block from below takes the target's place
  // and pushes it down: 5 and 6 dropped on 2 become rows 2 and 3. A block from above ends on the
  // target's place: 1 and 2 dropped on 6 become rows 5 and 6, and old row 6 slides up to 4.
  const Case cases[] = {
      {{5, 6}, 2, {0, 1, 5, 6, 2, 3, 4, 7, 8, 9}, {2, 3}},
      {{1, 2}, 6, {0, 3, 4, 5, 6, 1, 2, 7, 8, 9}, {5, 6}},
      {{1, 8}, 5, {0, 2, 3, 4, 5, 1, 8, 6, 7, 9}, {5, 6}},
      // above and below the target, more above than room: no row is written over
      {{0, 1, 6}, 5, {2, 3, 4, 5, 0, 1, 6, 7, 8, 9}, {4, 5, 6}},
      {{4}, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {4}},
  };
  for (const Case& c : cases) {
    Fill(10);
    const auto before = Rows();
    Select(c.selected);
    DropSelectedRows(*list, c.target);
    EXPECT_EQ(Rows(), Reordered(before, c.order)) << c.target;
    EXPECT_EQ(SelectedRows(*list), c.selectedAfter) << c.target;
  }
}

TEST_F(ListEdit, TheMouseDragsTheSelectionAndAClickCountsIt) {
  window->resize(1000, 900);
  window->show();
  Fill(10);
  // The drag message names the target by its title, so each row gets one that is easy to find; the
  // snapshot is taken after this.
  for (int r = 0; r < 10; ++r) list->SetItemText(r, col::kFileTitle, "title" + std::to_string(r));
  const auto before = Rows();
  QWidget* vp = list->viewport();
  // Mouse events of an item view arrive at its viewport, and visualRect gives its result in the
  // viewport's coordinates, so the points can be used directly.
  auto centre = [&](int row) { return list->visualRect(list->model()->index(row, 2)).center(); };

  // A click on a row: it alone is selected and the status line counts it.
  QTest::mouseClick(vp, Qt::LeftButton, Qt::NoModifier, centre(4));
  // With Ctrl held a click adds its row to the selection, which makes 4, 7 and 8 and the count of
  // 3 out of 10.
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, centre(7));
  QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, centre(8));
  QApplication::processEvents();
  EXPECT_EQ(SelectedRows(*list), (std::vector<int>{4, 7, 8}));
  EXPECT_NE(window->m_pStatusLine->text().toStdString().find("3 / 10 files selected."), std::string::npos)
      << window->m_pStatusLine->text().toStdString();

  // Rows 5 and 6 dragged onto row 2.
  Select({5, 6});
  // Pressing on a row that is already selected has to keep the whole selection, or row 5 would be
  // dragged without row 6.
  QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, centre(5));
  QTest::mouseMove(vp, centre(4));
  QTest::mouseMove(vp, centre(2));
  EXPECT_NE(window->m_pStatusLine->text().toStdString().find("Move file above: title2"), std::string::npos)
      << window->m_pStatusLine->text().toStdString();
  QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, centre(2));
  EXPECT_EQ(Rows(), Reordered(before, {0, 1, 5, 6, 2, 3, 4, 7, 8, 9}));
  EXPECT_EQ(SelectedRows(*list), (std::vector<int>{2, 3}));

  // Dropped outside every row: nothing changes.
  const auto now = Rows();
  // The drag passes over row 6 first, so a valid target was in hand before the pointer left the
  // rows; only the place of release may count.
  QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, centre(2));
  QTest::mouseMove(vp, centre(6));
  // Ten pixels under the last row no row is hit, and the check that follows makes sure the point
  // still lies inside the viewport.
  const QPoint below(5, list->visualRect(list->model()->index(9, 0)).bottom() + 10);
  ASSERT_LT(below.y(), vp->height());
  QTest::mouseMove(vp, below);
  QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, below);
  EXPECT_EQ(Rows(), now);
}

TEST_F(ListEdit, RepathChangesFileRowsOnlyAndKeepsHostileNamesWhole) {
  Fill(12);
  // Rows 6 to 9 hold a separator, a printer and two addresses, none of which is a file path, so
  // they must stay. Row 10 is a Windows path whose folder ends at a backslash.
  list->SetItemText(6, col::kFilename, std::string(rowtext::kSeparatorName));
  list->SetItemText(7, col::kFilename, "HP.printer");
  list->SetItemText(8, col::kFilename, "http://example.test/a.pdf");
  list->SetItemText(9, col::kFilename, "DL;ftp://u@host/a.pdf");
  list->SetItemText(10, col::kFilename, "C:\\old\\win.pdf");
  window->m_GeneralSetup.noPdfPages = 1;
  const auto before = Rows();
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    d.findChild<QLineEdit*>("edit1106")->setText("/new/");
    d.findChild<QPushButton*>("button1022")->click();
  });
  answerYes = false;  // not only the selection: every row
  Select({0});
  ASSERT_TRUE(Run(32891));
  ASSERT_EQ(answers.Seen(), std::vector<std::string>{"Re-Path Files in List"});
  const std::vector<std::string> expected = {"/new/quote\"d 'name'.pdf",
                                             "/new/$(touch x).pdf",
                                             "/new/-rf.pdf",
                                             "/new/new\nline.pdf",
                                             "/new/semi;colon.pdf",
                                             "/new/" + std::string(5000, 'L') + ".pdf",
                                             std::string(rowtext::kSeparatorName),
                                             "HP.printer",
                                             "http://example.test/a.pdf",
                                             "DL;ftp://u@host/a.pdf",
                                             "/new/win.pdf",
                                             "/new/f11.pdf"};
  for (int r = 0; r < 12; ++r) {
    EXPECT_EQ(list->GetItemText(r, col::kFilename), expected[r]) << r;
    auto cells = Row(r), old = before[r];
    // The file name is blanked on both sides, so the comparison covers all the other cells.
    cells[col::kFilename] = old[col::kFilename] = "";
    EXPECT_EQ(cells, old) << r;  // every other cell kept, Selected "Yes"
  }

  // Replace the first n characters; a folder longer than a name keeps it.
  Fill(3);
  // With the box ticked the new folder's length counts: /new has 4 characters and replaces /old.
  // The name /a has only 2 and is kept, and row 2 stays because it is not selected.
  list->SetItemText(0, col::kFilename, "/old/a.pdf");
  list->SetItemText(1, col::kFilename, "/a");
  list->SetItemText(2, col::kFilename, "/ol/c.pdf");
  Select({0, 1});
  answerYes = true;  // selected only
  answers.Then([](QDialog& d) {
    d.findChild<QLineEdit*>("edit1106")->setText("/new");
    d.findChild<QCheckBox*>("check1118")->setChecked(true);
    d.findChild<QPushButton*>("button1022")->click();
  });
  messages.clear();
  ASSERT_TRUE(Run(32891));
  EXPECT_EQ(list->GetItemText(0, col::kFilename), "/new/a.pdf");
  EXPECT_EQ(list->GetItemText(1, col::kFilename), "/a");
  EXPECT_EQ(list->GetItemText(2, col::kFilename), "/ol/c.pdf");
  ASSERT_EQ(messages.size(), 2u);
  // The name that was too short is not passed over in silence; the second message tells the user.
  EXPECT_NE(messages[1].find("left unchanged"), std::string::npos);
}

TEST_F(ListEdit, PriorityIsClampedAndANonNumberIsRefused) {
  struct Case {
    const char* typed;
    const char* cell;
  };
  // Priorities are held between 1 and 99 and blanks around the number are ignored. The last entry
  // is too large for a 64-bit integer and still has to end as 99, not be refused as text.
  const Case cases[] = {{"150", "99"}, {"0", "1"}, {" 42 ", "42"}, {"-5", "1"}, {"99999999999999999999", "99"}};
  for (const Case& c : cases) {
    Fill(8);
    const auto before = Rows();
    Select({0, 3, 5});
    test::ModalAnswers answers;
    answers.Then([&](QDialog& d) {
      d.findChild<QLineEdit*>("edit1")->setText(c.typed);
      d.accept();
    });
    ASSERT_TRUE(Run(33049));
    ASSERT_EQ(answers.Seen(), std::vector<std::string>{"Print Priority"});
    for (int r = 0; r < 8; ++r) {
      auto expected = before[r];
      if (r == 0 || r == 3 || r == 5) expected[col::kPriority] = c.cell;
      EXPECT_EQ(Row(r), expected) << c.typed << " row " << r;
    }
  }
  // Text that is no number changes nothing and says so.
  Fill(4);
  const auto before = Rows();
  Select({1});
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    // The number must fill the whole text; the 12 at the front may not be taken on its own.
    d.findChild<QLineEdit*>("edit1")->setText("12abc");
    d.accept();
  });
  ASSERT_TRUE(Run(33049));
  EXPECT_EQ(Rows(), before);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("not a number"), std::string::npos);

  // Every row, nothing selected: the window starts from PRINTPRIORITY.
  list->clearSelection();
  // The window is accepted untouched here, so the 17 it starts with is also what ends up in every
  // row.
  window->m_GeneralSetup.printPriority = 17;
  std::string shown;
  answers.Then([&](QDialog& d) {
    shown = d.findChild<QLineEdit*>("edit1")->text().toStdString();
    d.accept();
  });
  ASSERT_TRUE(Run(33051));
  EXPECT_EQ(shown, "17");
  for (int r = 0; r < 4; ++r) EXPECT_EQ(list->GetItemText(r, col::kPriority), "17");
  // The selected-rows command does nothing without a selection.
  ASSERT_TRUE(Run(33049));
  // This object has seen two windows, the one with 12abc and the one for every row; the last
  // command opened none.
  EXPECT_EQ(answers.Seen().size(), 2u);
}

TEST_F(ListEdit, ClearDoneTakesExactlyTheDoneRows) {
  Fill(9);
  // Only the exact text Done counts. Rows 0, 3, 4 and 7 go, while Done Append and the lower-case
  // done stay, which leaves 5 of 9.
  const char* statuses[] = {"Done", "Done Append", "Error - failed", "Done", "Done", "Ready.", "done", "Done", ""};
  for (int r = 0; r < 9; ++r) list->SetItemText(r, col::kStatus, statuses[r]);
  const auto before = Rows();
  ASSERT_TRUE(Run(33048));
  EXPECT_EQ(Rows(), Reordered(before, {1, 2, 5, 6, 8}));
  EXPECT_EQ(window->m_pTotalItemsEdit->text().toStdString(), "5");
}

TEST_F(ListEdit, MoveToFolderSetsTheSelectionOrAllRowsAndIsStoredEitherWay) {
  Fill(5);
  const auto before = Rows();
  test::ModalAnswers answers;
  auto type = [&](const char* folder) {
    // The folder is captured by value because the answer runs later, inside Run, when this helper
    // has already returned.
    answers.Then([folder](QDialog& d) {
      d.findChild<QLineEdit*>("edit1106")->setText(folder);
      d.accept();
    });
  };
  Select({1, 3});
  type("/out/$(touch x)");
  ASSERT_TRUE(Run(32890));
  for (int r = 0; r < 5; ++r) {
    auto expected = before[r];
    if (r == 1 || r == 3) expected[col::kMoveTo] = "/out/$(touch x)";
    EXPECT_EQ(Row(r), expected);
  }
  EXPECT_EQ(window->m_GeneralSetup.moveToDlg, "/out/$(touch x)");

  // No selection and No to the question: no row changes, the folder is kept.
  list->clearSelection();
  answerYes = false;
  const auto now = Rows();
  type("/other");
  ASSERT_TRUE(Run(32890));
  EXPECT_EQ(Rows(), now);
  EXPECT_EQ(window->m_GeneralSetup.moveToDlg, "/other");
  // Read from the disk, so the folder is shown to be saved in the settings file and not only held
  // in memory.
  EXPECT_NE(test::ReadFile(GeneralSetup::FilePath()).find("/other"), std::string::npos);

  answerYes = true;
  type("/all");
  ASSERT_TRUE(Run(32890));
  for (int r = 0; r < 5; ++r) EXPECT_EQ(list->GetItemText(r, col::kMoveTo), "/all");
  EXPECT_EQ(messages.back(), "|Done");
}

TEST_F(ListEdit, WebAddressesAndChosenFilesAreAdded) {
  // The title of the current profile is copied into the Profiling cell of a new row.
  window->m_strCurrentProfileTitle = "Invoices";
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    d.findChild<QLineEdit*>("edit1")->setText("https://example.test/a b.pdf");
    // The tick makes the difference between the two rows: the first gets DL; before its address
    // and tkrdelete in Move To, the second keeps a plain address and an empty cell.
    d.findChild<QCheckBox*>("check1")->setChecked(true);
    d.accept();
  });
  ASSERT_TRUE(Run(32875));
  answers.Then([](QDialog& d) {
    d.findChild<QLineEdit*>("edit1")->setText("http://example.test/page");
    d.accept();
  });
  ASSERT_TRUE(Run(32875));
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->GetItemText(0, col::kFilename), "DL;https://example.test/a b.pdf");
  EXPECT_EQ(list->GetItemText(0, col::kMoveTo), "tkrdelete");
  EXPECT_EQ(list->GetItemText(0, col::kProfiling), "Invoices");
  EXPECT_EQ(list->GetItemText(1, col::kFilename), "http://example.test/page");
  EXPECT_EQ(list->GetItemText(1, col::kMoveTo), "");

  // Three files chosen in one folder: three rows in the dialog's order.
  const std::string folder = env().Path("pick");
  std::filesystem::create_directories(folder);
  // Written in an order that is not alphabetical, so a sorted result could not pass for the
  // dialog's order.
  for (const char* name : {"b $(x).txt", "a.txt", "-c.txt"}) test::WriteFile(folder + "/" + name, "x");
  answers.Then([&](QDialog& d) {
    auto& f = static_cast<QFileDialog&>(d);
    f.setDirectory(QString::fromStdString(folder));
    // Each name stands in quotes because the first one contains a blank, which would otherwise
    // split it.
    f.selectFile("\"b $(x).txt\" \"a.txt\" \"-c.txt\"");
    // accept is protected in QFileDialog, so it is called by name through Qt's meta-object system.
    QMetaObject::invokeMethod(&f, "accept");
  });
  ASSERT_TRUE(Run(32874));
  ASSERT_EQ(list->rowCount(), 5);
  EXPECT_EQ(list->GetItemText(2, col::kFilename), folder + "/b $(x).txt");
  EXPECT_EQ(list->GetItemText(3, col::kFilename), folder + "/a.txt");
  EXPECT_EQ(list->GetItemText(4, col::kFilename), folder + "/-c.txt");
  EXPECT_EQ(list->GetItemText(4, col::kSelected), "Yes");
  EXPECT_EQ(window->m_pTotalItemsEdit->text().toStdString(), "5");
}

TEST_F(ListEdit, HtmlPrintCommandComesFromTheRegistryStoreCleaned) {
  EXPECT_EQ(GetHtmlPrintCommand(), "");
  registry::RegistryStore store;
  ASSERT_TRUE(store.Ok()) << store.Error();
  ASSERT_TRUE(store.CreateKey(registry::Hive::LocalMachine, "Software\\Classes\\htmlfile\\shell\\Print\\command"));
  ASSERT_TRUE(store.SetValue(registry::Hive::LocalMachine, "Software\\Classes\\htmlfile\\shell\\Print\\command", "",
                             "\"/usr/bin/printhtml\" /p \"%1\"   "))
      << store.Error();
  // Only the program's path is left: the quotes, the /p switch, the "%1" placeholder and the
  // blanks at the end are all removed.
  EXPECT_EQ(GetHtmlPrintCommand(), "/usr/bin/printhtml");
}


TEST_F(ListEdit, ReplicationRepeatsTheTemplateForEachFileOfTheFolder) {
  const std::string folder = env().Path("repl in");
  std::filesystem::create_directories(folder + "/sub");
  auto pdf = [](int pages) {
    test::PdfShape shape;
    shape.pages = pages;
    return test::MakePdf(shape);
  };
  // Two files should be taken, as the case of the ending does not matter. c.txt has the wrong
  // type, and sub/d.pdf lies in a subfolder, which the unticked check1088 leaves out. The page
  // counts differ so that the rows can be told apart.
  test::WriteFile(folder + "/a $(x).pdf", pdf(4));
  test::WriteFile(folder + "/b.PDF", pdf(6));
  test::WriteFile(folder + "/c.txt", "text");
  test::WriteFile(folder + "/sub/d.pdf", pdf(2));
  Fill(3);
  // The three rows are the template. The selected row 2 marks the place where each found file is
  // put in; the printer and separator rows are repeated as they are.
  list->SetItemText(0, col::kFilename, "HP.printer");
  list->SetItemText(1, col::kFilename, std::string(rowtext::kSeparatorName));
  Select({2});
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    d.findChild<QComboBox*>("combo1059")->setCurrentText("PDF");
    d.findChild<QCheckBox*>("check1088")->setChecked(false);
    d.findChild<QPushButton*>("button1060")->click();
  });
  // The hooks are shared by the whole program and the new one refers to a local variable, so the
  // old set is put back before this test ends.
  const ListToolHooks saved = ListToolHooksInUse();
  ListToolHooksInUse().chooseScanFolder = [&](QWidget*) { return folder; };
  answerYes = true;  // go on to the options; clear the template afterwards
  ASSERT_TRUE(Run(32892));
  ListToolHooksInUse() = saved;
  ASSERT_EQ(answers.Seen(), (std::vector<std::string>{"Replication Options"}));
  // Three template rows for each of two files make 6; the template itself was cleared by the
  // answer Yes.
  ASSERT_EQ(list->rowCount(), 6) << messages.size();
  const std::string a = folder + "/a $(x).pdf", b = folder + "/b.PDF";
  const std::vector<std::string> names = {"HP.printer", std::string(rowtext::kSeparatorName), a,
                                          "HP.printer", std::string(rowtext::kSeparatorName), b};
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(list->GetItemText(r, col::kFilename), names[r]) << r;
    // The whole group takes the page count of its file, the printer and separator rows included: 4
    // for rows 0 to 2 and 6 for rows 3 to 5.
    EXPECT_EQ(list->GetItemText(r, col::kPages), r < 3 ? "4" : "6") << r;
    EXPECT_EQ(list->GetItemText(r, col::kSelected), "Yes");
    EXPECT_EQ(list->GetItemText(r, col::kStatus), "Ready.");
    // Row r comes from template row r % 3, so row 4 has to show r1c13, the text Fill gave to row
    // 1.
    EXPECT_EQ(list->GetItemText(r, col::kPriority), "r" + std::to_string(r % 3) + "c13");  // the template row's
    EXPECT_EQ(list->GetItemText(r, col::kFileTitle), "r" + std::to_string(r % 3) + "c16");
  }
  EXPECT_NE(std::find(messages.begin(), messages.end(), "|Replication Done."), messages.end());
  EXPECT_EQ(window->m_pTotalItemsEdit->text().toStdString(), "6");
}

TEST_F(ListEdit, ReplicationFileIsWrittenWholeWithItsLineEnds) {
  Fill(2);
  list->SetItemText(1, col::kFilename, std::string(rowtext::kReplicationName));
  const std::string path = env().Path("t.repl");
  std::string expected;
  // Columns 0 to 14 are written, each closed by a blank and a semicolon, the last one too. A row
  // ends in two carriage returns and a line feed.
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c <= 14; ++c) expected += list->GetItemText(r, c) + " ;";
    expected += "\r\r\n";
  }
  // Pins the start of the expected text to a literal, so that the loop above cannot agree with the
  // program on wrong cells.
  ASSERT_EQ(expected.substr(0, 41), "Yes ;/in/quote\"d 'name'.pdf ;r0c2 ;r0c3 ;");
  test::ModalAnswers answers;
  answers.Then([&](QDialog& d) {
    // A cast to a reference throws if another window has opened. The hook then supplies the path,
    // so no file dialog appears.
    auto& options = dynamic_cast<ReplicationOptions&>(d);
    options.chooseSaveFile = [&](QWidget*) { return path; };
    options.OnSaveSettingsAs();
  });
  ASSERT_TRUE(Run(32894));
  EXPECT_EQ(test::ReadFile(path), expected);
  EXPECT_EQ(messages.back(), "Replication settings saved OK|" + path);
  // A file that cannot be written is reported and the old one stays whole.
  std::string why;
  ASSERT_FALSE(SaveReplicationFile(*list, env().Path("missing/t.repl"), &why));
  EXPECT_FALSE(why.empty());
  // No selection for the placeholder: said, nothing changes.
  list->clearSelection();
  const auto before = Rows();
  ASSERT_TRUE(Run(32893));
  EXPECT_EQ(Rows(), before);
  EXPECT_EQ(messages.back(), "|No files selected");
}


TEST_F(ListEdit, AnFtpFileRowKeepsItsUserAndTheStoreKeepsThePassword) {
  test::ModalAnswers answers;
  answers.Then([](QDialog& d) {
    d.findChild<QLineEdit*>("editServer")->setText("127.0.0.1:2121");
    d.findChild<QLineEdit*>("editLogin")->setText("ann");
    d.findChild<QLineEdit*>("editPassword")->setText("pw;$(touch x)");
    d.findChild<QLineEdit*>("editRemoteFile")->setText("/in//a.pdf");
    d.findChild<QLineEdit*>("editKeyFile")->setText("/keys/id.pem");
    d.findChild<QCheckBox*>("checkSftp")->setChecked(true);
    d.accept();
  });
  ASSERT_TRUE(Run(33044));
  ASSERT_EQ(answers.Seen(), std::vector<std::string>{"FTP File / SFTP File"});
  ASSERT_EQ(list->rowCount(), 1);
  EXPECT_EQ(list->GetItemText(0, col::kFilename), "DL;sftp://pem:/keys/id.pem;ann@127.0.0.1:2121/in/a.pdf");
  EXPECT_EQ(list->GetItemText(0, col::kMoveTo), "tkrdelete");
  EXPECT_EQ(list->GetItemText(0, col::kSelected), "Yes");
  // The password is found again by user and by server with its port, the same two parts that the
  // row keeps.
  EXPECT_EQ(monitor::LookupItemPassword(true, "ann", "127.0.0.1:2121"), "pw;$(touch x)");
  // The password contains a command that would create a file named x in the working folder if it
  // ever reached a shell.
  EXPECT_FALSE(std::filesystem::exists("x"));
}


TEST_F(ListEdit, PageRangeGoesToPdfRowsAndTheirNamesKeepTheirCase) {
  Fill(4);
  list->SetItemText(0, col::kFilename, "/In/Report $(x).PDF");
  // The window takes its starting values from the first selected row, here 3 and 7.
  list->SetItemText(0, col::kAddonParameters, "INT;3-7");
  list->SetItemText(1, col::kFilename, "/In/Notes.TXT");
  list->SetItemText(2, col::kFilename, "-Other.pdf");
  const auto before = Rows();
  test::ModalAnswers answers;
  std::string shownStart, shownEnd;
  answers.Then([&](QDialog& d) {
    shownStart = d.findChild<QLineEdit*>("editPageStart")->text().toStdString();
    shownEnd = d.findChild<QLineEdit*>("editPageEnd")->text().toStdString();
    // Only the end is changed, so the start has to survive: row 0 goes from 3-7 to 3-9, and row 2
    // gets the same range over its old text. Row 1 is selected too but is no PDF and keeps its
    // cells.
    d.findChild<QLineEdit*>("editPageEnd")->setText("9");
    d.accept();
  });
  Select({0, 1, 2});
  ASSERT_TRUE(Run(33095));
  EXPECT_EQ(shownStart, "3");
  EXPECT_EQ(shownEnd, "7");
  for (int r = 0; r < 4; ++r) {
    auto expected = before[r];
    if (r == 0 || r == 2) expected[col::kAddonParameters] = "INT;3-9";
    EXPECT_EQ(Row(r), expected) << r;  // names keep their case
  }
  // A colon is accepted in place of the semicolon, and a range without an end reads as ending at
  // 99999. Another prefix than INT gives no range at all.
  EXPECT_EQ(ReadPageRange("INT:5").value().end, 99999);
  EXPECT_FALSE(ReadPageRange("EXT;1-2").has_value());
  list->clearSelection();
  ASSERT_TRUE(Run(33095));
  EXPECT_EQ(messages.back(), "|Nothing selected!, please left click on a pdf file in the list first.");
}

}  // namespace
