// Answering other programs' windows on a private X server: a small X11
// program plays each dialog and reports what was done to it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>

#include "documents/pdf/pdf_print_settings.h"
#include "printengine/windows/window_answerer.h"
#include "printers/printto/print_to_settings.h"
#include "settings/general_setup.h"
#include "tests/printengine_windows/x11_fixture.h"
#include "tests/support/isolated_env.h"
#include "tests/support/wait_until.h"

namespace tkr {
namespace {

using test::DialogProgram;
using test::WaitUntil;

// Keeps timer requests as text, such as "set 4 200" for timer 4 at 200 ms, so that tests can
// compare both content and order. No timer runs here: a sweep happens only when a test calls it.
class RecordingHost : public WindowAnswererHost {
 public:
  void SetTimer(unsigned id, long long ms) override {
    calls.push_back("set " + std::to_string(id) + " " + std::to_string(ms));
  }
  void KillTimer(unsigned id) override { calls.push_back("kill " + std::to_string(id)); }
  void Trace(const std::string& line) override {
    traces.push_back(line);
    if (onTrace) {
      // The hook is taken out and cleared before it runs, because it may start a sweep that traces
      // again; left in place it would call itself without end. So it fires for the first trace
      // line only.
      auto hook = std::move(onTrace);
      onTrace = nullptr;
      hook();
    }
  }
  bool Called(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  std::vector<std::string> calls;
  std::vector<std::string> traces;
  std::function<void()> onTrace;
};

// Hands the answerer whatever setup a test has put into the three fields. A field left at its
// default has an empty window name, and no window is looked for under that; tests therefore reset
// a field to {} once its dialog is done.
class FixedPrintTo : public WindowAnswererSteps {
 public:
  PrintToSetup FileOutputSetup() override { return file; }
  PrintToSetup PdfOutputSetup() override { return pdf; }
  PrintToSetup XpsOutputSetup() override { return xps; }
  PrintToSetup file, pdf, xps;
};

// Flags of the process that the answers set.
void ClearProcessFlags() {
  // These are globals of the process and outlive a fixture, so they are cleared both before and
  // after each test; a stop flag left set would turn away the sweeps of the next one.
  g_bStop = false;
  g_bError = 0;
  badPDFFile = 0;
}

class WindowAnswering : public test::IsolatedTest {
 protected:
  // The server has to be up before the desktop can connect to it, and the desktop before the
  // answerer is built on it. The answerer works on the fixture's own run_, general_ and steps_, so
  // a test can change them after this point and read results back from run_.
  void SetUp() override {
    ClearProcessFlags();
    ASSERT_TRUE(xvfb_.Started()) << xvfb_.Error();
    desktop_ = std::make_unique<desktop::Desktop>(xvfb_.Display());
    ASSERT_TRUE(desktop_->HasDisplay());
    answerer_ = std::make_unique<WindowAnswerer>(*desktop_, run_, general_, pdfInForce_, host_, steps_);
  }
  void TearDown() override {
    // The dialogs go first, while the X server they are connected to is still there.
    programs_.clear();
    ClearProcessFlags();
  }

  // Starts a dialog and waits until its window shows.
  DialogProgram& Dialog(const std::string& title, int height, std::vector<std::string> controls,
                        std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--title", title, "--height", std::to_string(height)};
    for (const std::string& c : controls) {
      args.push_back("--control");
      args.push_back(c);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    // Numbered by the dialogs now held, so those alive together write to separate logs. The
    // numbering starts again at 0 after programs_.clear().
    std::string log = env().Path("dialog" + std::to_string(programs_.size()) + ".log");
    // Held through pointers so that the reference returned here stays valid when a later dialog
    // makes the vector grow.
    programs_.push_back(std::make_unique<DialogProgram>(xvfb_.Display(), args, log));
    EXPECT_NE(test::WaitForWindow(*desktop_, title), 0u) << title;
    return *programs_.back();
  }

  // The keys the dialog saw, modifiers themselves left out.
  static std::vector<std::string> Keys(const DialogProgram& p) {
    // The dialog program reports a press of Shift or Alt as a key line of its own. Those lines are
    // dropped, since the state of the modifiers is already in the shift= and alt= part of the real
    // key's line.
    std::vector<std::string> keys;
    std::istringstream in(p.Log());
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("key ", 0) == 0 && l.find("Shift_") == std::string::npos &&
          l.find("Alt_") == std::string::npos) {
        keys.push_back(l);
      }
    }
    return keys;
  }

  // Members are destroyed in reverse order, so the server declared first outlives everything that
  // talks to it, and the answerer goes before the objects it was given. pdf_ must also stay ahead
  // of pdfInForce_, which is built from it.
  test::XvfbServer xvfb_;
  std::unique_ptr<desktop::Desktop> desktop_;
  PrintRunState run_;
  GeneralSetup general_;
  PdfPrintSettings pdf_;
  PdfPrintSettingsInForce pdfInForce_{pdf_};
  RecordingHost host_;
  FixedPrintTo steps_;
  std::unique_ptr<WindowAnswerer> answerer_;
  std::vector<std::unique_ptr<DialogProgram>> programs_;
};

// A print dialog that was answered makes the sweep return 5, one left alone 0. The Russian title
// shows that the match is not tied to the English word, and the last row that AnswerPrintDialogs =
// 0 leaves even a plain "Print" untouched.
TEST_F(WindowAnswering, PrintDialogIsConfirmedInAnyLanguageOnlyWhenTheRowAsks) {
  struct Case {
    std::string title;
    unsigned char answer;
    int result;
  } cases[] = {{"Print", 1, 5}, {"Печать", 1, 5}, {"Print", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title + (c.answer ? " answered" : " left alone"));
    DialogProgram& dialog = Dialog(c.title, 300, {"1:Button:OK", "2:Button:Cancel"}, {"--close-on", "1"});
    run_.AnswerPrintDialogs = c.answer;
    host_.calls.clear();
    EXPECT_EQ(answerer_->GetPrintWindows(4), c.result);
    // Timer 4's own sweep pauses it and starts it again.
    EXPECT_EQ(host_.calls.front(), "kill 4");
    EXPECT_EQ(host_.calls.back(), "set 4 200");
    if (c.answer) {
      EXPECT_TRUE(dialog.WaitForLine("press 1")) << dialog.Log();
      // With --close-on 1 the program ends itself after OK, as a real print dialog would, so its
      // exit confirms the press a second time.
      EXPECT_TRUE(WaitUntil([&] { return dialog.Exited(); }));
    } else {
      // A missing line proves nothing while events may still be under way. Settling sends a close
      // request last, which the dialog reports but does not obey, so everything before it has been
      // handled by then.
      dialog.Settle(*desktop_, desktop_->FindWindow(c.title));
      EXPECT_FALSE(dialog.HasLine("press 1")) << dialog.Log();
      EXPECT_FALSE(dialog.Exited());
    }
    EXPECT_FALSE(dialog.HasLine("press 2"));
    EXPECT_EQ(g_bError, 0);
  }
}

// Two ways to be refused, both returning 0: the process flag g_bStop, and a sweep that is still in
// progress.
TEST_F(WindowAnswering, SweepIsTurnedAwayWhileStoppedOrAlreadyRunning) {
  DialogProgram& dialog = Dialog("Print", 300, {"1:Button:OK"}, {"--close-on", "1"});
  run_.AnswerPrintDialogs = 1;

  g_bStop = true;
  EXPECT_EQ(answerer_->GetPrintWindows(4), 0);
  // The timer is paused before the stop flag is looked at and is not set again, so exactly one
  // call is recorded.
  EXPECT_EQ(host_.calls, std::vector<std::string>{"kill 4"});  // stays stopped
  dialog.Settle(*desktop_, desktop_->FindWindow("Print"));
  EXPECT_FALSE(dialog.HasLine("press 1"));

  g_bStop = false;
  int nested = -1;
  // Runs inside the outer sweep, at its first trace line, and so starts a second sweep while the
  // first is active. The start value -1 tells a hook that never ran from a nested sweep that
  // returned 0.
  host_.onTrace = [&] { nested = answerer_->GetPrintWindows(0); };
  EXPECT_EQ(answerer_->GetPrintWindows(0), 5);
  EXPECT_EQ(nested, 0);
  EXPECT_TRUE(dialog.WaitForLine("press 1")) << dialog.Log();
}

// The height decides: at 149 the box is cancelled, at 150 it is left open. Both dialogs are up at
// once to show that cancelling ends the sweep with 0 before the print dialog gets its OK, whereas
// a box left open lets the sweep go on to it and return 5.
TEST_F(WindowAnswering, FatalErrorBoxIsCancelledOnlyWhenSmall) {
  struct Case {
    int height;
    bool cancelled;
  } cases[] = {{149, true}, {150, false}};
  run_.AnswerPrintDialogs = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    DialogProgram& print = Dialog("Print", 300, {"1:Button:OK"}, {"--close-on", "1"});
    DialogProgram& fatal = Dialog("Fatal Error", c.height, {"2:Button:Cancel"});
    // The box is brought to the front before the sweep, as are the windows of the other tests that
    // depend on the foreground title.
    desktop_->Activate(desktop_->FindWindow("Fatal Error"));
    // A cancelled box ends the sweep: the print dialog waits for the next one.
    EXPECT_EQ(answerer_->GetPrintWindows(0), c.cancelled ? 0 : 5);
    fatal.Settle(*desktop_, desktop_->FindWindow("Fatal Error"));
    print.Settle(*desktop_, desktop_->FindWindow("Print"));
    EXPECT_EQ(fatal.HasLine("press 2"), c.cancelled) << fatal.Log();
    EXPECT_EQ(print.HasLine("press 1"), !c.cancelled) << print.Log();
    // The next round uses the same titles, and a lookup by title must not find this round's
    // windows.
    programs_.clear();
  }
}

// Where the title matters, the flag starts at the opposite value, so only a real change can pass.
// A document name before "Microsoft Word", or "Printing", sets it; the bare program name clears
// it; an unrelated title leaves the 1 as it was.
TEST_F(WindowAnswering, ForegroundTitleTellsWhetherAWordDocumentIsOpen) {
  struct Case {
    std::string title;
    unsigned char before;
    unsigned char after;
  } cases[] = {{"report.doc - Microsoft Word", 0, 1},
               {"Printing", 0, 1},
               {"Microsoft Word", 1, 0},
               {"Notes - Editor", 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Dialog(c.title, 500, {});
    desktop_->Activate(desktop_->FindWindow(c.title));
    run_.g_wordOpenDoc = c.before;
    EXPECT_EQ(answerer_->GetPrintWindows(0), 0);
    EXPECT_EQ(run_.g_wordOpenDoc, c.after);
    programs_.clear();
  }
}

// The title is matched against the file name alone, without its folder: "/docs/report.doc" fits
// "Drucken - report.doc" but not "Drucken - other.doc". The sweep returns 0 here even though OK
// was pressed, so the log and not the result shows the answer.
TEST_F(WindowAnswering, PrintDialogTitledWithTheDocumentIsConfirmed) {
  run_.ExpectedWindowName = "/docs/report.doc";
  DialogProgram& mine = Dialog("Drucken - report.doc", 300, {"1:Button:OK"});
  desktop_->Activate(desktop_->FindWindow("Drucken - report.doc"));
  EXPECT_EQ(answerer_->GetPrintWindows(0), 0);
  mine.Settle(*desktop_, desktop_->FindWindow("Drucken - report.doc"));
  EXPECT_TRUE(mine.HasLine("press 1")) << mine.Log();
  programs_.clear();

  DialogProgram& other = Dialog("Drucken - other.doc", 300, {"1:Button:OK"});
  desktop_->Activate(desktop_->FindWindow("Drucken - other.doc"));
  EXPECT_EQ(answerer_->GetPrintWindows(0), 0);
  other.Settle(*desktop_, desktop_->FindWindow("Drucken - other.doc"));
  EXPECT_FALSE(other.HasLine("press 1")) << other.Log();
}

// Two windows share one title and must be told apart by what else they show. The 230 high one is
// the reader itself, moved to -100,-100 with no error set; the 150 high one with OK and Cancel is
// the bad file box, which is cancelled and sets both g_bError and badPDFFile.
TEST_F(WindowAnswering, PdfReaderIsHiddenAndItsBadFileBoxFailsTheRow) {
  pdf_.dontUseInternalPrinting = 1;
  Dialog("Adobe Reader", 230, {"5:Pane:"});
  desktop::WindowId reader = desktop_->FindWindow("Adobe Reader");
  desktop_->Activate(reader);
  EXPECT_EQ(answerer_->GetPrintWindows(0), 0);
  desktop::Rect r = desktop_->Geometry(reader);
  EXPECT_EQ(r.x, -100);
  EXPECT_EQ(r.y, -100);
  EXPECT_EQ(g_bError, 0);
  programs_.clear();

  DialogProgram& box = Dialog("Adobe Reader", 150, {"1:Button:OK", "2:Button:Cancel"});
  desktop_->Activate(desktop_->FindWindow("Adobe Reader"));
  EXPECT_EQ(answerer_->GetPrintWindows(0), 0);
  box.Settle(*desktop_, desktop_->FindWindow("Adobe Reader"));
  EXPECT_TRUE(box.HasLine("press 2")) << box.Log();
  EXPECT_FALSE(box.HasLine("press 1"));
  EXPECT_EQ(g_bError, 1);
  EXPECT_EQ(badPDFFile, 1);
}

// Both prompts are handled in a single sweep: the macro warning gets the letter d typed into it,
// the download box its Cancel.
TEST_F(WindowAnswering, SecurityPromptsAreDisabledOrCancelledNeverEnabledOrSaved) {
  run_.CurrentPrintFile = "/docs/Book.XLSX";
  DialogProgram& macros = Dialog("Security Warning", 300, {"1:Button:Enable Macros"});
  DialogProgram& download =
      Dialog("File Download", 200, {"0x114B:Button:&Save", "2:Button:Cancel"});
  EXPECT_EQ(answerer_->GetPrintWindows(0), 0);
  EXPECT_TRUE(WaitUntil([&] { return !Keys(macros).empty(); })) << macros.Log();
  EXPECT_EQ(Keys(macros), std::vector<std::string>{"key d shift=0 alt=0"});
  download.Settle(*desktop_, desktop_->FindWindow("File Download"));
  EXPECT_TRUE(download.HasLine("press 2")) << download.Log();
  // The dialog reads identifiers in C notation and reports them in decimal, so 0x114B appears as
  // 4427.
  EXPECT_FALSE(download.HasLine("press 4427"));
}

// The first call only notes that the prompt was seen; the answer waits until
// closeOfficePasswordBox seconds have passed. With a "Read Only" button that button is pressed and
// the row carries on without error; without one the window is asked to close and the row fails.
TEST_F(WindowAnswering, OfficePasswordPromptIsAnsweredAfterItsTime) {
  struct Case {
    std::vector<std::string> controls;
    std::string answer;
    unsigned char error;
  } cases[] = {{{"7:Button:Read Only", "2:Button:Cancel"}, "press 7", 0},
               {{"2:Button:Cancel"}, "close", 1}};
  general_.closeOfficePasswordBox = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // run_ lives through both rounds, and the second prompt has to count as newly seen.
    run_.OfficePasswordSeen = 0;
    Dialog("Microsoft Excel", 600, {});
    DialogProgram& prompt = Dialog("Password", 150, c.controls);
    // Starts at the opposite of the expected value, so the answer itself has to clear or set it.
    g_bError = c.error ? 0 : 1;
    EXPECT_EQ(answerer_->CloseOfficePasswordPrompt(), 1);
    EXPECT_EQ(run_.OfficePasswordSeen, 1);
    EXPECT_EQ(answerer_->CloseOfficePasswordPrompt(), 1);  // not yet its time
    prompt.Settle(*desktop_, desktop_->FindWindow("Password"));
    // The close line comes from settling; apart from that the prompt has received nothing yet.
    EXPECT_EQ(prompt.Log(), "ready\nclose\n");
    // Moves the first sighting six seconds back, past the limit of five, instead of waiting for
    // it.
    run_.OfficePasswordSeenTime = static_cast<long long>(std::time(nullptr)) - 6;
    EXPECT_EQ(answerer_->CloseOfficePasswordPrompt(), 1);
    EXPECT_TRUE(prompt.WaitForLine(c.answer)) << prompt.Log();
    EXPECT_EQ(g_bError, c.error);
    programs_.clear();
  }
}

// One document goes through the three kinds of save dialog. Its name "report.final.doc" gives the
// base "report"; extension, folder and version number come from the setup of the kind whose window
// is open. Each answered dialog makes the check return 5.
TEST_F(WindowAnswering, SaveDialogsOfPrintToDriversGetTheTargetName) {
  const std::string out = env().Path("out");
  test::WriteFile(out + "/report.pdf", "earlier output");
  run_.CurrentPrintFile = env().Path("docs/report.final.doc");

  // Print to file: the name field, then OK.
  steps_.file = {".prn", out, "Print to File", 0, 0};
  DialogProgram& file = Dialog("Print to File", 150, {"1148:Edit:", "1:Button:OK"});
  // An earlier report.pdf does not matter here: the target is report.prn, which is free, so no
  // version number is added.
  EXPECT_EQ(answerer_->DoCheckForWindow44(44), 5);
  EXPECT_TRUE(file.WaitForLine("text 1148 " + out + "/report.prn")) << file.Log();
  EXPECT_TRUE(file.WaitForLine("press 1"));
  programs_.clear();
  steps_.file = {};

  // Print to PDF: the name replaces an earlier output's only as a new version.
  steps_.pdf = {".pdf", out, "Save PDF File As", 0, 0};
  // The last part of a control is its parent, so field 1001 lies inside pane 20 and is found only
  // by searching below the top level. This dialog has no button and is confirmed with Return.
  DialogProgram& pdf = Dialog("Save PDF File As", 300, {"20:Pane:", "1001:Edit:x:20"});
  host_.calls.clear();
  EXPECT_EQ(answerer_->DoCheckForWindow44(44), 5);
  EXPECT_TRUE(pdf.WaitForLine("text 1001 " + out + "/report_v0001.pdf")) << pdf.Log();
  EXPECT_TRUE(WaitUntil([&] { return pdf.HasLine("key Return shift=0 alt=0"); })) << pdf.Log();
  // After an answer only timer 4 is started again; timer 44, whose check this was, is not.
  EXPECT_EQ(host_.calls, std::vector<std::string>{"set 4 200"});
  EXPECT_EQ(test::ReadFile(out + "/report.pdf"), "earlier output");
  programs_.clear();
  steps_.pdf = {};

  // Print to XPS: the first empty edit field, in the document's own folder.
  steps_.xps = {".xps", out, "Save the file as", 0, 1};
  // Field 30 already has text and is passed over. Of the empty ones, 50 inside pane 40 comes
  // before 60, because children are searched before the next sibling. The final 1 in the setup
  // sends the file to the document's folder instead of out.
  DialogProgram& xps = Dialog("Save the file as", 300,
                              {"30:Edit:typed", "40:Pane:", "50:Edit::40", "60:Edit:", "1:Button:&Save"});
  EXPECT_EQ(answerer_->DoCheckForWindow44(0), 5);
  xps.Settle(*desktop_, desktop_->FindWindow("Save the file as"));
  EXPECT_TRUE(xps.HasLine("text 50 " + env().Path("docs/report.xps"))) << xps.Log();
  EXPECT_TRUE(xps.HasLine("press 1"));
  EXPECT_FALSE(xps.HasLine("text 60 " + env().Path("docs/report.xps")));
  // The XPS answer also marks the row as spooled in the run state.
  EXPECT_EQ(run_.g_didspool, 1);
  EXPECT_EQ(run_.SpooledByProgram, 1);
  programs_.clear();

  // No dialog: the watch goes on.
  host_.calls.clear();
  EXPECT_EQ(answerer_->DoCheckForWindow44(44), 0);
  // With nothing found, both timers are set again, so the check for the save dialog repeats after
  // 200 ms.
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"set 4 200", "set 44 200"}));
}

// Carries stored options the whole way: loaded from the ini file, turned into a setup by
// AnswerSetupOf, then used to answer the window. The space in the folder and the quotes and $() in
// the document name must reach the name field unchanged, and ".v2.docx" is cut off at the first
// dot.
TEST_F(WindowAnswering, PdfSaveWindowIsAnsweredFromTheStoredPrintToPdfOptions) {
  const std::string out = env().Path("out put");
  const std::string ini = env().Path("settings/printpdf.ini");
  run_.CurrentPrintFile = env().Path("docs/Quarterly \"$(touch x)\".v2.docx");

  // The defaults save into the home folder and replace an earlier file.
  PrintToOutputOptions stored;
  // There is no ini file yet: the load reports -2 and still leaves usable defaults in stored, on
  // which the next step relies.
  ASSERT_EQ(LoadPrintToSettings(stored, PrintToKind::Pdf, ini), -2);
  steps_.pdf = AnswerSetupOf(stored);
  DialogProgram& home = Dialog("Save PDF File As", 300, {"20:Pane:", "1001:Edit:x:20"});
  EXPECT_EQ(answerer_->DoCheckForWindow44(44), 5);
  EXPECT_TRUE(home.WaitForLine("text 1001 " + env().Home() + "/Quarterly \"$(touch x)\".pdf")) << home.Log();
  programs_.clear();

  // Stored: a folder of its own and version numbers; the name is taken.
  test::WriteFile(ini, "EXTENSION;.pdf\r\nPATH;" + out + "\r\nWINDOWNAME;Save PDF File As\r\nVERSIONFILE;1\r\n");
  // VERSIONFILE;1 means that an earlier file is kept, so the taken name becomes _v0001 below.
  ASSERT_EQ(LoadPrintToSettings(stored, PrintToKind::Pdf, ini), 0);
  steps_.pdf = AnswerSetupOf(stored);
  test::WriteFile(out + "/Quarterly \"$(touch x)\".pdf", "earlier");
  DialogProgram& pdf = Dialog("Save PDF File As", 300, {"20:Pane:", "1001:Edit:x:20"});
  EXPECT_EQ(answerer_->DoCheckForWindow44(44), 5);
  EXPECT_TRUE(pdf.WaitForLine("text 1001 " + out + "/Quarterly \"$(touch x)\"_v0001.pdf")) << pdf.Log();
  EXPECT_EQ(test::ReadFile(out + "/Quarterly \"$(touch x)\".pdf"), "earlier");
  programs_.clear();

  // An empty window name: that window is not looked for.
  stored.WINDOWNAME.clear();
  steps_.pdf = AnswerSetupOf(stored);
  Dialog("Save PDF File As", 300, {"20:Pane:", "1001:Edit:x:20"});
  // The dialog is on screen with a fitting title, yet the check returns 0, because only the
  // configured name would have led to it.
  EXPECT_EQ(answerer_->DoCheckForWindow44(44), 0);
}

// The answer is typed as Alt+Y instead of pressing button 6, so it shows up as a key line with
// alt=1. Timer 599 is stopped along with it, which keeps the answer from being given twice.
TEST_F(WindowAnswering, ConfirmSaveAsIsAnsweredYesOnce) {
  DialogProgram& confirm = Dialog("Confirm Save As", 150, {"6:Button:Yes", "7:Button:No"});
  answerer_->AnswerConfirmSaveAs();
  EXPECT_TRUE(WaitUntil([&] { return !Keys(confirm).empty(); })) << confirm.Log();
  EXPECT_EQ(Keys(confirm), std::vector<std::string>{"key y shift=0 alt=1"});
  EXPECT_EQ(host_.calls, std::vector<std::string>{"kill 599"});
}

// The row's error text is put together from the window title and the text of static control
// 0xFFFF: "Service controller error" and "no licence". The font dialog is just confirmed, and the
// text of the first one is still there afterwards.
TEST_F(WindowAnswering, KnownDialogsFailTheRowWithTheirText) {
  DialogProgram& service =
      Dialog("Service controller error", 150, {"0xFFFF:Static:no licence", "2:Button:Cancel"});
  DialogProgram& fonts = Dialog("Font Substitution for Missing Fonts", 200, {"10001:Button:OK"});
  answerer_->AnswerKnownDialogs();
  answerer_->AnswerFontSubstitutionDialog();
  EXPECT_TRUE(service.WaitForLine("press 2")) << service.Log();
  EXPECT_EQ(run_.RowErrorText, "FAS Service controller error : no licence");
  EXPECT_EQ(g_bError, 1);
  EXPECT_EQ(badPDFFile, 1);
  EXPECT_TRUE(fonts.WaitForLine("press 10001")) << fonts.Log();
}

// Without a display nothing is found, answered or marked.
TEST(WindowAnsweringWithoutDisplay, SweepFindsNothingAndChangesNoResult) {
  test::IsolatedEnv env;
  ClearProcessFlags();
  // Has to come before the Desktop is constructed, which without an argument takes its display
  // from the environment.
  unsetenv("DISPLAY");
  desktop::Desktop desktop;
  ASSERT_FALSE(desktop.HasDisplay());
  PrintRunState run;
  run.AnswerPrintDialogs = 1;
  run.CurrentPrintFile = env.Path("docs/report.xls");
  GeneralSetup general;
  PdfPrintSettings pdf;
  pdf.dontUseInternalPrinting = 1;
  RecordingHost host;
  FixedPrintTo steps;
  steps.pdf = {".pdf", env.Path("out"), "Save PDF File As", 1, 0};
  PdfPrintSettingsInForce pdfInForce(pdf);
  WindowAnswerer answerer(desktop, run, general, pdfInForce, host, steps);

  EXPECT_EQ(answerer.GetPrintWindows(0), 0);
  EXPECT_EQ(answerer.FindLocalizedPrintWindow(), 0);
  EXPECT_EQ(answerer.DoCheckForWindow44(44), 0);
  answerer.AnswerKnownDialogs();
  answerer.AnswerFontSubstitutionDialog();
  answerer.CloseOfficePasswordPrompt();
  EXPECT_EQ(g_bError, 0);
  EXPECT_EQ(badPDFFile, 0);
  EXPECT_EQ(run.RowErrorText, "");
  EXPECT_EQ(run.g_didspool, 0);
  EXPECT_EQ(run.g_wordOpenDoc, 0);
  EXPECT_EQ(run.OfficePasswordSeen, 0);
}

}  // namespace
}  // namespace tkr
