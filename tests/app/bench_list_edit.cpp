// Editing a list of 10,000 rows with hostile names in the real window:
// select all, delete half and all, Move to Top/Bottom and a mouse drag of
// 5,000 rows, re-path without page counts, priority for all rows,
// "Clear All With Status 'Done'", Set All Toggle and remove duplicates. Prints the seconds of each step and fails
// (exit 1) when a step loses or damages a row or takes more than a second.
//   bench_list_edit [ROWS]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"
#include "filelist/list_edit.h"
#include "tests/app/modal_answers.h"
#include "tests/support/isolated_env.h"

using namespace tkr;

namespace {

// Drives one MainDialog through its commands by number and reads the list back after each. The
// steps share that window and list and run in a fixed order: each starts from the rows, order and
// selection the step before left, except where Fill rebuilds the list. Step times a command, has
// its result checked and counts a bad or slow step here; later steps still run, and main turns the
// count into the exit code at the end.
int failures = 0;

// The number is part of the text, so every i gives a different name and a row can be checked by
// rebuilding its name. Kind i % 5 == 2 has no folder and starts with a dash: Name(2) is "-2.pdf".
// The 5000 extra letters for every 97th row, row 0 included, are added after snprintf, as they
// would not fit in its buffer.
std::string Name(int i) {
  static const char* kinds[] = {"/in/quote\"d '%d'.pdf", "/in/$(touch x)%d.pdf", "-%d.pdf", "/in/new\nline%d.pdf",
                                "/in/semi;%d.pdf"};
  char text[128];
  std::snprintf(text, sizeof text, kinds[i % 5], i);
  std::string name = text;
  if (i % 97 == 0) name += std::string(5000, 'L');
  return name;
}

// Going through zero rows drops all cells of the previous step, including columns not set here.
// Titles must stay unique, since Contents uses them as keys. Odd rows are "Done", which the status
// step later relies on.
void Fill(ColorListCtrl& list, int n) {
  list.setRowCount(0);
  list.setRowCount(n);
  for (int r = 0; r < n; ++r) {
    list.SetItemText(r, col::kSelected, "Yes");
    list.SetItemText(r, col::kFilename, Name(r));
    list.SetItemText(r, col::kStatus, r % 2 ? "Done" : "Ready.");
    list.SetItemText(r, col::kFileTitle, "t" + std::to_string(r));
    list.SetItemText(r, col::kPriority, std::to_string(r));
  }
}

// Each row's cells, keyed by its title: what must survive a reordering.
std::map<std::string, std::vector<std::string>> Contents(const ColorListCtrl& list) {
  // A map sorts by title, so two snapshots compare equal whatever the row order; a changed cell or
  // a missing title makes them differ.
  std::map<std::string, std::vector<std::string>> rows;
  for (int r = 0; r < list.rowCount(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < col::kColumnCount; ++c) cells.push_back(list.GetItemText(r, c));
    rows[list.GetItemText(r, col::kFileTitle)] = cells;
  }
  return rows;
}

std::vector<int> EveryOther(int n, int first) {
  std::vector<int> rows;
  // EveryOther(10, 1) gives 1, 3, 5, 7, 9: no two rows touch, so the selection is as many separate
  // ranges as it has rows.
  for (int r = first; r < n; r += 2) rows.push_back(r);
  return rows;
}

// `prepare` (the selection the user made) is not timed; `run` is the command.
void Step(const char* what, const std::function<void()>& prepare, const std::function<void()>& run,
          const std::function<bool()>& check) {
  prepare();
  const auto start = std::chrono::steady_clock::now();
  run();
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Checked after the clock is read, so the cost of comparing the rows does not count against the
  // one second.
  const bool ok = check();
  std::printf("%-44s %8.3f s  %s\n", what, s, ok ? (s <= 1.0 ? "ok" : "TOO SLOW") : "ROWS WRONG");
  if (!ok || s > 1.0) ++failures;
}

}  // namespace

int main(int argc, char** argv) {
  test::IsolatedEnv env;
  QApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 10000;
  // atoi gives 0 for text that is not a number, so that is refused here too, with an exit code of
  // its own.
  if (n < 100) {
    std::fprintf(stderr, "ROWS must be at least 100\n");
    return 2;
  }
  g_PrintWorkerMode = 0;
  g_MonitorWorkerMode = 0;
  g_ServiceMode = 1;  // no message boxes
  // The globals and the file list services are set before MainDialog is built, so its constructor
  // already sees them.
  g_SettingsPath = env.Settings();
  InstallFileListServices();
  MainDialog d;
  d.m_GeneralSetup.noPdfPages = 1;
  ColorListCtrl& list = *d.m_pFileList;
  list.setColumnCount(col::kColumnCount);
  d.resize(1000, 700);
  d.show();
  test::ModalAnswers answers;
  std::printf("%d rows with hostile names\n", n);

  Fill(list, n);
  auto before = Contents(list);
  Step("Select All (one range)", [] {}, [&] { list.selectAll(); }, [&] { return SelectedCount(list) == n; });
  Step("Delete half (every other row)", [&] { SelectOnly(list, EveryOther(n, 0)); }, [&] { d.m_Commands.Run(32782); }, [&] {
    // The even rows were deleted, so new row r must hold old row 2r + 1: row 0 has Name(1), row 3
    // has Name(7). This proves the order as well as the count.
    if (list.rowCount() != n / 2) return false;
    for (int r = 0; r < list.rowCount(); ++r)
      if (list.GetItemText(r, col::kFilename) != Name(2 * r + 1)) return false;
    return d.m_nTotalItems == n / 2;
  });
  Step("Delete all", [&] { list.selectAll(); }, [&] { d.m_Commands.Run(32782); }, [&] { return list.rowCount() == 0 && d.m_nTotalItems == 0; });

  Fill(list, n);
  // Both moves and the drag compare with this one snapshot, as reordering must leave every cell as
  // it was.
  before = Contents(list);
  Step("Move to Top, 5,000 scattered rows", [&] { SelectOnly(list, EveryOther(n, 1)); },
       [&] { d.m_Commands.Run(32993); }, [&] {
    return Contents(list) == before && list.GetItemText(0, col::kFileTitle) == "t1" && SelectedCount(list) == n / 2;
  });
  // Rows are picked by position in the order Move to Top left, so row 0 is now "t1" and not "t0".
  Step("Move to Bottom, 5,000 scattered rows", [&] { SelectOnly(list, EveryOther(n, 0)); },
       [&] { d.m_Commands.Run(32992); }, [&] { return Contents(list) == before && SelectedCount(list) == n / 2; });
  Step("Drag 5,000 scattered rows by mouse onto row 3", [&] { SelectOnly(list, EveryOther(n, 1)); }, [&] {
    QWidget* vp = list.viewport();
    auto centre = [&](int row) { return list.visualRect(list.model()->index(row, 2)).center(); };
    // Row 1 is in the selection, so the press lands on a selected row. The pointer goes on to row
    // 6 and back before the release on row 3.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, centre(1));
    QTest::mouseMove(vp, centre(6));
    QTest::mouseMove(vp, centre(3));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, centre(3));
  }, [&] { return Contents(list) == before && SelectedCount(list) == n / 2; });
  Step("Re-path every row (no page counts)", [&] { list.clearSelection(); }, [&] {
    // The answer is queued before Run, because the command opens a modal dialog and does not
    // return until that is closed.
    answers.Then([](QDialog& dialog) {
      dialog.findChild<QLineEdit*>("edit1106")->setText("/new");
      dialog.findChild<QPushButton*>("button1022")->click();
    });
    d.m_Commands.Run(32891);
  }, [&] {
    bool bad = false;
    for (int r = 0; r < list.rowCount(); ++r) {
      const std::string name = list.GetItemText(r, col::kFilename);
      // The rows are no longer in their first order, so the number comes from the title: "t123"
      // gives 123, whatever row it is in now.
      const int i = std::atoi(list.GetItemText(r, col::kFileTitle).c_str() + 1);
      const std::string old = Name(i);
      // Names without a slash are kept whole: "-2.pdf" must become "/new/-2.pdf", and
      // "/in/semi;4.pdf" becomes "/new/semi;4.pdf".
      const std::string bare = old.substr(old.find_last_of('/') == std::string::npos ? 0 : old.find_last_of('/') + 1);
      if (name != "/new/" + bare) {
        // Cut to 60 characters and with newlines shown as "|", so that a long or broken name still
        // prints on one line.
        std::string o = old.substr(0, 60), nn = name.substr(0, 60);
        for (auto* t : {&o, &nn}) for (char& c : *t) if (c == '\n') c = '|';
        std::fprintf(stderr, "row %d: %s -> %s\n", r, o.c_str(), nn.c_str());
        bad = true;
      }
    }
    return !bad && list.rowCount() == n;
  });
  Step("Priority 150 for every row", [] {}, [&] {
    answers.Then([](QDialog& dialog) {
      dialog.findChild<QLineEdit*>("edit1")->setText("150");
      dialog.accept();
    });
    d.m_Commands.Run(33051);
  }, [&] {
    // 150 was typed, but each row must read "99", the upper limit the check expects.
    for (int r = 0; r < list.rowCount(); ++r)
      if (list.GetItemText(r, col::kPriority) != "99") return false;
    return list.rowCount() == n;
  });
  Step("Clear All With Status 'Done' (half)", [] {}, [&] { d.m_Commands.Run(33048); }, [&] {
    // The status moved with its row, so half are still "Ready." even though odd and even no longer
    // tell them apart.
    if (list.rowCount() != n / 2) return false;
    for (int r = 0; r < list.rowCount(); ++r)
      if (list.GetItemText(r, col::kStatus) != "Ready.") return false;
    return true;
  });
  Fill(list, n);
  before = Contents(list);
  // Fill set every row to "Yes", so one toggle must turn all to "No".
  Step("Set All Toggle", [&] { list.clearSelection(); }, [&] { d.m_Commands.Run(32830); }, [&] {
    for (int r = 0; r < list.rowCount(); ++r)
      if (list.GetItemText(r, col::kSelected) != "No") return false;
    return list.rowCount() == n;
  });

  // Every name twice: the second half repeats the first.
  Fill(list, n);
  // With 10000 rows, row 5003 gets Name(3). Titles and priorities still differ, so only the file
  // name makes two rows duplicates.
  for (int r = n / 2; r < n; ++r) list.SetItemText(r, col::kFilename, Name(r - n / 2));
  Step("Remove duplicates (half of the rows)", [&] { list.clearSelection(); }, [&] { d.m_Commands.Run(33064); }, [&] {
    // Sorted lists are compared, so it does not matter which copy stayed or where; a name left
    // twice still fails.
    std::vector<std::string> names, expected;
    for (int r = 0; r < list.rowCount(); ++r) names.push_back(list.GetItemText(r, col::kFilename));
    for (int i = 0; i < n / 2; ++i) expected.push_back(Name(i));
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    return names == expected && d.m_nTotalItems == n / 2;
  });
  std::printf("%s\n", failures ? "FAILED" : "all steps within 1 s, no row lost");
  return failures ? 1 : 0;
}
