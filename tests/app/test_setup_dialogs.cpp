// The option dialogs driven as a person would, offscreen: "General Setup
// Options" (160) with "Don't check spooler for types" (240), and "Default
// Processing Parameters" (189). Every file they write is read back byte for
// byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/dialogs/default_setup_dialogs.h"
#include "settings/dialogs/general_setup_dialog.h"
#include "settings/dialogs/hyperlink.h"
#include "app/shell/list_commands.h"
#include "app/shell/main_dialog.h"
#include "settings/dialogs/page_tab_ctrl.h"
#include "settings/dialogs/small_prompts.h"
#include "app/shell/status_popups.h"
#include "app/shell/main_dialog_loop.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "tests/app/modal_answers.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
using namespace tkr::test;

namespace {

// Opens the option dialogs, works them with simulated clicks and keys, and compares the files they
// save with the expected bytes. A dialog is reached either through a window command, where a
// callback queued in ModalAnswers acts while the command waits, or by building it directly and
// calling OnInitDialog by hand. Message boxes are answered with Ok by the fixture's responder,
// which adds their text to shown_; tests clear that list between cases to count what one step has
// shown. Expected files are read from the source tree, while everything written goes to the
// isolated environment.
std::string Golden(const std::string& name) { return ReadFile(SourceDir() + "/tests/app/data/" + name); }

// True for folders as well as files. A link is followed, so one whose target is gone counts as
// missing.
bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Shares the settings path and the message responder with the program as globals, so both are set
// for each test and cleared after it.
class SetupDialogs : public IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown_.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override {
    ui::SetResponder({});
    g_SettingsPath.clear();
  }
  std::string General() { return env().Settings() + "general_setup.ini"; }
  static void Click(QWidget* w) {
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(w, nullptr);
    // Four pixels from the left at half height hits the indicator of a check box. The centre of a
    // wide box could lie outside the part that reacts to clicks.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(4, w->height() / 2));
  }
  // findChild gives null for an unknown name or another widget type, which Click turns into a test
  // failure.
  static void Press(QDialog& d, const char* name) { Click(d.findChild<QPushButton*>(name)); }
  // Sends real key presses, so the field's own input rules apply. The old text is deleted first,
  // which also makes an empty text usable for clearing.
  static void TypeInto(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    QTest::keyClicks(e, text);
  }
  // The page list's item for `name`, clicked.
  static void ClickPage(GeneralSetupDialog& d, const char* name) {
    QList<QListWidgetItem*> items = d.m_pages->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the list widget itself.
    QRect r = d.m_pages->visualItemRect(items[0]);
    QTest::mouseClick(d.m_pages->viewport(), Qt::LeftButton, {}, r.center());
  }
  std::vector<std::string> shown_;
};

}  // namespace


TEST_F(SetupDialogs, SaveUnchangedLeavesTheFileIdenticalAndCloseWritesNothing) {
  const std::string golden = Golden("general_setup_golden.ini");
  WriteFile(General(), golden);
  MainDialog window;
  ModalAnswers answers;
  // Save/Exit with nothing touched.
  answers.Then([](QDialog& d) {
    auto& g = dynamic_cast<GeneralSetupDialog&>(d);
    EXPECT_EQ(g.m_group->title(), "General");
    EXPECT_EQ(g.m_slider->value(), 9000);
    EXPECT_TRUE(g.Check(1145)->isChecked());
    ClickPage(g, "Printing");
    EXPECT_EQ(g.Edit(1072)->text(), "2");
    EXPECT_EQ(g.Edit(1095)->text(), "40");
    Press(d, "button1061");
  });
  // Returns only after the dialog has closed, so the file can be compared straight away.
  ASSERT_TRUE(window.m_Commands.Run(32813));
  EXPECT_EQ(ReadFile(General()), golden);

  // Close after changes: the file stays, the ticked box acting at once is
  // held until the next load, the others are dropped.
  WriteFile(General(), golden);
  ::chmod(General().c_str(), 0644);
  answers.Then([](QDialog& d) {
    auto& g = dynamic_cast<GeneralSetupDialog&>(d);
    EXPECT_EQ(g.m_group->title(), "Printing") << "a save on a page opens that page next";
    ClickPage(g, "General");
    Click(g.Check(1065));  // acts at once
    Click(g.Check(1066));
    Press(d, "button1001");
  });
  window.m_Commands.Run(32813);
  EXPECT_EQ(ReadFile(General()), golden);
  // Changed in memory only: the file was just found equal to the golden one, so the next load
  // brings the old value back.
  EXPECT_EQ(window.m_GeneralSetup.noPdfPages, 0);
  EXPECT_EQ(window.m_GeneralSetup.removeItem, 1) << "not taken";

  // Esc is Close as well; the page to open stays as saved.
  answers.Then([](QDialog& d) {
    // The dialog before was closed while showing General, so only a save moves the remembered
    // page.
    EXPECT_EQ(dynamic_cast<GeneralSetupDialog&>(d).m_group->title(), "Printing");
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  window.m_Commands.Run(32813);
  EXPECT_EQ(ReadFile(General()), golden);
  EXPECT_EQ(answers.Unexpected(), 0);
  EXPECT_TRUE(shown_.empty()) << shown_[0];
}

TEST_F(SetupDialogs, ATimeBelowTheSliderIsHeldAsItsLowEndAndSavedSo) {
  WriteFile(General(), "TIMEALLOW;3000\r\n");
  GeneralSetup setup;
  std::string page;
  GeneralSetupDialog d(setup, page);
  // The dialog is never executed in this test, so its start-up step is called by hand; the slider
  // and the fields are filled there.
  d.OnInitDialog();
  EXPECT_EQ(d.m_slider->value(), 5000);
  // setup is the caller's object, so 3000 becomes 5000 in it as soon as the dialog opens, before
  // anything is saved.
  EXPECT_EQ(setup.timeAllow, 5000) << "held from the opening on";
  EXPECT_EQ(d.m_slider->minimum(), 5000);
  EXPECT_EQ(d.m_slider->maximum(), 20000);
  EXPECT_EQ(d.m_slider->tickInterval(), 1000);
  d.OnSaveExit();
  EXPECT_EQ(d.result(), 1);
  std::string file = ReadFile(General());
  // The line break in front of the name makes sure that a whole line is matched and not the end of
  // a longer name.
  EXPECT_NE(file.find("\r\nTIMEALLOW;5000\r\n"), std::string::npos) << file;
}

TEST_F(SetupDialogs, FieldsThatCannotBeStoredAreRefusedNamingThem) {
  WriteFile(General(), Golden("general_setup_golden.ini"));
  GeneralSetup setup;
  std::string page;
  GeneralSetupDialog d(setup, page);
  d.OnInitDialog();
  // A new QDialog has the result 0, the same as a cancelled one. With -1 any call that ends the
  // dialog becomes visible.
  d.setResult(-1);
  // id is the edit field to fill and message a part of the refusal expected for that text.
  struct Case {
    int id;
    QString text;
    const char* message;  // part of what is shown
  } cases[] = {
      {1075, "3x", "Please enter an integer."},
      {1075, "", "Please enter an integer."},
      {1265, "pa;ss", "\"Use open password\" can't hold a \";\""},
      {1265, "line\nbreak", "\"Use open password\" must be a single line"},
      {1265, QString(5000, 'p'), "\"Use open password\" is too long"},
  };
  for (const Case& c : cases) {
    shown_.clear();
    // setText puts in what a person could not type, since a validator or a key filter does not
    // stop it.
    d.Edit(c.id)->setText(c.text);
    Press(d, "button1061");
    // Exactly one message: a refused save reports the field at fault and shows nothing further.
    ASSERT_EQ(shown_.size(), 1u) << c.id;
    EXPECT_NE(shown_[0].find(c.message), std::string::npos) << shown_[0];
    EXPECT_EQ(d.result(), -1) << "the dialog stays open";
    EXPECT_EQ(ReadFile(General()), Golden("general_setup_golden.ini"));
    // Both fields go back to valid values, so that the next case is refused for its own text only.
    d.Edit(1075)->setText("3");
    d.Edit(1265)->setText("");
  }
  // The copies edits take digits only.
  ClickPage(d, "Printing");
  // Of the four keys only the digit arrives, so letters and separators are stopped while typing
  // and not at the save.
  TypeInto(d.Edit(1072), "4a;|");
  EXPECT_EQ(d.Edit(1072)->text(), "4");
  // A password with the pipe separating tries is fine.
  d.Edit(1265)->setText("one|two");
  Press(d, "button1061");
  EXPECT_EQ(d.result(), 1);
  EXPECT_EQ(setup.useOpenPassword, "one|two");
  EXPECT_EQ(setup.printCopies, 4);
  // A second object reads the file back, which shows that the protected form can be turned into
  // the password again.
  GeneralSetup reread;
  reread.LoadGeneralSetup();
  EXPECT_EQ(reread.useOpenPassword, "one|two");
  EXPECT_EQ(ReadFile(General()).find("one|two"), std::string::npos) << "stored protected";
}

TEST_F(SetupDialogs, BoxesThatActAtOnce) {
  GeneralSetup setup;
  std::string page;
  GeneralSetupDialog d(setup, page);
  d.OnInitDialog();
  ClickPage(d, "Printing");
  // Ticked and unticked: each of the two clicks shows one message, and the box ends as it began.
  Click(d.Check(1085));
  Click(d.Check(1085));
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0], LoadString(str::kRawPdfWarning));
  EXPECT_FALSE(d.Check(1085)->isChecked());
  ClickPage(d, "PDF");
  // isVisibleTo tells whether the control would be seen if the dialog were shown. isVisible would
  // be false throughout, because this dialog is never shown.
  EXPECT_TRUE(d.Control(1264)->isVisibleTo(&d)) << "the internal PDF group is always shown";
  Click(d.Check(1260));
  // Ticking the box takes effect on the other controls and on setup immediately, without a save.
  EXPECT_FALSE(d.Control(1261)->isEnabled());
  EXPECT_EQ(setup.dontUseIntPrintingPdf, 1);
  Click(d.Check(1260));
  EXPECT_TRUE(d.Control(1262)->isEnabled());
  // The saved default printer goes whichever way the box is clicked.
  WriteFile(env().Settings() + "DefaultPrinter.prs", "x");
  ClickPage(d, "General");
  shown_.clear();
  Click(d.Check(1086));
  EXPECT_EQ(shown_, std::vector<std::string>{LoadString(str::kDefaultPrinterNextStart)});
  EXPECT_FALSE(Exists(env().Settings() + "DefaultPrinter.prs"));
  // A page name that is none hides every page.
  d.ShowPage("Elsewhere");
  for (int id : {1065, 1408, 1416, 1102, 1098, 1191}) EXPECT_FALSE(d.Control(id)->isVisibleTo(&d)) << id;
  EXPECT_FALSE(d.Control(1191)->isVisibleTo(&d));
  ClickPage(d, "Advanced");
  EXPECT_TRUE(d.Control(1102)->isVisibleTo(&d));
  EXPECT_FALSE(d.Control(1065)->isVisibleTo(&d));
  // An open password with internal PDF printing clears the zero-count rule.
  ClickPage(d, "PDF");
  // setChecked sends no clicked signal, so this does not count as a click by the user, and the
  // zero-count rule is seen to be cleared by the time of the save.
  d.Check(1250)->setChecked(true);
  d.Edit(1265)->setText("pw");
  d.OnSaveExit();
  EXPECT_EQ(setup.dontPrintPdfIfZeroCount, 0);
}

TEST_F(SetupDialogs, TheSpoolerTypeListAndItsLimits) {
  GeneralSetup setup;
  std::string page;
  GeneralSetupDialog d(setup, page);
  d.OnInitDialog();
  ModalAnswers answers;
  // Types added, a 26th refused, "|" refused naming the field, OK with
  // only the listed types.
  answers.Then([this](QDialog& dlg) {
    auto& t = dynamic_cast<SpoolerCheckTypesDialog&>(dlg);
    EXPECT_EQ(t.m_list->headerItem()->text(0), "Listed Types");
    TypeInto(t.m_editType, ".pdf");
    Press(dlg, "button1023");
    // The leading dot is dropped and the letters become capitals, so .pdf is listed as PDF.
    EXPECT_EQ(t.m_editType->text(), "PDF");
    // With PDF already in the list, 24 more make 25, exactly the limit; the next one has to be
    // refused.
    for (int i = 0; i < 24; ++i) {
      TypeInto(t.m_editType, QString("t%1").arg(i));
      Press(dlg, "button1023");
    }
    EXPECT_EQ(t.m_list->topLevelItemCount(), 25);
    EXPECT_TRUE(shown_.empty());
    TypeInto(t.m_editType, "x26");
    Press(dlg, "button1023");
    EXPECT_EQ(shown_, std::vector<std::string>{"25 types limit reached!"});
    EXPECT_EQ(t.m_list->topLevelItemCount(), 25);
    // Removing one row frees a place, so the refusal that follows is for the pipe and not for the
    // limit.
    t.m_list->topLevelItem(0)->setSelected(true);
    t.OnDeleteItems();
    shown_.clear();
    TypeInto(t.m_editType, "a|b");
    Press(dlg, "button1023");
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_NE(shown_[0].find("\"Type\" can't hold a \"|\""), std::string::npos) << shown_[0];
    EXPECT_EQ(t.m_list->topLevelItemCount(), 24);
    Click(t.m_checkAll);
    // Ticking one of the two boxes clears the other: the first click ticks all types, the second
    // moves the tick.
    Click(t.m_checkOnly);
    EXPECT_FALSE(t.m_checkAll->isChecked()) << "never both";
    Press(dlg, "button1");
  });
  // The click opens the types dialog and comes back after the queued answer has closed it.
  Click(d.Check(1145));
  EXPECT_TRUE(d.Check(1145)->isChecked());
  // The stored text is two flags, all types and only listed types, followed by the types, each
  // part ended by a pipe. PDF was deleted, so T0 comes first: 0, 1, T0 and so on.
  EXPECT_EQ(setup.dontCheckTypesList.substr(0, 8), "0|1|T0|T");
  EXPECT_EQ(setup.dontCheckTypesOnlyListed, 1);

  // Only listed types with nothing listed: the setting ends unticked.
  answers.Then([](QDialog& dlg) {
    auto& t = dynamic_cast<SpoolerCheckTypesDialog&>(dlg);
    t.m_list->selectAll();
    t.OnDeleteItems();
    Press(dlg, "button1");
  });
  Click(d.Check(1145));
  EXPECT_FALSE(d.Check(1145)->isChecked());
  // The flag for only listed types stays stored even though no type is left and the box is
  // unticked.
  EXPECT_EQ(setup.dontCheckTypesList, "0|1|");

  // Neither box: unticked. Cancel: the flags go back.
  answers.Then([](QDialog& dlg) {
    // The box is still ticked from the dialog before, so this click turns it off and leaves
    // neither chosen.
    Click(dynamic_cast<SpoolerCheckTypesDialog&>(dlg).m_checkOnly);
    Press(dlg, "button1");
  });
  Click(d.Check(1145));
  EXPECT_FALSE(d.Check(1145)->isChecked());
  answers.Then([](QDialog& dlg) {
    Click(dynamic_cast<SpoolerCheckTypesDialog&>(dlg).m_checkAll);
    Press(dlg, "button2");
  });
  Click(d.Check(1145));
  EXPECT_FALSE(d.Check(1145)->isChecked());
  // Cancel drops the tick just made, so the flag keeps the value it had when the dialog opened.
  EXPECT_EQ(setup.dontCheckTypesAll, 0);
  EXPECT_EQ(answers.Unexpected(), 0);
}

TEST_F(SetupDialogs, ProcessingDefaultsRefuseWhatTheFileCannotKeep) {
  MainDialog window;
  ModalAnswers answers;
  answers.Then([this](QDialog& d) {
    auto& p = dynamic_cast<DefaultProcessingDialog&>(d);
    // As a plain cancel also gives 0, -1 marks a dialog that has not been ended.
    d.setResult(-1);
    struct Case {
      QLineEdit* edit;
      QString text;
      const char* message;
    } cases[] = {
        {p.m_editForms, "a;b", "\"Forms Processing\" can't hold a \";\""},
        {p.m_editPdf, "a\nb", "\"PDF Processing\" must be a single line"},
        {p.m_editPdf, QString(16400, 'x'), "\"PDF Processing\" is too long"},
    };
    for (const Case& c : cases) {
      shown_.clear();
      c.edit->setText(c.text);
      Press(d, "button1061");
      ASSERT_EQ(shown_.size(), 1u);
      EXPECT_NE(shown_[0].find(c.message), std::string::npos) << shown_[0];
      // A refused save must not even create the file, let alone write the fields that were valid.
      EXPECT_FALSE(Exists(env().Settings() + "default_processing_setup.ini"));
      c.edit->setText("");
    }
    // The pipe is allowed in these fields; it is the semicolon that separates name and value in
    // the file.
    TypeInto(p.m_editPdf, "-stamp|top");
    Press(d, "button1061");
  });
  window.m_Commands.Run(32995);
  // The empty forms field leaves no line at all, so PDF is the only entry.
  EXPECT_EQ(ReadFile(env().Settings() + "default_processing_setup.ini"), "PDF;-stamp|top\r\n");
  // Esc changes nothing.
  answers.Then([](QDialog& d) {
    TypeInto(dynamic_cast<DefaultProcessingDialog&>(d).m_editForms, "-f");
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  window.m_Commands.Run(32995);
  EXPECT_EQ(ReadFile(env().Settings() + "default_processing_setup.ini"), "PDF;-stamp|top\r\n");
  // The window's own record is checked too: text given up with Esc must not remain in memory.
  EXPECT_EQ(window.m_pDefaultProcessingSetup->forms, "");
}

TEST_F(SetupDialogs, AnInternalPdfDefaultRoundTripsThroughTheAddonDialog) {
  MainDialog window;
  ModalAnswers answers;
  answers.Then([](QDialog& d) {
    auto& a = dynamic_cast<DefaultAddonDialog&>(d);
    EXPECT_EQ(a.EditOf(DefaultAddonSetup::TIFF)->text().size(), 243);
    // An internal PDF entry is the one accepted here with a semicolon. It is written as INT:2-9,
    // so the separator after the name stays the only semicolon of the line.
    TypeInto(a.EditOf(DefaultAddonSetup::PDF), "INT;2-9");
    Press(d, "button1061");
  });
  window.m_Commands.Run(32851);
  std::string file = ReadFile(env().Settings() + "default_addon_setup.ini");
  // 13 characters: 4 for the name with its semicolon, 7 for the value and 2 for the line end.
  EXPECT_EQ(file.substr(0, 13), "PDF;INT:2-9\r\n") << file;
  // Reads the file again, so the next dialog shows what was stored and not what was left in
  // memory; the colon has to come back as a semicolon.
  window.m_pDefaultAddonSetup->LoadDefaultAddonSetup();
  answers.Then([](QDialog& d) {
    EXPECT_EQ(dynamic_cast<DefaultAddonDialog&>(d).EditOf(DefaultAddonSetup::PDF)->text(), "INT;2-9");
    TypeInto(dynamic_cast<DefaultAddonDialog&>(d).EditOf(DefaultAddonSetup::MSG), "-a;b");
    Press(d, "button1061");
    EXPECT_NE(d.result(), 1) << "refused";
    // The refusal leaves the dialog open, so it has to be ended here or the command would never
    // return.
    d.done(0);
  });
  window.m_Commands.Run(32851);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_NE(shown_[0].find("\"MSG Addon\" can't hold a \";\""), std::string::npos) << shown_[0];
  // The refused save also keeps the earlier entry: the file is the same as after the first dialog.
  EXPECT_EQ(ReadFile(env().Settings() + "default_addon_setup.ini"), file);
}

// A link opens its target with the desktop's opener, the target one
// argument whatever it holds; a target that cannot be opened says why.
TEST_F(SetupDialogs, AHyperlinkHandsItsTargetToTheOpenerAsOneArgument) {
  const std::string bin = env().Path("bin");
  const std::string out = env().Path("opened.txt");
  // A script in place of the real opener writes the number of its arguments and then each one in
  // brackets. A target split at a blank would show as a higher count and extra lines.
  WriteFile(bin + "/xdg-open",
            "#!/bin/sh\n{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '" + out +
                "'\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  // Kept so that PATH can be put back at the end; the environment belongs to the whole process and
  // would affect later tests.
  const std::string oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  // The opener writes its file from another process, so this looks up to 200 times, 20 ms apart,
  // until the expected length is there. After about 4 seconds it returns what it has, and the
  // comparison shows the difference.
  auto waitFor = [&](const std::string& expected) {
    for (int i = 0; i < 200 && (!Exists(out) || ReadFile(out).size() < expected.size()); ++i)
      QTest::qWait(20);
    return Exists(out) ? ReadFile(out) : std::string();
  };

  QWidget parent;
  HyperLink link(&parent);
  link.setText("Our site");
  // The blank, the semicolon and the $(x) would each be treated specially by a shell, so the
  // target arrives whole only if no shell takes it apart.
  link.SetURL("https://example.com/a b;$(x)");
  EXPECT_EQ(link.toolTip(), "https://example.com/a b;$(x)");
  EXPECT_TRUE(link.font().underline());
  EXPECT_EQ(link.palette().color(QPalette::WindowText), HyperLink::kLinkColour);
  parent.show();
  QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
  const std::string first = "1\n[https://example.com/a b;$(x)]\n";
  EXPECT_EQ(waitFor(first), first);
  EXPECT_TRUE(link.Visited());
  EXPECT_TRUE(shown_.empty());

  // A file of that name: opened by its path, still one argument.
  WriteFile(env().Work() + "/a b;$(x)", "x");
  // Follows the Windows convention for opening a file: a value above 32 is success, a lower one is
  // an error code.
  EXPECT_GT(HyperLink::GotoURL("a b;$(x)"), 32);
  // The script appends, so the expected text is the first call's output with the second's after
  // it.
  const std::string second = first + "1\n[" + env().Work() + "/a b;$(x)]\n";
  EXPECT_EQ(waitFor(second), second);
  EXPECT_FALSE(Exists(env().Work() + "/x"));

  // Without an opener for web pages either, the shell's reason is shown.
  std::filesystem::create_directories(env().Path("empty"));
  ::setenv("PATH", env().Path("empty").c_str(), 1);
  HyperLink missing(&parent);
  missing.SetURL("no such file.doc");
  QTest::mouseClick(&missing, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(shown_, std::vector<std::string>{"Unable to open hyperlink:\n\nThe specified file was not found."});
  // Only a target that was really opened marks the link as visited.
  EXPECT_FALSE(missing.Visited());
  ::setenv("PATH", oldPath.c_str(), 1);

  // These are error codes of the same convention. A code without a text of its own, 99 here, is
  // reported by its number.
  EXPECT_EQ(HyperLink::ErrorReason(31), "There is no application associated\nwith the given filename extension.");
  EXPECT_EQ(HyperLink::ErrorReason(5), "The operating system denied\naccess to the specified file.");
  EXPECT_EQ(HyperLink::ErrorReason(99), "Unknown Error (99) occurred.");
}

TEST_F(SetupDialogs, NewsSignupChecksTheAddressAndOpensTheSubscriptionPage) {
  const std::string bin = env().Path("bin");
  const std::string out = env().Path("opened.txt");
  WriteFile(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done >> '" + out + "'\n");
  ::chmod((bin + "/xdg-open").c_str(), 0755);
  const std::string oldPath = ::getenv("PATH") ? ::getenv("PATH") : "";
  ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
  MainDialog window;
  ModalAnswers answers;
  answers.Then([this](QDialog& d) {
    auto& s = dynamic_cast<NewsSignup&>(d);
    EXPECT_EQ(s.windowTitle(), "Updates & News by Email");
    d.setResult(-1);
    // Neither text is an address. Each must give one message and leave the dialog open, and the
    // second message has to mention the missing @ sign.
    for (const char* bad : {"a", "ab"}) {
      TypeInto(s.m_editEmail, bad);
      Press(d, "button1116");
      EXPECT_EQ(d.result(), -1) << bad;
    }
    ASSERT_EQ(shown_.size(), 2u);
    EXPECT_NE(shown_[1].find("@"), std::string::npos);
    TypeInto(s.m_editEmail, "j&o+e@example.com");
    Press(d, "button1116");
  });
  window.m_Commands.Run(32884);
  // In a query an unescaped & would start a new parameter and a + would be read as a blank, so &
  // becomes %26, + becomes %2B and @ becomes %40.
  const std::string expected = "[https://www.morrowfen.com/subscribe.php?page=ALL&email=j%26o%2Be%40example.com]\n";
  for (int i = 0; i < 200 && (!Exists(out) || ReadFile(out).size() < expected.size()); ++i) QTest::qWait(20);
  EXPECT_EQ(Exists(out) ? ReadFile(out) : "", expected);
  // Cancel opens nothing.
  answers.Then([](QDialog& d) { Press(d, "button1021"); });
  window.m_Commands.Run(32883);
  // That nothing happens cannot be waited for, so a fixed pause gives an opener started by mistake
  // the time to write.
  QTest::qWait(200);
  EXPECT_EQ(ReadFile(out), expected);
  ::setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(SetupDialogs, TheFileTypeBoxGivesTheTypeABulkLoadScansFor) {
  // ALL in capitals or small letters becomes an empty type, which stands for every type. Blanks
  // around a type are removed and its letter case is kept, so docx stays docx.
  for (const auto& [text, type] : std::vector<std::pair<std::string, std::string>>{
           {"ALL", ""}, {"all", ""}, {" PDF ", "PDF"}, {"docx", "docx"}, {"", ""}})
    EXPECT_EQ(FileTypeFromBoxText(text), type) << text;

  MainDialog window;
  ASSERT_TRUE(ListDialogs().askFileType);
  ModalAnswers answers;
  // A type typed over the list, sub folders off: "OK - Scan" ends with 5.
  answers.Then([](QDialog& d) {
    auto& f = dynamic_cast<FileTypeDialog&>(d);
    EXPECT_EQ(f.windowTitle(), "File Type");
    EXPECT_EQ(f.m_comboType->currentText(), "ALL");
    EXPECT_EQ(f.m_comboType->count(), 12);
    EXPECT_TRUE(f.m_checkSubDirs->isChecked());
    EXPECT_TRUE(f.m_checkClearList->isChecked());
    f.m_comboType->setFocus();
    // Selecting the text first makes the typed letters replace ALL; otherwise they would be added
    // to it.
    f.m_comboType->lineEdit()->selectAll();
    QTest::keyClicks(f.m_comboType->lineEdit(), "Docx");
    Click(f.m_checkSubDirs);
    Press(d, "button1060");
    EXPECT_EQ(d.result(), FileTypeDialog::kScan);
  });
  std::optional<FileTypeChoice> choice = ListDialogs().askFileType(window);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->type, "Docx");
  EXPECT_FALSE(choice->subFolders);
  EXPECT_TRUE(choice->clearList);

  // "ALL" picked from the list scans every type; Esc scans nothing.
  answers.Then([](QDialog& d) {
    auto& f = dynamic_cast<FileTypeDialog&>(d);
    // The first item of the list is ALL, so the choice below comes back with an empty type.
    f.m_comboType->setCurrentIndex(0);
    Click(f.m_checkClearList);
    Press(d, "button1060");
  });
  choice = ListDialogs().askFileType(window);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->type, "");
  EXPECT_FALSE(choice->clearList);
  answers.Then([](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
  // No value at all means cancelled. An empty type could not say so, as it already means every
  // type.
  EXPECT_FALSE(ListDialogs().askFileType(window));
  EXPECT_EQ(answers.Unexpected(), 0);
}

TEST_F(SetupDialogs, StartupOptionsAreSavedBySaveAndCloseOnly) {
  WriteFile(General(), "CLEARMOVELOG\r\nSCREEN;Maximized\r\n");
  MainDialog window;
  window.m_GeneralSetup.LoadGeneralSetup();
  // A known rectangle, so that it can be told apart from the zeros a setup without a saved size
  // holds.
  window.setGeometry(40, 50, 600, 400);
  ModalAnswers answers;
  // The close box after a change saves nothing, the window's rectangle included.
  answers.Then([](QDialog& d) {
    auto& o = dynamic_cast<StartupOptions&>(d);
    EXPECT_EQ(o.m_comboScreen->currentText(), "Maximized");
    EXPECT_TRUE(o.m_checks[6].second->isChecked());
    // The change that has to get lost: clearPrintLog is still 0 when the file is read again.
    Click(o.m_checks[1].second);
    d.reject();
  });
  window.m_Commands.Run(32822);
  GeneralSetup reread;
  reread.LoadGeneralSetup();
  EXPECT_EQ(reread.clearPrintLog, 0);
  EXPECT_EQ(reread.clearMoveLog, 1);
  EXPECT_EQ(reread.screen, "Maximized");
  EXPECT_EQ(window.m_GeneralSetup.startupRectLeft, 0);
  // Taken before the second dialog, whose save has to store this rectangle.
  const QRect r = window.geometry();
  // Save && Close takes the size mode typed.
  answers.Then([](QDialog& d) {
    auto& o = dynamic_cast<StartupOptions&>(d);
    o.m_comboScreen->setCurrentText("Last Used Size");
    Press(d, "button1001");
  });
  window.m_Commands.Run(32822);
  reread.LoadGeneralSetup();
  EXPECT_EQ(reread.screen, "Last Used Size");
  EXPECT_EQ(reread.startupRectLeft, r.left()) << "the last size is kept with the settings";
  // QRect::right() is left plus width minus 1, while the stored edge lies one further. With left
  // 40 and width 600, right() is 639 and 640 is stored.
  EXPECT_EQ(reread.startupRectRight, r.right() + 1);
  EXPECT_EQ(answers.Unexpected(), 0);
}

TEST_F(SetupDialogs, TheSplashClosesItselfAndTheProcessingWindowShowsItsFile) {
  MainDialog window;
  ASSERT_TRUE(window.LoopHost().hooks.splashScreen);
  QElapsedTimer clock;
  clock.start();
  // Does not return until the splash has gone, so the time measured around the call is the time it
  // was shown.
  window.LoopHost().hooks.splashScreen();
  // Timers may fire slightly early, hence 50 ms of tolerance below; the 2 seconds above allow for
  // a busy machine.
  EXPECT_GE(clock.elapsed(), SplashScreen::kShowMs - 50);
  EXPECT_LT(clock.elapsed(), SplashScreen::kShowMs + 2000);

  ProcessingProgress p(&window);
  p.SetFile("/in/a b;$(x).pdf");
  EXPECT_EQ(p.windowTitle(), "Processing...");
  EXPECT_EQ(p.m_editFile->text(), "/in/a b;$(x).pdf");
  EXPECT_TRUE(p.m_editFile->isReadOnly());
  EXPECT_EQ(p.m_progress->maximum(), 100);
  // Asked relative to the window, which has not been shown, so the button is hidden by its own
  // setting.
  EXPECT_FALSE(p.m_stopButton->isVisibleTo(&p));
}

TEST_F(SetupDialogs, TabPagesShowOnlyTheSelectedPageAndStepRoundWithTheKeys) {
  PageTabCtrl tabs;
  QWidget* pages[3];
  for (int i = 0; i < 3; ++i) {
    pages[i] = new QWidget;
    EXPECT_EQ(tabs.AddPage(pages[i], "Page " + std::to_string(i)), i);
  }
  tabs.show();
  // The result is 1 for a page that exists, not the index of the page.
  EXPECT_EQ(tabs.SelectPage(2), 1);
  EXPECT_TRUE(pages[2]->isVisible());
  EXPECT_FALSE(pages[0]->isVisible());
  tabs.SelectPage(7);
  EXPECT_EQ(tabs.m_nCurrentPage, 0) << "outside the pages: the first";
  tabs.setFocus();
  // Starts from page 0, where the selection above ended, so one step back has to wrap round to
  // page 2.
  QTest::keyClick(&tabs, Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(tabs.m_nCurrentPage, 2) << "before the first comes the last";
  QTest::keyClick(&tabs, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(tabs.m_nCurrentPage, 0);
  EXPECT_TRUE(pages[0]->isVisible());
  EXPECT_FALSE(pages[2]->isVisible());
  // Uses the tab widget's own call and not SelectPage, so m_nCurrentPage has to follow a change
  // that comes from Qt.
  tabs.setCurrentIndex(1);
  EXPECT_EQ(tabs.m_nCurrentPage, 1) << "a click on a tab selects its page";
}
