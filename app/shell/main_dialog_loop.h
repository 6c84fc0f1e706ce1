#pragma once
// The main loop's host in the running program: the main window's members and
// the operations of the installed subsystems (app/shell/services.h).
//
// Work that belongs to parts of the shell which are made after the loop's
// host (the scheduler, monitor and report ticks, the settings reload, the
// splash window, ...) is reached through the hooks below. The window's
// construction sets every one of them; one found unset is reported as a
// missing part (app/shell/missing_part.h), never passed over.
#include <functional>
#include <optional>
#include <string>

#include "app/shell/main_loop_host.h"

namespace tkr {

class MainDialog;

struct MainLoopHooks {
  std::function<bool()> askFirstTimeMigration;
  std::function<void()> init2;
  std::function<void()> splashScreen;
  std::function<void()> monitorTick;
  std::function<void()> reportTimer;
  std::function<void()> schedulerTick;
  std::function<InsertColumns(int profile)> monitorProfileColumns;
  std::function<std::string(int profile)> monitorProfileBalancedPrinters;
  // A monitored folder's setting by its settings-file key ("" when unknown).
  std::function<std::string(int profile, const std::string& key)> monitorProfileValue;
};

class MainDialogLoopHost : public MainLoopHost {
 public:
  explicit MainDialogLoopHost(MainDialog& window);

  // The window's members that the ticks read and write.
  MainLoopView View();

  MainLoopHooks hooks;

  void SetStatusText(const std::string& text) override;
  void SetStatusBarText(const std::string& text) override;
  void UpdateStatusBar() override;
  bool AskFirstTimeMigration() override;
  void OnMigrateOptions() override;
  void Init2() override;
  void SplashScreen() override;
  void MonitorTick() override;
  void OnReportTimer() override;
  void SchedulerTick() override;
  int ReadRegistryFiles() override;
  std::optional<int> ColorSplitProcessingStatus() override;
  void WebLogHeartBeat() override;
  std::optional<int> CloseHungWordProcessor() override;
  std::string CurrentPrinterName() override;
  int ListJobsForPrinter(int jobId, const std::string& printer, const std::string& path, int mode) override;
  int GetPrintWindows(int timerId) override;
  void CheckForIEError(const std::string& path) override;
  int DoCheckForWindow44(int timerId) override;
  void AnswerConfirmSaveAs() override;
  void CloseOfficePasswordPrompt() override;
  void AnswerKnownDialogs() override;
  void AnswerFontSubstitutionDialog() override;
  void OnButtonPrintFromMon(int profile) override;
  void ForgetCurrentRowFile() override;
  int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) override;
  InsertColumns MonitorProfileColumns(int profile) override;
  std::string MonitorProfileBalancedPrinters(int profile) override;
  void SendNetworkLogLine(const std::string& text) override;
  void WriteAppLog(const std::string& text) override;
  void StartDebugTrace() override;

 private:
  static void Missing(const char* what);

  MainDialog& window_;
};

}  // namespace tkr
