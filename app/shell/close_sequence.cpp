#include "app/shell/close_sequence.h"


#include <unistd.h>

#include <cstdio>
#include <exception>

#include "core/mode_flags.h"
#include "printengine/methods/addon_module.h"
#include "core/argument_table.h"
#include "app/shell/main_dialog.h"
#include "app/shell/misc_settings_wiring.h"
#include "app/shell/plugin_exports.h"
#include "app/shell/program_texts.h"
#include "app/shell/settings_set_window.h"
#include "core/program.h"
#include "core/string_table.h"
#include "logs/debug_trace.h"
#include "core/support_trace.h"
#include "platform/ui/message_box.h"

namespace tkr {

namespace {

bool IsWorker() { return g_PrintWorkerMode || g_MonitorWorkerMode; }

// Asks whether to stop workers that still run; under the service no one is
// asked and they are stopped.
bool StopWorkersAsked(int textId) {
  if (g_ServiceMode) return true;
  ui::MessageRequest q{LoadString(textId), LoadString(str::kWorkersCaption), ui::Buttons::YesNo, ui::Icon::Question};
  return ui::ShowMessage(q, ui::Answer::No) == ui::Answer::Yes;
}

}  // namespace

std::string CloseLineText() { return "Closed Tarnwick " + kEditionWord + " " + kVersion; }

void CloseSequence::Run() {
  MainDialog& d = d_;
  StopTimers();
  if (d.g_closing) return;
  d.g_closing = 1;
  d.KillTimer(1);
  if (d.m_MonitorSetup.monitor) {
    d.KillTimer(2);
    d.StartMonitorCountdown(-1);
    if (SupportTraceOn()) SupportTrace("KillTimer(2) 1\r\n");
  }
  if (d.m_bSchedulerActive) d.KillTimer(3);
  g_bStop = true;
  d.m_PrintPDFThreaded.RefuseNewPrints = true;

  SaveRecords();

  g_bStop = true;
  if (d.m_pMonitorServices && d.m_bMonitorSettingsLoaded) d.m_pMonitorServices->FreeMonitorProfiles();
  d.m_bHideToTray = 0;
  d.UpdateTrayIcon();
  if (d.m_pLogServices) d.m_pLogServices->SendNetworkLogLine("Closing Application");
  if (SupportTraceOn()) {
    SupportTrace("Closing Application\r\n");
    StopDebugTrace();
  }
  if (d.m_AddonCustom.Loaded())
    if (auto* customExit = d.m_AddonCustom.EntryAs<void()>("CustomExit")) customExit();
  RestoreDefaultPrinter();
  // Only after a whole start: the list then has its columns and the settings
  // folder is the one in use. A worker's list shows the columns as built, not
  // as the user arranged them: saving them would undo the user's layout.
  if (d.StartupBegan() && d.InitResult() != -1 && !IsWorker()) SaveListColumnLayout(d);

  if (IsWorker()) {
    d.EndDialog(TKRThreadClose(d.m_nExitResult));
    return;
  }
  HandleRunningWorkers();
  // The settings of the other installation are copied over what was just
  // saved, and the program starts again on them.
  if (d.m_bMigrateOnClose) RunMigrationOnClose(d);
  try {
    d.EndDialog(d.m_nExitResult);
  } catch (const std::exception&) {
  }
}

void CloseSequence::StopTimers() {
  for (unsigned id : {599u, 4u, 34u, 44u, 911u, 999u, 312u}) d_.KillTimer(id);
}

void CloseSequence::SaveRecords() {
  MainDialog& d = d_;
  if (!d.StartupBegan()) {
    // Closed before it started: nothing was read, and no settings folder
    // was chosen to write into.
    d.m_MonitorSetup.monitor = 0;
    return;
  }
  // After a start that ended early the records hold defaults, not what their
  // files say.
  const bool startedWhole = d.InitResult() != -1;
  if (startedWhole && d.m_bMonitorSettingsLoaded && d.m_pMonitorServices) d.m_pMonitorServices->SaveSetupIni();
  d.m_MonitorSetup.monitor = 0;

  // A log whose file could not be opened at start would only hold the close
  // up while every try fails.
  if (!d.m_bAppLogUnwritable) d.m_LogWriters.WriteAppLog(CloseLineText());

  GeneralSetup& general = d.m_GeneralSetup;
  if (general.screen != "Last Used Size") return;
  QRect r = d.frameGeometry();
  general.startupRectLeft = r.left();
  general.startupRectTop = r.top();
  general.startupRectRight = r.left() + r.width();
  general.startupRectBottom = r.top() + r.height();
  // A minimized window has no rectangle worth keeping.
  bool onScreen = !d.isMinimized() && r.left() >= 0 && r.top() >= 0;
  if (onScreen && startedWhole && general.Loaded()) general.SaveGeneralSetup();
}

void CloseSequence::RestoreDefaultPrinter() {
  MainDialog& d = d_;
  // The saved default printer is the main program's: a worker giving it back
  // at its own end would change the user's printer under the running
  // program, and take the file the program restores from at its close.
  if (IsWorker() || !d.m_GeneralSetup.defaultPrinter || !d.m_pPrinterServices) return;
  std::string path = SettingsFile("DefaultPrinter.prs");
  if (::access(path.c_str(), F_OK) != 0) return;
  // Kept when the printer could not be given back: the next start keeps it,
  // and the next close tries again.
  int error = d.m_pPrinterServices->LoadPrinterSettings(path);
  if (error == 0)
    std::remove(path.c_str());
  else
    SupportTrace("LoadPrinterSettings " + path + ": error " + std::to_string(error) + "\r\n");
}

void CloseSequence::HandleRunningWorkers() {
  MainDialog& d = d_;
  if (!d.m_pPrintEngineServices) return;
  // Under the service nothing may outlive the stop, whatever the command line;
  // elsewhere only a start without arguments asks, and only while workers are
  // used at all.
  bool handle = g_ServiceMode || (g_ArgCount == 0 && !d.m_GeneralSetup.multiThreadingDisabled);
  if (!handle) return;
  HandleMonitorWorkers();
  HandlePrintWorkers();
}

void CloseSequence::HandleMonitorWorkers() {
  MainDialog& d = d_;
  PrintEngineServices& engine = *d.m_pPrintEngineServices;
  engine.RefreshMonitorWorkers();
  if (engine.MonitorWaitForAllThreadsToFinish() <= 0) return;
  if (!StopWorkersAsked(str::kMonitorWorkersStillRunning)) return;
  engine.StopMonitorWorkers();
  // The print workers the monitor workers started end with them.
  CloseAppEndProgram(d.m_AddonCloseApp, kPrintWorkerProgram, kPrintWorkerTitle);
}

void CloseSequence::HandlePrintWorkers() {
  PrintEngineServices& engine = *d_.m_pPrintEngineServices;
  engine.RefreshPrintWorkers();
  if (engine.WaitForAllThreadsToFinish() <= 0) return;
  if (StopWorkersAsked(str::kPrintWorkersStillRunning)) engine.StopPrintWorkers();
}

}  // namespace tkr
