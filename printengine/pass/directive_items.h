#pragma once
// Directive items at print time: a row whose file name ends in a settings
// word ("HP.printer", "landscape.paperorientation", "a.prs", "2.papercopies",
// "nologs.control" ...) changes what is printed after it and is not printed
// itself. DirectiveItems applies such a row in the pass (writing the row's
// Status) or one name without a row (the directive part of a print worker's
// "MT:" printer).
#include <string>
#include <string_view>

namespace tkr {

class ColorListCtrl;
struct GeneralSetup;
struct PrintRunState;

// The printer side: the current printer's settings, written into the user's
// defaults for that destination. Every setter returns 0 when the value was
// written; anything else reads as "not set".
class DirectivePrinter {
 public:
  virtual ~DirectivePrinter() = default;
  virtual int SetDefaultPrinter(const std::string& name) = 0;
  virtual int LoadPrinterSettings(const std::string& prsPath) = 0;  // 0 or a system error number
  virtual int SavePrinterSettings(const std::string& prsPath) = 0;
  virtual int LoadTrayFile(const std::string& traPath) = 0;         // non-zero: the tray was set
  virtual int SetPaperOrientation(int value) = 0;
  virtual int SetPaperColor(int value) = 0;
  virtual int SetPaperScale(int value) = 0;
  virtual int SetPaperSize(int value) = 0;
  virtual int SetCopies(int value) = 0;
  virtual int SetDuplex(int value) = 0;
  virtual std::string GetPrinterName() = 0;
  // The printer a switch last asked for (compared by the "MT:" form).
  virtual std::string RequestedPrinterName() = 0;
};

// What directive items need of the rest of the program.
class DirectiveHost {
 public:
  virtual ~DirectiveHost() = default;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SendNetworkLogLine(const std::string& line) = 0;
  virtual void Trace(const std::string& line) = 0;
  virtual void PumpMessages() = 0;
  virtual void Sleep(int milliseconds) = 0;
  virtual void CloseAcrobat() = 0;
  virtual int CountQueueJobs(const std::string& printer) = 0;
  // Until the rows handed to print workers are printed; false when Stop
  // ended the wait first.
  virtual bool WaitUntilPrintWorkersDone() = 0;
  // The progress window: its action text, and its Skip request (taken).
  virtual void SetProgressText(const std::string& text) = 0;
  virtual bool TakeSkip() = 0;
  virtual bool StopRequested() = 0;
  // "" when the file was taken, else why not (in the program's words).
  virtual std::string LoadPdfPrintSettingsFile(const std::string& pfsPath) = 0;
  virtual std::string LoadInkwardenSettings(const std::string& pppPath) = 0;
  // The Copies dialog: the number typed, 0 on Cancel or when no one can answer.
  virtual int AskCopies() = 0;
  virtual std::string PrintErrorText(int error) = 0;
  virtual std::string SettingsFile(const std::string& name) = 0;  // its path in the settings folder
  virtual void SetStopOnError(bool on) = 0;
  // The row is gone from the list: the counts and the controls follow.
  virtual void RowRemoved() = 0;
  virtual int WorkerThreadsSetting() = 0;  // ROVADIDIDITHREADS
  // The value the main window ends with (a worker's exit code).
  virtual void SetWindowResult(int result) = 0;
};

// The row is a directive item for the pass (column 1, case-sensitive).
bool IsDirectiveRowName(std::string_view name);
// The directive row changes the default printer or its settings.
bool DirectiveChangesPrinter(std::string_view name);
// The number the file title begins with (0 when it has no leading digits).
long long DirectiveTitleNumber(std::string_view name);

class DirectiveItems {
 public:
  enum class Outcome { kNotDirective, kApplied, kRemoved, kSkipped };

  DirectiveItems(ColorListCtrl& list, GeneralSetup& settings, PrintRunState& state, DirectivePrinter& printer,
                 DirectiveHost& host)
      : list_(list), settings_(settings), state_(state), printer_(printer), host_(host) {}

  // The pass meets row `row`. kSkipped: Skip or Stop while it waited; the
  // row's settings were not applied.
  Outcome ApplyRow(int row);
  // One name, without a row and without Status texts.
  void ApplyItem(const std::string& name);

 private:
  // Steps 4 to 6 on `name`; `row` -1 writes no Status.
  void ApplySettings(const std::string& name, int row);
  bool WaitForPrinter(int row);
  void ProcessingMode(const std::string& name, int row);
  void SetStatus(int row, const std::string& text);

  ColorListCtrl& list_;
  GeneralSetup& settings_;
  PrintRunState& state_;
  DirectivePrinter& printer_;
  DirectiveHost& host_;
};

// The switch of the default printer the documents printed by other programs
// go to. In a print worker the name may be "MT:" and a directive item,
// optionally followed by ":" and a printer: the worker's own settings for
// its row. A monitor worker leaves the default alone unless a locked shell
// print or a one-process row asks for the switch.
class DefaultPrinterSwitch {
 public:
  DefaultPrinterSwitch(PrintRunState& state, DirectivePrinter& printer, DirectiveHost& host, DirectiveItems& items)
      : state_(state), printer_(printer), host_(host), items_(items) {}

  // 0 switched, declined or only a directive applied; 1 failed (the window's
  // result is then -1).
  int Switch(const std::string& name);

 private:
  PrintRunState& state_;
  DirectivePrinter& printer_;
  DirectiveHost& host_;
  DirectiveItems& items_;
};

}  // namespace tkr
