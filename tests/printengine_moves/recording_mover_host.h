#pragma once
// Recording stand-ins for the main window and the other steps of a row, as
// seen by the file mover: they keep every log line, mail and status text,
// and answer the monitor's and scheduler's questions as a test sets them.
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "printengine/moves/file_mover_host.h"

namespace tkr::test {

struct MoveLogCall {
  std::string source, target, third, fourth;
  int tries = 0;
};

struct ErrorLogCall {
  std::string file, secondFile, errorText, printer;
};

class RecordingMoverHost : public FileMoverHost, public FileMoverSteps {
 public:
  // --- what the test sets
  bool pdfAddonLoaded = false;
  bool moveFolderFromCommandLine = false;
  bool schedulerActive = false;
  std::string schedulerScanDir;
  bool schedulerRenameOld = false;
  bool monitorRenameOld = false;
  int transferDelay = 0;       // seconds, every profile
  int skipPressedOnCall = -1;  // IsSkipPressed answers true on this call (1-based)

  // --- what the mover did
  std::vector<std::string> traces, statusTexts, mails;
  std::vector<MoveLogCall> moveLog;
  std::vector<ErrorLogCall> errorLog;
  std::vector<int> removedRows;
  int closeAcrobatCalls = 0, printWindowCalls = 0, skipCalls = 0;

  void Trace(const std::string& line) override { traces.push_back(line); }
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void LogMovedFile(const std::string& source, const std::string& target, const std::string& third,
                    const std::string& fourth, int tries) override {
    moveLog.push_back({source, target, third, fourth, tries});
  }
  void LogPrintError(const std::string& file, const std::string& secondFile, const std::string& errorText,
                     const std::string& printer) override {
    errorLog.push_back({file, secondFile, errorText, printer});
  }
  void CloseAcrobat() override { ++closeAcrobatCalls; }
  std::string CurrentPrinterName() override { return "rawq"; }
  bool PdfAddonLoaded() override { return pdfAddonLoaded; }
  bool MoveFolderFromCommandLine() override { return moveFolderFromCommandLine; }
  bool SchedulerActive() override { return schedulerActive; }
  std::string SchedulerScanDir() override { return schedulerScanDir; }
  bool SchedulerRenameOld() override { return schedulerRenameOld; }
  bool MonitorRenameOld() override { return monitorRenameOld; }
  void RemoveListRow(int row) override { removedRows.push_back(row); }
  int MonitorTransferDelay(int) override { return transferDelay; }

  std::string ExpandEnvironmentVariables(const std::string& path) override {
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
      size_t end = path[i] == '%' ? path.find('%', i + 1) : std::string::npos;
      if (end == std::string::npos) {
        out += path[i];
        continue;
      }
      const char* value = std::getenv(path.substr(i + 1, end - i - 1).c_str());
      out += value ? value : "";
      i = end;
    }
    return out;
  }
  bool IsSkipPressed() override { return ++skipCalls == skipPressedOnCall; }
  int FindLocalizedPrintWindow() override {
    ++printWindowCalls;
    return 0;
  }
  void SendNotificationMail(int event, const std::string& text, const std::string&) override {
    mails.push_back(std::to_string(event) + ":" + text);
  }
  std::string GetErrorMessageText() override { return "\r\n\r\n"; }
  std::optional<int> EndWordProcessor() override {
    ++endWordProcessorCalls;
    return endWordProcessor ? endWordProcessor() : std::nullopt;
  }
  // The CloseApp add-on ending the word processor; unset: no add-on.
  std::function<std::optional<int>()> endWordProcessor;
  int endWordProcessorCalls = 0;
};

}  // namespace tkr::test
