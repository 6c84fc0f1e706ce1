// "Scheduler Setup..." on a real main window with the real monitor settings
// file: the dialog driven offscreen as a person would, the saved SCHEDULE
// lines against golden ones, the refused clock fields, Escape, and the
// editor's selection and delete rules.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/main_dialog.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/print_engine_wiring.h"
#include "monitor/dialogs/scheduler_dialog.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "monitor/profiles/monitor_setup_file.h"
#include "printers/load_balancing_dialog.h"
#include "tests/app/modal_answers.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
using namespace tkr::test;

namespace {

// Each test gets a real main window over its own settings folder. Message boxes are answered Ok at
// once and their text is kept in shown_, so a test can tell which entries were refused and in what
// order.
class SchedulerDialogTest : public IsolatedTest {
 protected:
  void SetUp() override {
    // The path is set before the window exists, because LoadSetupIni below and the saved setup.ini
    // both belong to this test's folder.
    g_SettingsPath = env().Settings();
    // The responder captures this fixture, so it must not outlive it; TearDown replaces it with an
    // empty one.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown_.push_back(r.text);
      return ui::Answer::Ok;
    });
    // The window's monitored folders join the print engine's monitor workers.
    InstallPrintEngineServices();
    InstallMonitorServices();
    window_ = std::make_unique<MainDialog>();
    window_->m_pMonitorServices->AllocMonitorProfiles();
    window_->m_pMonitorServices->LoadSetupIni();
    SchedulerChoosers choosers;
    choosers.defaultPrinter = [] { return std::string("PDF"); };
    choosers.choosePrinter = [](QWidget*) { return std::optional<std::string>("Office Laser"); };
    choosers.chooseFolder = [](QWidget*, const std::string&, const std::string&, const std::string&) {
      return std::string("/srv/scan");
    };
    // An editor with fixed choosers takes the place of the window's own, so no printer or folder
    // dialog opens. "PDF" is the printer the first test expects preset, and /srv/scan is what
    // browsing for a scan folder gives. No editBalancing is set here.
    window_->m_pSchedulerSetup = std::make_shared<SchedulerSetup>(window_.get(), choosers);
  }
  void TearDown() override {
    // The window goes first, while the responder and the settings path it was built with are still
    // in force.
    window_.reset();
    ui::SetResponder({});
    g_SettingsPath.clear();
  }

  // The cast is unchecked, so it holds only for the dialog that command 32803 opens.
  static SchedulerSetup& Editor(QDialog& d) { return static_cast<SchedulerSetup&>(d); }
  // Buttons are found by object name. A failed ASSERT leaves only this helper, and the calling
  // test goes on.
  static void Click(QDialog& d, const char* name) {
    auto* button = d.findChild<QPushButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The fields of a fixed clock: 5 March 2024, 09:30, the job a.job.
  static void FixedClock(SchedulerSetup& s) {
    s.m_calendar->setSelectedDate(QDate(2024, 3, 5));
    s.m_editHour->setText("09");
    s.m_editMinute->setText("30");
    s.m_editJobFile->setText("/jobs/a.job");
    // The three form boxes go back to their first entry, so a form chosen for one entry does not
    // carry over to the next. Callers therefore choose the form after this call. The printer, scan
    // folder and day count stay as they were.
    s.m_comboWeekly->setCurrentIndex(0);
    s.m_comboMonthly->setCurrentIndex(0);
    s.m_comboOther->setCurrentIndex(0);
  }
  // The prefix also matches the SCHEDULER line, so the active flag is checked along with the
  // entries. getline drops only the line feed, which is why the golden lines end in a carriage
  // return.
  std::vector<std::string> ScheduleLines() {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(env().Settings() + "setup.ini"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("SCHEDULE", 0) == 0) lines.push_back(line);
    return lines;
  }

  std::unique_ptr<MainDialog> window_;
  std::vector<std::string> shown_;
};

TEST_F(SchedulerDialogTest, TheSixFormsClickedGiveGoldenScheduleLinesAndTheWindowHoldsWhatTheFileHolds) {
  ModalAnswers answers;
  // The steps are queued before the command runs, since they have to act while the dialog is open.
  answers.Then([](QDialog& d) {
    SchedulerSetup& s = Editor(d);
    EXPECT_EQ(s.m_editPrinter->text(), "PDF") << "the default printer is preset";
    QTest::mouseClick(s.m_checkActivate, Qt::LeftButton);
    const auto add = [&](const std::function<void()>& choose) {
      FixedClock(s);
      choose();
      Click(d, "button1023");
    };
    // With all three form boxes at their first entry, the calendar date and clock give a single
    // dated run, day first: 05-03-2024 09:30:00.
    add([] {});
    add([&] { s.m_comboMonthly->setCurrentIndex(1); });
    add([&] { s.m_comboWeekly->setCurrentIndex(5); });
    add([&] { s.m_comboOther->setCurrentIndex(1); });
    add([&] {
      s.m_comboOther->setCurrentIndex(2);
      // isVisibleTo asks whether the field would show if the editor did, so the check is about the
      // chosen form and not about the window's state on screen.
      EXPECT_TRUE(s.m_editDays->isVisibleTo(&s));
      s.m_editDays->setText("7");
    });
    // Every Hour keeps only the minute: 09:30 is saved as 30.
    add([&] { s.m_comboOther->setCurrentIndex(3); });
    EXPECT_EQ(s.m_list->rowCount(), 6);
    Click(d, "button1022");
  });
  ASSERT_TRUE(window_->m_Commands.Run(32803));
  EXPECT_EQ(answers.Unexpected(), 0);
  EXPECT_TRUE(shown_.empty());

  // The fields after the time are the same for all six entries, because each add changes nothing
  // but the form.
  const std::string rest = " ;/jobs/a.job ;PDF ;(optional if files don't have full path) ; ;0 ; ; ; ;2 \r";
  const std::vector<std::string> golden = {
      "SCHEDULER\r",
      "SCHEDULE;05-03-2024 09:30:00" + rest,
      "SCHEDULE;Monthly Monday 09:30" + rest,
      "SCHEDULE;Weekly Friday 09:30" + rest,
      "SCHEDULE;Other Every Day 09:30" + rest,
      "SCHEDULE;Other Every n Days 05-03-2024 09:30:00 07 09:30" + rest,
      "SCHEDULE;Other Every Hour 30" + rest,
  };
  EXPECT_EQ(ScheduleLines(), golden);
  EXPECT_EQ(window_->m_bSchedulerActive, 1);

  // What the tick reads in place equals what a new start reads.
  MonitorSetup reloaded;
  monitor::MonitorSetupFile file(reloaded);
  file.AllocMonitorProfiles();
  ASSERT_GE(file.LoadSetupIni(), 0);
  EXPECT_EQ(reloaded.scheduler, window_->m_MonitorSetup.scheduler);
  EXPECT_EQ(reloaded.scheduleCount, window_->m_MonitorSetup.scheduleCount);
  EXPECT_EQ(reloaded.schedule, window_->m_MonitorSetup.schedule);
}

TEST_F(SchedulerDialogTest, ClockFieldsOutOfRangeAreRefusedAndEscapeChangesNothing) {
  // One entry is seeded in memory only. The first index is the field and the second the entry, the
  // reverse of the editor's Rows(), where the row comes first.
  window_->m_MonitorSetup.scheduleCount = 1;
  window_->m_MonitorSetup.schedule[0][0] = "Weekly Friday 17:05";
  window_->m_MonitorSetup.schedule[2][0] = "PDF";
  const MonitorSetup before = window_->m_MonitorSetup;
  ModalAnswers answers;
  answers.Then([](QDialog& d) {
    SchedulerSetup& s = Editor(d);
    // An hour above 23, a minute above 59, and an hour typed with the letter O instead of a zero;
    // each must bring one message and add no row.
    for (auto [hour, minute] : {std::pair{"25", "00"}, {"10", "70"}, {"1O", "00"}}) {
      FixedClock(s);
      s.m_editHour->setText(hour);
      s.m_editMinute->setText(minute);
      Click(d, "button1023");
    }
    EXPECT_EQ(s.m_list->rowCount(), 1) << "nothing refused was added";
    // Changes that Escape must throw away.
    QTest::mouseClick(s.m_checkActivate, Qt::LeftButton);
    FixedClock(s);
    Click(d, "button1023");
    // The valid entry does reach the list, so the unchanged setup after Escape shows that the
    // editor works on a copy.
    EXPECT_EQ(s.m_list->rowCount(), 2);
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  ASSERT_TRUE(window_->m_Commands.Run(32803));
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_NE(shown_[0].find("hour"), std::string::npos) << shown_[0];
  EXPECT_NE(shown_[1].find("minute"), std::string::npos) << shown_[1];
  EXPECT_NE(shown_[2].find("hour"), std::string::npos) << shown_[2];
  EXPECT_EQ(window_->m_MonitorSetup.scheduleCount, before.scheduleCount);
  EXPECT_EQ(window_->m_MonitorSetup.schedule, before.schedule);
  EXPECT_EQ(window_->m_bSchedulerActive, 0);
  EXPECT_FALSE(std::filesystem::exists(env().Settings() + "setup.ini")) << "Escape writes nothing";
}

TEST_F(SchedulerDialogTest, AddChecksSelectionAndDeleteWorkOnTheControls) {
  // The editor's handlers are called directly here, without opening it as a modal dialog.
  SchedulerSetup& s = *window_->m_pSchedulerSetup;
  s.m_Table = {};
  s.OnInitDialog();
  FixedClock(s);
  // The job file and scan folder are both filled too, yet the printer message is the one expected:
  // that check comes first.
  s.m_editPrinter->clear();
  s.m_editScanDir->setText("/srv/scan");
  s.OnAdd();
  FixedClock(s);
  s.m_editPrinter->setText("PDF");
  s.m_editScanDir->setText("/srv/scan");
  s.OnAdd();
  s.m_editScanDir->clear();
  s.m_editJobFile->clear();
  s.OnAdd();
  // A semicolon separates the fields of a SCHEDULE line, so one inside a name would split it.
  s.m_editJobFile->setText("a;b.job");
  s.OnAdd();
  ASSERT_EQ(shown_.size(), 4u);
  EXPECT_EQ(shown_[0], "No Printer Name Set, Use must select one");
  EXPECT_EQ(shown_[1], "You can't scan a folder and load a .job file in the same schedule");
  EXPECT_EQ(shown_[2], "No Jobfile or Scan Dir, Use must browse for one");
  EXPECT_NE(shown_[3].find("Job File"), std::string::npos) << "a \";\" is refused naming the field";

  // Three entries; the every-hour one shows 00 and 30 when selected.
  for (int form : {1, 3, 2}) {
    FixedClock(s);
    s.m_comboOther->setCurrentIndex(form);
    if (form == 2) s.m_editDays->setText("250");
    s.OnAdd();
  }
  ASSERT_EQ(s.m_Table.Count(), 3);
  // A day count of 250 is cut to 99, and the field shows the value that was stored.
  EXPECT_EQ(s.m_editDays->text(), "99");
  // Row 1 is the every-hour entry, since the forms were added in the order 1, 3, 2. It stores no
  // hour, so the 09 typed earlier comes back as 00.
  s.OnSelectRow(1);
  EXPECT_EQ(s.m_editHour->text(), "00");
  EXPECT_EQ(s.m_editMinute->text(), "30");
  EXPECT_EQ(s.m_comboOther->currentText(), "Every Hour");
  // The scan folder's chooser empties the job file.
  s.OnBrowseScanDir();
  EXPECT_EQ(s.m_editScanDir->text(), "/srv/scan");
  EXPECT_TRUE(s.m_editJobFile->text().isEmpty());
  // Delete the first of three: the others move up.
  s.m_list->selectRow(0);
  QTest::keyClick(&s, Qt::Key_Delete);
  ASSERT_EQ(s.m_Table.Count(), 2);
  EXPECT_EQ(s.m_Table.Rows()[0][0], "Other Every Hour 30");
  EXPECT_EQ(s.m_Table.Rows()[1][0].substr(0, 18), "Other Every n Days");
  // Balancing with no second printer (no load-balancing dialog): stored off.
  FixedClock(s);
  s.m_checkBalancing->setChecked(true);
  s.OnAdd();
  EXPECT_EQ(s.m_Table.Rows().back()[monitor::kSchedBalancing], "0");
  EXPECT_EQ(s.m_Table.Rows().back()[monitor::kSchedBalanced], "");
}

// The program's own choosers: the balanced printers of an entry are edited
// in the load-balancing dialog that the list's command runs; saved they are
// taken, closed with Escape they are not.
TEST_F(SchedulerDialogTest, TheEntrysBalancedPrintersAreEditedInTheLoadBalancingDialog) {
  SchedulerChoosers program = SchedulerChoosers::Defaults();
  ASSERT_TRUE(program.editBalancing);
  LoadBalancingSetup setup;
  setup.slots[0].printer = "first";
  {
    // Each round has its own ModalAnswers, so Seen() lists only the dialog of that round.
    ModalAnswers answers;
    answers.Then([](QDialog& d) {
      // Casting to a reference throws if another kind of dialog opens, so the wrong one cannot
      // pass unnoticed.
      auto& b = dynamic_cast<printers::LoadBalancingDialog&>(d);
      b.LimitEdit(0)->setText("2");
      b.PrinterEdit(1)->setText("second");
      b.OnSaveExit();
    });
    EXPECT_TRUE(program.editBalancing(nullptr, setup));
    EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Printers - Load Balancing"});
  }
  EXPECT_EQ(setup.slots[1].printer, "second");
  EXPECT_EQ(setup.slots[0].queueLimit, 2);
  {
    ModalAnswers answers;
    answers.Then([](QDialog& d) {
      auto& b = dynamic_cast<printers::LoadBalancingDialog&>(d);
      b.PrinterEdit(1)->setText("other");
      QTest::keyClick(&b, Qt::Key_Escape);
    });
    EXPECT_FALSE(program.editBalancing(nullptr, setup));
  }
  // The value saved in the first round is still there; the "other" typed before Escape never
  // reached the setup.
  EXPECT_EQ(setup.slots[1].printer, "second");
}

}  // namespace
