#pragma once
// A monitor pass host that keeps the main list as plain rows, answers from
// settable values and writes every call it gets into one log.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "monitor/pass/monitor_pass_host.h"

namespace tkr::test {

struct PassRow {
  std::string selected;
  std::string name;
};

class RecordingPassHost : public monitor::MonitorPassHost {
 public:
  explicit RecordingPassHost(std::vector<std::string>& log) : log_(log) {}

  // ----- answers
  bool closing = false;
  int closingAfterScans = -1;      // the window starts closing after this many scans
  std::vector<int> scanCounts;     // one per scan; files a scan accepts (and lists when it adds rows)
  int queueCount = 0;
  bool triggerFound = true;
  bool outsideWindow = true;
  std::string defaultPrinter = "P1";
  int setsUntilDefault = 1;        // the nth DPSetDefaultPrinter makes it the default; 0: never
  bool printerExists = true;
  bool printAsOne = false;
  std::function<void()> onPump;    // what arrives while window messages run (a close request)

  // ----- what happened
  std::vector<PassRow> rows;
  std::vector<monitor::MonitorScanRequest> scans;
  std::vector<std::string> statuses;
  std::vector<std::string> traces;
  std::vector<std::string> networkLines;
  std::vector<std::pair<std::string, std::string>> windowsAsked;
  int sleptMs = 0;
  int defaultSets = 0;
  int rowsAtPrintRun = -1;

  bool Closing() override { return closing; }
  void PumpMessages() override {
    if (onPump) onPump();
  }
  void Sleep(int ms) override { sleptMs += ms; }
  std::string FormatFileTimeStamp() override { return "2026-12-16 10.00.00"; }
  void KillMonitorTimer() override { Log("KillMonitorTimer"); }
  void StartMonitorTimer(int secs) override { Log("StartMonitorTimer " + std::to_string(secs)); }
  void StartMonitorCountdown(int secs) override { Log("Countdown " + std::to_string(secs)); }
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void UpdateStatusBar() override { Log("UpdateStatusBar"); }
  void Trace(const std::string& line) override { traces.push_back(line); }
  void SendNetworkLogLine(const std::string& line) override { networkLines.push_back(line); }

  int RowCount() override { return static_cast<int>(rows.size()); }
  std::string GetItemText(int row, int column) override {
    return column == 0 ? rows.at(row).selected : column == 1 ? rows.at(row).name : std::string();
  }
  void SetItemText(int row, int column, const std::string& text) override {
    if (column == 0) rows.at(row).selected = text;
  }
  void DeleteRow(int row) override { rows.erase(rows.begin() + row); }
  void DeleteAllRows() override {
    Log("DeleteAllRows");
    rows.clear();
  }
  // Every order sorts by name here; the log tells which order was asked.
  void SortList(int code, int first, int last) override {
    Log("SortList " + std::to_string(code) + " " + std::to_string(first) + " " + std::to_string(last));
    std::stable_sort(rows.begin(), rows.end(), [](const PassRow& a, const PassRow& b) { return a.name < b.name; });
  }

  bool IsOutsideDisableWindow(const std::string& from, const std::string& to) override {
    windowsAsked.emplace_back(from, to);
    return outsideWindow;
  }
  bool CheckFolderTrigger(const std::string& folder, int profile) override {
    Log("CheckFolderTrigger " + folder + " " + std::to_string(profile));
    return triggerFound;
  }
  bool CreateFolderTrigger(const std::string& folder, int profile) override {
    Log("CreateFolderTrigger " + folder + " " + std::to_string(profile));
    return true;
  }
  void RunMonitorScript(int profile, const std::string& params, bool after) override {
    Log("RunMonitorScript " + std::to_string(profile) + " " + params + (after ? " after" : " before"));
  }
  // Replaces %HOME% wherever it stands, once per call.
  std::string ExpandEnvironmentVariables(const std::string& text) override {
    Log("Expand " + text);
    std::string out = text;
    if (auto at = out.find("%HOME%"); at != std::string::npos) out.replace(at, 6, "/home/u");
    return out;
  }
  bool IsMonitorEntryFlagSet(int) override { return printAsOne; }

  // Lists the files the next count says: names in reverse order, so that a
  // sort has something to do.
  int DoScanMonitorDirectory(const monitor::MonitorScanRequest& request) override {
    Log("Scan" + std::string(request.addRows ? "" : " count-only"));
    scans.push_back(request);
    const size_t index = scans.size() - 1;
    int found = index < scanCounts.size() ? scanCounts[index] : 0;
    if (request.fileLimit < found) found = static_cast<int>(request.fileLimit);
    if (request.addRows) {
      for (int i = found; i > 0; --i) rows.push_back({"Yes", "f" + std::to_string(i)});
    }
    if (closingAfterScans >= 0 && static_cast<int>(scans.size()) >= closingAfterScans) closing = true;
    return request.count + found;
  }

  int GetBalancedQueueCount(const std::string& printer) override {
    Log("GetBalancedQueueCount " + printer);
    return queueCount;
  }
  std::string GetDefaultPrinterFromDialog() override { return defaultPrinter; }
  void DPSetDefaultPrinter(const std::string& printer) override {
    Log("DPSetDefaultPrinter " + printer);
    ++defaultSets;
    if (setsUntilDefault > 0 && defaultSets >= setsUntilDefault) defaultPrinter = printer;
  }
  bool PrinterExists(const std::string&) override { return printerExists; }

  void PrintMonitorSeparator(int profile, const std::string& params) override {
    Log("PrintMonitorSeparator " + std::to_string(profile) + " " + params);
  }
  void OnButtonPrintFromMon(int profile) override {
    Log("OnButtonPrintFromMon " + std::to_string(profile));
    rowsAtPrintRun = RowCount();
  }

  void Log(const std::string& call) { log_.push_back(call); }

 private:
  std::vector<std::string>& log_;
};

inline bool Logged(const std::vector<std::string>& log, const std::string& call) {
  return std::find(log.begin(), log.end(), call) != log.end();
}

inline int CountLogged(const std::vector<std::string>& log, const std::string& prefix) {
  return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

}  // namespace tkr::test
