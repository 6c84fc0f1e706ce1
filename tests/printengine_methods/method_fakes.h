/*
 * Lets a test run print methods without addons, worker processes, timers or a real queue. The
 * three fakes answer from public fields that the test sets beforehand, or with fixed values, and
 * keep what they were told for the test to compare afterwards. The steps fake puts its entries in
 * one list, so the order of, say, a default-printer switch and a print can be asserted; the host
 * fake uses separate lists for status, trace and timers, which have no order relative to it. The
 * fakes share no state: a default printer changed in the steps changes neither the host's current
 * printer nor the spooler's default name.
 */
#pragma once
// Recording stand-ins for what the print methods call in other parts of the
// program, and a spooler that keeps the jobs it is given.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/spooler/spooler.h"
#include "printengine/methods/method_host.h"
#include "printengine/methods/method_steps.h"

namespace tkr::test {

// The enum value is used directly as the index, so the table must follow the order of AddonType
// and hold a name for each value passed in. The names become part of the recorded call text, so a
// changed spelling also changes what tests have to expect.
inline const char* AddonName(AddonType t) {
  static const char* const kNames[] = {"HTML", "XML",  "DWF",  "eDrawings", "DWGTrueView", "INDD",
                                       "SolidEdge", "EML", "MSG", "PST", "DOC", "PUB", "PPT", "EXCEL",
                                       "TIFF", "IMG", "FAX", "PDF"};
  return kNames[static_cast<int>(t)];
}

// An entry is the method's name followed by the arguments it keeps, separated by single spaces.
// Plain questions such as IsAddon, IsWorkerHandledType and GetPdfDocumentTitle leave no entry, so
// an expected list does not depend on how often they are asked.
class RecordingMethodSteps : public PrintMethodSteps {
 public:
  std::vector<std::string> calls;
  // IsAddon looks only at the type and ignores the file; with the set empty, no addon claims
  // anything.
  std::set<AddonType> claims;
  std::map<AddonType, int> printResults;  // default 42
  int directPrintResult = 33;
  int processFileResult = 33;
  bool workerHandled = false;
  std::string htmlPrintCommand;
  std::string defaultPrinter = "default-printer";
  std::vector<int> jobStates;  // answers of ListJobsForPrinter, in turn; then -1

  // Compares whole entries, not prefixes: after PrintFile on a DOC addon with a.doc,
  // Called("PrintFile DOC a.doc") is true and Called("PrintFile") is false.
  bool Called(const std::string& call) const {
    for (const auto& c : calls)
      if (c == call) return true;
    return false;
  }

  bool IsAddon(AddonType type, const std::string&) override { return claims.count(type) != 0; }
  void SetRovadididi(AddonType type, int value) override {
    calls.push_back(std::string("SetRovadididi ") + AddonName(type) + " " + std::to_string(value));
  }
  void SetParams(AddonType type, const std::string& params) override {
    calls.push_back(std::string("SetParams ") + AddonName(type) + " " + params);
  }
  int PrintFile(AddonType type, const std::string& file) override {
    calls.push_back(std::string("PrintFile ") + AddonName(type) + " " + file);
    // Uses find rather than operator[], which would insert a 0 for a missing type and return that
    // instead of the default.
    auto it = printResults.find(type);
    return it == printResults.end() ? 42 : it->second;
  }
  // Does not consult printResults, so a failure set there affects PrintFile only.
  int PrintFileToPrinter(AddonType type, const std::string& file, const std::string& printer) override {
    calls.push_back(std::string("PrintFileToPrinter ") + AddonName(type) + " " + file + " " + printer);
    return 42;
  }
  void PrintEmailAddon(AddonType type, int row) override {
    calls.push_back(std::string("PrintEmailAddon ") + AddonName(type) + " " + std::to_string(row));
  }
  void StartOfficePasswordWatcher() override { calls.push_back("StartOfficePasswordWatcher"); }
  void StopOfficePasswordWatcher() override { calls.push_back("StopOfficePasswordWatcher"); }
  void SetVisViewPrinter(const std::string& printer) override { calls.push_back("SetVisViewPrinter " + printer); }
  int DoDirectPrint(int row, const std::string& file) override {
    calls.push_back("DoDirectPrint " + std::to_string(row) + " " + file);
    return directPrintResult;
  }
  // This and DirectPrintCommandLine return different fixed texts. ProcessFile records the text of
  // the command it receives, so its entry shows which of the two built the command.
  WorkerCommand ProcessFileCreateParams(int row, const std::string& file) override {
    calls.push_back("ProcessFileCreateParams " + std::to_string(row) + " " + file);
    return WorkerCommand{{"addon-command-line"}};
  }
  WorkerCommand DirectPrintCommandLine(int row, const std::string& file) override {
    calls.push_back("DirectPrintCommandLine " + std::to_string(row) + " " + file);
    return WorkerCommand{{"direct-command-line"}};
  }
  int ProcessFile(const WorkerCommand& command, int row) override {
    calls.push_back("ProcessFile " + command.Text() + " " + std::to_string(row));
    return processFileResult;
  }
  void WaitUntilPrintWorkersDone() override { calls.push_back("WaitUntilPrintWorkersDone"); }
  // Only the verb and the file are recorded; a test cannot check the remaining arguments through
  // the call list. The same holds for DoSplitPDFOnColor.
  int DoShellExecutePDF(const std::string& verb, const std::string& file, const std::vector<std::string>&,
                        int) override {
    calls.push_back("DoShellExecutePDF " + verb + " " + file);
    return 33;
  }
  int DoSplitPDFOnColor(const std::string& verb, const std::string& file, const std::vector<std::string>&, bool,
                        int) override {
    calls.push_back("DoSplitPDFOnColor " + verb + " " + file);
    return 33;
  }
  bool IsWorkerHandledType(const std::string&, const std::string&) override { return workerHandled; }
  std::string GetPdfDocumentTitle(const std::string&) override { return "A Title"; }
  std::string FindAcrobatReaderCommand() override { return {}; }
  void CloseAcrobat() override { calls.push_back("CloseAcrobat"); }
  void ApplyDocumentCommandFile(const std::string& file, int) override {
    calls.push_back("ApplyDocumentCommandFile " + file);
  }
  void StoreJobsForPrinter(const std::string& printer) override { calls.push_back("StoreJobsForPrinter " + printer); }
  int ListJobsForPrinter(const std::string&, const std::string&) override {
    calls.push_back("ListJobsForPrinter");
    if (jobStates.empty()) return -1;
    // Each call uses up one answer: with jobStates {2, 0} the calls return 2, 0, -1, -1 and so on.
    // A polling loop under test therefore needs an exit on -1 or on one of the listed values.
    int s = jobStates.front();
    jobStates.erase(jobStates.begin());
    return s;
  }
  void GetPrintWindows(const std::string&) override {}
  int GetExtraTimeAllowance(const std::string&) override { return 0; }
  bool DontCheckSpoolerForPrintCheck() override { return false; }
  std::string GetHtmlPrintCommand() override { return htmlPrintCommand; }
  std::string GetDefaultPrinterName() override { return defaultPrinter; }
  // Remembers the new name as well as recording it, so a later GetDefaultPrinterName sees the
  // switch and a save, switch and restore sequence can be followed.
  void DPSetDefaultPrinter(const std::string& printer) override {
    calls.push_back("DPSetDefaultPrinter " + printer);
    defaultPrinter = printer;
  }
};

class RecordingMethodHost : public PrintMethodHost {
 public:
  std::vector<std::string> status, trace;
  std::vector<std::string> timers;
  std::string printer = "rawq";
  std::string commandLinePrinter;
  std::string monitorCommand;
  bool wqx = false;
  bool colorSplit = false;
  bool internalPdf = false;

  void SetStatusText(const std::string& text) override { status.push_back(text); }
  void Trace(const std::string& line) override { trace.push_back(line); }
  // Nothing ever fires: a test has to call the timer's handler itself. The interval is dropped, so
  // entries read "set 3" or "kill 3".
  void SetTimer(unsigned id, long long) override { timers.push_back("set " + std::to_string(id)); }
  void KillTimer(unsigned id) override { timers.push_back("kill " + std::to_string(id)); }
  std::string CurrentPrinterName() override { return printer; }
  DevModeChoice CurrentDevMode() override { return {9, 7, 2}; }
  std::string CommandLinePrinter() override { return commandLinePrinter; }
  std::string LoadedJobFilePrinter() override { return "job-printer"; }
  bool IsWqxAddonLoaded() override { return wqx; }
  std::string MonitorCommandLine(int) override { return monitorCommand; }
  bool SchedulerActive() override { return false; }
  bool PdfColorSplitActive() override { return colorSplit; }
  bool InternalPdfPrintingInForce() override { return internalPdf; }
  bool ForceAdobePrintPdf() override { return false; }
  std::string AcrobatPath() override { return {}; }
  bool SpoolStopPressed() override { return false; }
};

// Keeps every job it is given; printers in `refusing` refuse them.
class RecordingSpooler : public spooler::Spooler {
 public:
  // Holds the path, not the content. If the submitted file is deleted afterwards, its bytes can no
  // longer be examined through the job.
  struct Job {
    std::string printer, path, name;
    spooler::Options options;
  };
  std::set<std::string> printers{"rawq", "other", "default-printer"};
  std::set<std::string> refusing;
  std::string defaultName = "rawq";
  std::vector<Job> jobs;

  std::vector<spooler::Destination> ListDestinations() override { return {}; }
  bool PrinterExists(const std::string& name) override { return printers.count(name) != 0; }
  std::string PortOf(const std::string&) override { return {}; }
  std::string GetDefaultDestination() override { return defaultName; }
  // Accepts any name, including one that is not in printers, and always reports success.
  bool SetDefaultDestination(const std::string& name) override {
    defaultName = name;
    return true;
  }
  spooler::Options DestinationOptions(const std::string&) override { return {}; }
  bool WriteDestinationDefaults(const std::string&, const spooler::Options&) override { return false; }
  std::vector<spooler::Bin> Bins(const std::string&) override { return {}; }
  int SubmitFile(const std::string& destination, const std::string& path, const std::string& jobName,
                 const spooler::Options& options, std::string& error) override {
    // Existence is checked before refusal, so a name put in refusing must also be in printers to
    // give the "not accepting jobs" error.
    if (!PrinterExists(destination)) {
      error = "The printer or class does not exist.";
      return 0;
    }
    if (refusing.count(destination)) {
      error = "Destination \"" + destination + "\" is not accepting jobs.";
      return 0;
    }
    jobs.push_back({destination, path, jobName, options});
    // The job number is the new count, so the first job is 1 and 0 stays free to mean failure. On
    // success error is left as the caller passed it.
    return static_cast<int>(jobs.size());
  }
  // Refuses all data passed as bytes, so a method that takes this route instead of SubmitFile
  // shows up as a failed submission.
  int SubmitBytes(const std::string&, const std::string&, const std::string&, const spooler::Options&,
                  std::string& error) override {
    error = "not used";
    return 0;
  }
  std::vector<spooler::JobInfo> ListJobs(const std::string&, bool) override { return {}; }
  bool SetJobPriority(const std::string&, int, int) override { return false; }
};

}  // namespace tkr::test
