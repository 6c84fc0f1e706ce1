/*
 * Carries out command-line tokens one after another on the main window. RunCommandLine resets a
 * set of window members, then walks the argument table: a file token becomes a list row, a loaded
 * job file or an expanded pattern, and an option goes through one switch on its letter. Per-file
 * values gather in the run object and are copied into a row when it is added, so the order of the
 * tokens matters. An option that closes the window returns false, which stops this walk.
 * RunDocumentCommandLine uses the same switch for a document's tokens, without the reset or the
 * file tokens.
 */
#include "app/commandline/command_line.h"

#include <QTableWidgetItem>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/commandline/command_line_text.h"
#include "app/commandline/file_pattern.h"
#include "core/argument_table.h"
#include "app/shell/debug_start.h"
#include "app/shell/main_dialog.h"
#include "app/shell/missing_part.h"
#include "app/shell/monitor_wiring.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "settings/default_setups.h"
#include "platform/core/file_move.h"
#include "platform/ui/message_pump.h"

namespace tkr {

namespace fs = std::filesystem;

// The static is built on first use and shared by the whole program, so replacing its sleep member
// changes the waits made here through Sleep.
CommandLineClock& TheCommandLineClock() {
  static CommandLineClock clock{[](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); }};
  return clock;
}

namespace {

// "-e" names a file. From a split text one pair of quotes around the whole
// name and trailing blanks go, any other quote is part of the name.
std::string CsvTargetOption(std::string value) {
  while (!value.empty() && value.back() == ' ') value.pop_back();
  // The blanks are gone by now, so the closing quote really is the last character. The length test
  // keeps a lone quote, which is both front and back, as the name.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return value;
}

using namespace std::chrono_literals;
using cmdline::Token;

void Sleep(std::chrono::milliseconds ms) { TheCommandLineClock().sleep(ms); }

void Trace(const std::string& line) {
  if (SupportTraceOn()) SupportTrace(line);
}

// Pumps the window messages for `steps` steps of `each`.
void WaitPumping(long long steps, std::chrono::milliseconds each) {
  // Short sleeps between message rounds keep the window responsive. A count of zero or less
  // returns without waiting.
  for (long long i = 0; i < steps; ++i) {
    ui::PumpMessages();
    Sleep(each);
  }
}

// Reads up to the first zero, so the array must hold one; SetField sees to that.
std::string FieldText(const std::array<char, 256>& field) { return std::string(field.data()); }

// The text is cut to 254 characters and the 256-byte array zeroed first, so a zero always follows
// the text and nothing of a longer earlier value stays behind.
void SetField(std::array<char, 256>& field, const std::string& text) {
  field.fill(0);
  std::string cut = cmdline::CutToField(text);
  std::copy(cut.begin(), cut.end(), field.begin());
}

// The notification mail of a finished command-line print ("-E").
constexpr int kCommandLineMailEvent = 5;

// Just these three spellings count; "cOPY:" would be taken as part of a path. The prefix is five
// characters long, and MoveCurrentFile relies on that length when it cuts it off.
bool StartsWithCopy(const std::string& target) {
  return target.rfind("copy:", 0) == 0 || target.rfind("Copy:", 0) == 0 || target.rfind("COPY:", 0) == 0;
}


// One run of the command line. The values below start afresh in every run;
// the window's members keep what the run set.
class CommandLineRun {
 public:
  explicit CommandLineRun(MainDialog& d) : d_(d) {}
  // The options of one document's command file: nothing of the program's
  // own command line is reset, and no option closes the program.
  CommandLineRun(MainDialog& d, std::vector<std::string> documentTokens)
      : d_(d), documentTokens_(std::move(documentTokens)), perDocument_(true) {}

  void Run();

 private:
  // A part of the window that the option needs is missing (a window built
  // without it): reported, never passed over as done.
  static void Missing(const std::string& what);
  void ResetMembers();
  // False when the option ended the run. asGiven: the token is an argument
  // of the program's argument vector, read with every byte it holds.
  bool Option(const Token& t, const std::string& token, bool asGiven);
  void FileToken(const std::string& token, bool asGiven);
  void AddonOption(const std::string& value);
  void ProcessingOption(const std::string& token);
  bool PrinterOption(const std::string& value, bool asGiven);
  void Print();
  void Close();
  void Orientation(int value);
  void SortList(int number);
  void WindowState(int value);
  void MoveCurrentFile(const std::string& value);
  void NotifyPrinted();

  // Borrowed: the window must outlive the run, which lasts for one call.
  MainDialog& d_;
  std::vector<std::string> documentTokens_;
  bool perDocument_ = false;
  // The file that "-m" moves: the name from the last file token, set even when that token was a
  // job file or a pattern.
  std::string currentFile_;
  // Held here until "-p" hands it to the general setup.
  int copies_ = 1;
  bool notSelected_ = false;
  bool restoreDefaultPrinter_ = false;
  bool printed_ = false;
  bool notified_ = false;  // "-n" reports once per run
  // -9 means that no orientation has been saved yet.
  int savedOrientation_ = -9;
  // This and the values below become columns of the rows added later in the run; rows already in
  // the list keep theirs.
  int priority_ = 0;
  int printDirect_ = 0;
  std::string moveOnError_, extraOptions_, zipOptions_, colorOptions_, printerColumn_, separatorOptions_,
      pdfPrintOptions_, addonColumn_;
};

void CommandLineRun::Missing(const std::string& what) { ReportMissingPart("Command line", what); }

// Clears what an earlier run left in these members, so that its move target or queue limit does
// not leak into this one. The -1 stands for "no monitor profile given", which "-q" tests with >=
// 0.
void CommandLineRun::ResetMembers() {
  d_.m_szMoveToOption.clear();
  d_.m_szBalancedOption.fill(0);
  d_.m_bDeleteJobFile = false;
  d_.m_bNotifyPrinted = false;
  d_.m_bJobFolderAsSource = false;
  g_RegistryFileHandover = 0;
  d_.m_nMonitorWorkerProfile = -1;
  d_.m_bCloseAfterMonitorPass = 0;
  d_.m_bQueueLimit = false;
  d_.m_nQueueLimit = 0;
  d_.m_bStartPause = false;
}

// The table walk leaves at once when Option returns false: the window is closing or has ended, so
// neither the final report nor the clearing below is run.
void CommandLineRun::Run() {
  if (perDocument_) {
    // Unlike the table walk, a false from Option is only traced here and the next token still
    // runs. The tokens count as split text, not as arguments as given.
    for (const std::string& token : documentTokens_) {
      Token t = cmdline::ClassifyToken(token);
      // Only a document's own options: no file joins the list from here.
      if (!t.option || !Option(t, token, false)) Trace("Command file: token left out: " + token.substr(0, 60) + "\r\n");
    }
    return;
  }
  ResetMembers();
  for (int i = 1; i < g_ArgCount; ++i) {
    std::string token = Argument(i);
    const bool asGiven = ArgumentAsGiven(i);
    Token t = cmdline::ClassifyToken(token);
    if (!t.option) {
      FileToken(token, asGiven);
      continue;
    }
    if (!Option(t, token, asGiven)) return;
  }
  // Reached when no option ended the run; notified_ keeps this from repeating a report already
  // shown.
  NotifyPrinted();
  // "-y" writes to a window member, not to the run, so it is cleared here to keep the profile off
  // rows added after the run.
  d_.m_strCommandLineProfiling.clear();
}

// Sorts a name into one of three ways: a job file goes to the list's loader, a pattern is
// expanded, and anything else becomes one row carrying the current option values.
void CommandLineRun::FileToken(const std::string& token, bool asGiven) {
  // A worker's file is one file, named whatever its bytes say: never a
  // pattern or a job list to expand.
  const bool worker = g_PrintWorkerMode != 0;
  std::string name = cmdline::FileTokenName(token, asGiven);
  currentFile_ = name;
  FileListServices* list = d_.m_pFileListServices.get();
  if (!worker && cmdline::IsJobFileName(name)) {
    using IsJobEntry = int(char* name);
    // The add-on is asked first. A nonzero answer ends the token here: the file is neither loaded
    // as a job nor added as a row.
    if (d_.m_AddonWQX.Loaded()) {
      if (auto isWqxJob = d_.m_AddonWQX.EntryAs<IsJobEntry>("isWQXJOB")) {
        // The entry takes a writable char pointer, so it gets a zero-terminated copy and not the
        // string's own bytes.
        std::vector<char> buffer(name.begin(), name.end());
        buffer.push_back(0);
        if (isWqxJob(buffer.data()) != 0) return;
      }
    }
    // With "-j" the job's folder goes along without its last separator: "/jobs/a.job" gives
    // "/jobs", and a bare "a.job" gives an empty source.
    std::string source;
    if (d_.m_bJobFolderAsSource) {
      source = cmdline::FolderPart(name);
      if (!source.empty()) source.pop_back();
    }
    if (list) list->LoadJobFileOther(name, d_.m_szMoveToOption, source);
    else Missing("the file list");
    return;
  }
  if (name.empty()) return;
  if (!worker && cmdline::HasWildcard(name)) {
    AddFilesByPattern(d_, name, notSelected_);
    return;
  }
  if (!list) return Missing("the file list");
  // Takes the option values as they stand now: with "-$5 a.txt -$7 b.txt", a.txt gets priority "5"
  // and b.txt gets "7". Options after the file no longer reach its row.
  InsertColumns c;
  c.namedFile = true;
  c.moveTo = d_.m_szMoveToOption;
  c.addonParameters = addonColumn_;
  c.balancedPrinters = FieldText(d_.m_szBalancedOption);
  c.priority = std::to_string(priority_);
  c.printDirect = std::to_string(printDirect_);
  c.moveToOnError = moveOnError_;
  c.extraOptions = extraOptions_;
  c.profiling = d_.m_strCommandLineProfiling;
  c.zipOptions = zipOptions_;
  c.colorOptions = colorOptions_;
  c.printerUsed = printerColumn_;
  c.separatorOptions = separatorOptions_;
  c.pdfPrintOptions = pdfPrintOptions_;
  list->InsertItemsIntoList(name, notSelected_ ? 0 : 1, c);
}

// Letters are case-sensitive: "-P" picks a printer, "-p" prints. The lambdas read the value only
// in the cases that need it, as a number, cleaned or trimmed, and asGiven decides whether quotes
// in a text belong to it.
bool CommandLineRun::Option(const Token& t, const std::string& token, bool asGiven) {
  const std::string& v = t.value;
  PrinterServices* printers = d_.m_pPrinterServices.get();
  auto number = [&] { return cmdline::ParseNumber(v); };
  auto clean = [&] { return cmdline::OptionValue(v, asGiven); };
  auto trimmed = [&] { return cmdline::TrimmedOptionValue(v, asGiven); };
  // Runs the call only when the window has printer services; otherwise the named setting is
  // reported as missing.
  auto printerSetting = [&](const char* name, auto call) {
    if (printers) call(*printers);
    else Missing(std::string("the printer settings (") + name + ")");
  };
  switch (t.letter) {
    case '$': priority_ = number(); break;
    case '*': pdfPrintOptions_ = clean(); break;
    case '0': moveOnError_ = clean(); break;
    case '@': colorOptions_ = clean(); break;
    case 'A': AddonOption(v); break;
    case 'b': SetField(d_.m_szBalancedOption, trimmed()); break;
    // Goes to the printer settings at once, while the count of "-c" below waits for the next "-p".
    case 'C': printerSetting("copies", [&](PrinterServices& p) { p.SetCopies(number()); }); break;
    case 'c': copies_ = number(); break;
    case 'D': StartDebugTrace(); break;
    case 'd':
      // Saves the settings as they are at this point, so "-d" has to stand before the options
      // whose changes are to be undone. The run's own flag is passed to a close made by the
      // command line; the window's member outlasts the run.
      if (printers) printers->SavePrinterSettings(SettingsFile("tmp_default.prs"));
      else Missing("the printer settings (save the default printer)");
      restoreDefaultPrinter_ = true;
      d_.m_bRestoreDefaultPrinterOnClose = true;
      break;
    case 'E':
      d_.SetStatusText("Sending email.");
      SendWindowNotificationMail(d_, kCommandLineMailEvent, clean(), "");
      d_.SetStatusText("");
      break;
    case 'e':
      // The file name as given: quotes inside it are part of the name.
      if (d_.m_pLogServices) d_.m_pLogServices->ExportPrintLogToCsv(asGiven ? cmdline::AsGiven(v) : CsvTargetOption(v));
      else Missing("the print log export");
      break;
    case 'f': g_RegistryFileHandover = 1; break;
    // "-h3" makes 300 steps of 10 ms, about three seconds. The number is widened before it is
    // multiplied, since a large int times 100 would overflow.
    case 'h': WaitPumping(static_cast<long long>(number()) * 100, 10ms); break;
    case 'J': printDirect_ = number(); break;
    case 'j': d_.m_bJobFolderAsSource = true; break;
    case 'k': extraOptions_ = clean(); break;
    case 'L':
      // The check reaches the list through these two callbacks: one reads a row's file name, the
      // other sets its Selected column to "No". Rows added later in the run are not covered.
      d_.m_LogWriters.CheckAgainstLogs(
          d_.m_pFileList->GetItemCount(), [this](int row) { return d_.m_pFileList->GetItemText(row, col::kFilename); },
          [this](int row) { d_.m_pFileList->SetItemText(row, col::kSelected, "No"); });
      break;
    case 'l':
      if (!d_.m_LogWriters.PrepareLogFile("print.log", true)) d_.m_LogWriters.WriteAppLog("Can't empty print.log");
      break;
    case 'M': {
      std::string text = trimmed();
      d_.m_szMoveToOption = text;
      // Both texts must match exactly; anything else is just a move target.
      if (text == "tkrdelete+job" || text == "tkrjobdelete") d_.m_bDeleteJobFile = true;
      break;
    }
    // Works at once on the last named file, so it must follow that file's token. "-M" instead
    // marks the rows added after it.
    case 'm': MoveCurrentFile(clean()); break;
    case 'N':
      d_.m_PrinterSettings.noDefaultPrinter = true;
      d_.m_bDashN = true;
      break;
    case 'n': d_.m_bNotifyPrinted = true; break;
    case 'O': Orientation(number()); break;
    case 'o': SortList(number()); break;
    case 'P': return PrinterOption(v, asGiven);
    case 'p': Print(); break;
    case 'Q':
      d_.m_GeneralSetup.closeAcrobat = 1;
      // The run's report comes before the window closes (nothing runs after).
      NotifyPrinted();
      d_.OnButtonCloseWait(restoreDefaultPrinter_);
      return false;
    case 'q':
      Trace("Closing -q\r\n");
      // With a profile set by an earlier "-u" the close is put off: only the flag is set and the
      // remaining tokens still run. So "-u" has to come before "-q" to have this effect.
      if (d_.m_nMonitorWorkerProfile >= 0) {
        d_.m_bCloseAfterMonitorPass = 1;
      } else {
        NotifyPrinted();
        d_.OnButtonCloseWait(restoreDefaultPrinter_);
        // Nothing of a closed window's command line runs after its close.
        return false;
      }
      break;
    // Gets the whole token, because the parser matches the text from "-R" on.
    case 'R': ProcessingOption(token); break;
    case 'r': d_.m_pFileList->DeleteAllItems(); break;
    case 'S': d_.m_GeneralSetup.quietMode = 1; break;
    case 's': d_.m_StartupOptionValues.noSplash = 1; break;
    case 'T': d_.m_nWorkerThreads = number(); break;
    case 't': printerSetting("paper tray", [&](PrinterServices& p) { p.SetTrayByName(clean()); }); break;
    case 'U':
      d_.m_bQueueLimit = true;
      d_.m_nQueueLimit = number();
      break;
    case 'u':
      // The same number goes to different members: a print worker takes it as its current profile,
      // any other run as the worker profile that "-q" looks at.
      if (g_PrintWorkerMode) {
        d_.m_nCurrentMonitorProfile = number();
      } else {
        ui::PumpMessages();
        d_.m_nMonitorWorkerProfile = number();
      }
      break;
    case 'v': d_.m_strMergedSuffix = asGiven ? cmdline::AsGiven(v) : v; break;
    case 'W': WindowState(number()); break;
    case 'w': d_.m_GeneralSetup.waitForPrinter = 1; break;
    case 'X': printerSetting("duplex", [&](PrinterServices& p) { p.SetDuplex(number()); }); break;
    case 'y': d_.m_strCommandLineProfiling = clean(); break;
    case 'Z': printerSetting("paper size", [&](PrinterServices& p) { p.SetPaperSize(number()); }); break;
    case 'z': zipOptions_ = clean(); break;
    case '~': notSelected_ = true; break;
    default: break;  // "F", "i", "V" and every letter not known here
  }
  // Catches a window that ended during a case, for instance while "-h", "-p" or "-m" let messages
  // run, so that no further token works on it.
  return !d_.Ended();
}

// Spreads one "-A" value over the shared add-on defaults, the common parameters and the column for
// the files that follow.
void CommandLineRun::AddonOption(const std::string& value) {
  cmdline::AddonOption a = cmdline::ParseAddonOption(value, g_PrintWorkerMode != 0);
  // Created by the first "-A" and kept, so several "-A" options add up in one setup.
  if (!d_.m_pDefaultAddonSetup) d_.m_pDefaultAddonSetup = std::make_shared<DefaultAddonSetup>();
  DefaultAddonSetup& setup = *d_.m_pDefaultAddonSetup;
  for (const auto& [key, params] : a.defaults) {
    DefaultAddonSetup::Type type = DefaultAddonSetup::TypeOfKey(key);
    // kTypeCount is the answer for a key without a type; such a key has no text to set.
    if (type != DefaultAddonSetup::kTypeCount) setup.Text(type) = params;
  }
  // A value naming no add-on leaves the parameters of an earlier "-A" in place.
  if (!a.defaults.empty()) setup.commandLineParameters = a.commandLineParameters;
  // "none" names no add-on, so the line above does not store the parser's emptied parameters; a
  // worker clears them here.
  if (g_PrintWorkerMode && cmdline::CleanText(value) == "none") setup.commandLineParameters.clear();
  // Replaced by every "-A", so one whose value lacks "INT" empties the column for later files.
  addonColumn_ = a.column;
}

void CommandLineRun::ProcessingOption(const std::string& token) {
  cmdline::ProcessingOption p = cmdline::ParseProcessingOption(token, g_PrintWorkerMode != 0);
  // Leaves before the setup is created, so an unknown "-R" changes nothing.
  if (p.kind.empty()) return;
  if (!d_.m_pDefaultProcessingSetup) d_.m_pDefaultProcessingSetup = std::make_shared<DefaultProcessingSetup>();
  DefaultProcessingSetup& setup = *d_.m_pDefaultProcessingSetup;
  (p.kind == "FORMS" ? setup.forms : setup.pdf) = p.parameters;
  // Shared by both kinds: the last "-R" decides it, while forms and pdf each keep their own text.
  setup.commandLineParameters = p.parameters;
}

// Takes one of three ways: a print worker only notes its printer, an empty value opens the printer
// dialog, and a name selects that printer. False comes back only after the window was told to
// close.
bool CommandLineRun::PrinterOption(const std::string& value, bool asGiven) {
  Trace("-P parameter set: " + value + "\r\n");
  PrinterServices* printers = d_.m_pPrinterServices.get();
  if (g_PrintWorkerMode) {
    std::string printer = cmdline::TrimmedOptionValue(value, asGiven);
    printerColumn_ = printer;
    d_.m_strWorkerPrinter = printer;
    if (printer.rfind("MT:", 0) == 0) {
      // Searching from index 4 leaves at least one character between the two colons. "MT:2:Laser"
      // has its second colon at 4, so the column becomes "Laser", while the print engine below
      // still gets the whole text.
      std::size_t colon = printer.find(':', 4);
      if (colon != std::string::npos) {
        printerColumn_ = printer.substr(colon + 1);
        Trace("-P parameter set: " + printerColumn_ + "   (adjusted)\r\n");
      }
      if (d_.m_pPrintEngineServices) d_.m_pPrintEngineServices->DPSetDefaultPrinter(printer);
      else Missing("the print engine (default printer of a worker)");
    }
    return true;
  }
  // Caught before the next test, which would open a dialog in the middle of a document's command
  // file.
  if (perDocument_ && cmdline::TrimmedOptionValue(value, asGiven).empty()) {
    Trace("Command file: -P without a printer, left out\r\n");
    return true;
  }
  // A bare "-P" arrives empty or with just the blank that the table put after it.
  if (value.empty() || value == " ") {
    if (!printers) {
      Missing("the printer dialog");
      return true;
    }
    printers->OnPrinterSetup();
    d_.m_nPrinterStatus = d_.m_PrinterSettings.printerStatus;
    // Status 9 after the dialog closes the window and ends the run.
    if (d_.m_nPrinterStatus == 9) {
      d_.OnButtonCloseWait(restoreDefaultPrinter_);
      return false;
    }
    return true;
  }
  std::string printer = cmdline::TrimmedOptionValue(value, asGiven);
  d_.m_strCommandLinePrinter = printer;
  Trace("call DPSetDefaultPrinter: " + printer + "\r\n");
  if (printers) {
    printers->SetDefaultPrinter(printer);
    d_.SetStatusText("Printer set to: " + printers->GetPrinterName());
    d_.m_nPrinterStatus = d_.m_PrinterSettings.printerStatus;
  } else {
    // With nothing to choose a printer, no print may go to another one.
    Missing("the printer settings (default printer)");
    d_.m_nPrinterStatus = -1;
  }
  Trace("DPSetDefaultPrinter ReturnCode: " + std::to_string(d_.m_nPrinterStatus) + "\r\n");
  // A missing printer subsystem and a printer that could not be set both arrive here as -1. The
  // program's own command line closes at this point, so a later "-p" does not print.
  if (d_.m_nPrinterStatus == -1) {
    std::string line = "Can't change default printer - check printer name '" + printer + "'";
    Trace(line + "\r\n");
    d_.m_LogWriters.WriteAppLog(line);
    // A document's command file never ends the program.
    if (perDocument_) return true;
    // Nothing was printed: the exit code tells a script so.
    d_.m_nExitResult = -1;
    d_.OnButtonCloseWait(restoreDefaultPrinter_);
    return false;
  }
  return true;
}

// Hands over the copies just before the print pass, so a "-c" after "-p" counts only for a later
// "-p".
void CommandLineRun::Print() {
  d_.m_GeneralSetup.printCopies = copies_;
  ui::PumpMessages();
  if (d_.m_pPrintEngineServices) d_.m_pPrintEngineServices->ManualPrint();
  else Missing("printing (the print pass)");
  ui::PumpMessages();
  printed_ = true;
  d_.UpdateStatusBar();
  Trace("Done printing\r\n");
}

void CommandLineRun::Orientation(int value) {
  PrinterServices* printers = d_.m_pPrinterServices.get();
  if (!printers) return Missing("the printer settings (orientation)");
  if (value != 9) {
    // Only the first change saves the printer's value. Starting from 1, "-O2" saves 1 and sets 2,
    // "-O3" sets 3 and leaves the saved 1, and "-O9" goes back to 1.
    if (savedOrientation_ == -9) savedOrientation_ = printers->GetPaperOrientation();
    printers->SetPaperOrientation(value);
  } else if (savedOrientation_ >= 0 && savedOrientation_ <= 8) {
    printers->SetPaperOrientation(savedOrientation_);
  }
}

void CommandLineRun::SortList(int number) {
  // Checked before the list, so a number outside 1 to 8 is ignored without reporting a missing
  // part.
  int n = cmdline::SortCommandNumber(number);
  if (n == 0) return;
  if (!d_.m_pFileListServices) return Missing("the file list (sort)");
  RunSortCommand(*d_.m_pFileListServices, n);
}

// The value is stored in every mode, but the window is only shown, minimized or hidden when the
// program is neither a print worker nor a monitor worker.
void CommandLineRun::WindowState(int value) {
  d_.m_nWindowStateOption = value;
  if (!(g_PrintWorkerMode || g_MonitorWorkerMode)) {
    if (value == 0) {
      d_.showNormal();
      d_.raise();
      d_.activateWindow();
    } else if (value == 1) {
      d_.showMinimized();
      d_.raise();
    } else if (value == 2) {
      d_.showMinimized();
      d_.hide();
    }
  }
  if (value == 9) {
    // This wait does not pump messages, so the window stands still for the two seconds.
    Sleep(2000ms);
    d_.m_bStartPause = true;
  }
}

// Works out the final path, creates its folders, then tries until the file is moved or copied, the
// tries run out, or a stop or skip comes in.
void CommandLineRun::MoveCurrentFile(const std::string& value) {
  // The target is kept whole: a cut path would move the document somewhere
  // no one asked for.
  std::string target = value;
  // The setting counts seconds: 3 gives 30 steps of 100 ms.
  if (d_.m_GeneralSetup.pauseMove > 0) WaitPumping(static_cast<long long>(d_.m_GeneralSetup.pauseMove) * 10, 100ms);
  PrintEngineServices* engine = d_.m_pPrintEngineServices.get();
  // Expanded before the prefix test and the folder creation, so both work on the real path.
  if (engine) target = engine->ExpandMoveToPlaceholders(currentFile_, target);
  bool copy = StartsWithCopy(target);
  std::string destination = copy ? target.substr(5) : target;
  CreateFoldersOfPath(destination);
  if (engine) {
    std::string collapsed = engine->CollapseDoubleBackslashes(destination, 2);
    destination = collapsed;
    // Rebuilt so that the status text and the log show the collapsed path together with its copy
    // prefix.
    target = copy ? target.substr(0, 5) + destination : destination;
  }
  d_.SetStatusText("Moving file: " + currentFile_ + " to: " + target);
  // At 250 ms before each try, 200 tries wait about 50 seconds in total; an extraMoveRetry of 40
  // makes it 240 tries and about 60 seconds.
  const int maxTries = 200 + d_.m_GeneralSetup.extraMoveRetry;
  int tries = 0;
  bool moved = false;
  // The messages pumped in each round are what can let a stop take effect between two tries.
  while (tries < maxTries && !moved && !g_bStop) {
    if (engine && engine->IsSkipPressed()) break;
    ++tries;
    Sleep(250ms);
    WriteResult r;
    if (copy) {
      d_.SetStatusText("Copying file to: " + destination);
      r = CopyFileSafely(currentFile_, destination);
    } else {
      d_.SetStatusText("Moving file to: " + destination);
      r = MoveFileSafely(currentFile_, destination);
      // Set for moves only; after a copy the document is still at its old place.
      if (r.ok) d_.m_PrintRun.MovedToPath = destination;
    }
    moved = r.ok;
    Trace("Command Line Move file status " + std::to_string(moved ? 1 : 0) + "\r\n");
    ui::PumpMessages();
    Trace("Command Line MoveFile: " + std::to_string(moved ? 1 : 0) + ", 0=error moving file  " + currentFile_ +
          " to " + destination + (moved ? "" : " (" + r.error + ")") + "\r\n");
  }
  // Only a success is logged, with the number of tries it took; failed tries show up in the trace
  // alone.
  if (moved) d_.m_LogWriters.LogMovedFile(currentFile_, target, "", "", tries);
}

// Reports only when "-n" was given and a "-p" has run. notified_ is set before the box opens, so a
// later call in the same run returns at once.
void CommandLineRun::NotifyPrinted() {
  if (!d_.m_bNotifyPrinted || !printed_ || notified_) return;
  notified_ = true;
  // Counted when the report is made, not when "-p" ran, so it reflects the list as it is now.
  int rows = d_.m_pPrintEngineServices ? d_.m_pPrintEngineServices->CountPrintableRows() : 0;
  std::string printer = d_.m_pPrinterServices ? d_.m_pPrinterServices->GetPrinterName() : std::string();
  char text[512];
  // A long printer name is cut: the buffer takes 511 characters and the closing zero.
  std::snprintf(text, sizeof text, "Sent: %d files to printer: %s", rows, printer.c_str());
  ui::ShowMessage(ui::MessageRequest{text, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Information});
}

}  // namespace

void RunCommandLine(MainDialog& d) { CommandLineRun(d).Run(); }

void RunDocumentCommandLine(MainDialog& d, const std::vector<std::string>& tokens) {
  CommandLineRun(d, tokens).Run();
}

// When nothing matches it returns before looking at the list, so no missing part is reported then.
// The files come sorted by path, and the rows are added in that order.
void AddFilesByPattern(MainDialog& d, const std::string& pattern, bool notSelected) {
  std::vector<std::string> files = cmdline::FilesMatching(pattern);
  if (files.empty()) return;
  FileListServices* list = d.m_pFileListServices.get();
  if (!list) return ReportMissingPart("Command line", "the file list");
  InsertColumns c;
  c.moveTo = d.m_szMoveToOption;
  c.balancedPrinters = FieldText(d.m_szBalancedOption);
  c.profiling = d.m_strCommandLineProfiling;
  for (const std::string& file : files) list->InsertItemsIntoList(file, notSelected ? 0 : 1, c);
}

void RunSortCommand(FileListServices& list, int number) {
  // Checked again here because callers other than SortList can pass any number.
  switch (cmdline::SortCommandNumber(number)) {
    case 1: list.OnSortFileTitle(); break;
    case 2: list.OnSortFileTitleNumerical(); break;
    case 3: list.OnSortOnFilename(); break;
    case 4: list.OnSortOnSelected(); break;
    case 5: list.OnSortOnPages(); break;
    case 6: list.OnSortOnStatus(); break;
    case 7: list.OnSortOnCreatedTime(); break;
    case 8: list.OnSortOnModifiedTime(); break;
    default: break;
  }
}

// "/out/pdf/a.pdf" creates "/out/pdf"; "a.pdf" and "/a.pdf" create nothing. A path ending in a
// separator has all its folders created.
void CreateFoldersOfPath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  std::size_t slash = p.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  std::error_code ec;
  // The overload with an error code reports a file-system failure there instead of throwing.
  fs::create_directories(p.substr(0, slash), ec);
}

}  // namespace tkr
