// A copy of the main program for the tests: the real entry and window, with
// the command-line interpreter replaced by a probe that writes the run modes,
// the argument table and the window state to the file named in
// TKR_PROBE_OUT, then does what TKR_PROBE_ACTION says:
//   close (default)  end the window with result 1
//   result:N         end the window with result N
//   error:N          set the print-error globals to error N, end with 1
//   stay             leave the window open (until SIGTERM or a kill)
//   closepath        close through the window's close path
//   netlog:TEXT      once a network log viewer is connected, send TEXT as a
//                    status line (as a print pass does), then stay
// The action runs once the window's start is over, after the report: "init"
// (the start's result), "timers" (id:period of each running timer), "status"
// (the status line), "errorlog" (the general setting ERRORLOG), and "row0col7"
// (the Addon Parameters of the list's first row).
// TKR_PROBE_ANSWER (yes/no/ok) answers every message box and logs its text
// (the no-printer box of the start as "noprinter [caption]").
// TKR_PROBE_HANDOVER=1 installs a registry hand-over that logs and succeeds;
// TKR_PROBE_HANDOVER=real installs the program's own hand-over and its poll.
// TKR_PROBE_SUBSYSTEMS=1 installs recorders for the subsystems not built yet;
// their calls are logged as "call ..." lines at the report and at the end.
// TKR_PROBE_WORKER=1 starts a real child process as the one running print
// worker ("worker pid N"), which stopping the print workers ends.
// A "-D" argument starts the debug trace, as the interpreter does, and traces
// one line per file argument.
#include <unistd.h>

#include <QSystemTrayIcon>
#include <QTableWidgetItem>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/mode_flags.h"
#include "app/commandline/install.h"
#include "core/argument_table.h"
#include "app/shell/debug_start.h"
#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "app/shell/tarnwick_app.h"
#include "settings/settings_folder.h"
#include "core/support_trace.h"
#include "platform/core/paths.h"
#include "platform/process/process.h"
#include "platform/ui/message_box.h"
#include "tests/app/recording_services.h"

namespace {

void Log(const std::string& line) {
  const char* path = std::getenv("TKR_PROBE_OUT");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

void StartTraceIfAsked() {
  using namespace tkr;
  std::vector<std::string> tokens;
  bool debug = false;
  for (int i = 0; i < g_ArgCount; ++i) {
    tokens.push_back(g_Args[i].text);
    if (g_Args[i].text.rfind("-D", 0) == 0) debug = true;
  }
  if (!debug) return;
  // The start has chosen the settings folder and read the general settings.
  StartDebugTrace();
  for (std::size_t i = 1; i < tokens.size(); ++i)
    if (tokens[i][0] != '-') SupportTrace("probe file: " + tokens[i] + "\r\n");
}

tkr::test::CallLog g_calls;
tkr::test::RecordingSubsystems g_built;
tkr::process::Child g_worker;

void FlushCalls() {
  for (const auto& c : g_calls) Log("call " + c);
  g_calls.clear();
}

void ReportAndAct(tkr::MainDialog& dlg) {
  using namespace tkr;
  // A step of the start that lets window messages run may bring this in
  // before the start is over.
  if (dlg.InStartup()) {
    QTimer::singleShot(10, &dlg, [&dlg] { ReportAndAct(dlg); });
    return;
  }
  Log("init " + std::to_string(dlg.InitResult()));
  std::string timers = test::RunningTimers(dlg);
  if (!timers.empty()) timers.pop_back();
  Log("timers " + timers);
  Log("status " + dlg.m_pStatusLine->text().toStdString());
  Log("errorlog " + std::to_string(dlg.m_GeneralSetup.errorLog));
  QTableWidgetItem* item = dlg.m_pFileList->item(0, col::kAddonParameters);
  Log("row0col7 " + (item ? item->text().toStdString() : std::string()));
  FlushCalls();

  std::string action = Env("TKR_PROBE_ACTION");
  if (action == "stay") return;
  if (action.rfind("netlog:", 0) == 0) {
    auto* poll = new QTimer(&dlg);
    QObject::connect(poll, &QTimer::timeout, &dlg, [&dlg, poll, text = action.substr(7)] {
      if (dlg.m_SocketEngine.State() != tkr::EventSocketEngine::kListeningWithPeers || !dlg.m_pLogServices) return;
      poll->stop();
      dlg.m_pLogServices->SendNetworkLogLine(text);
      Log("netlog sent");
    });
    poll->start(20);
    return;
  }
  if (action == "closepath") {
    dlg.OnButtonClose();
  } else if (action.rfind("error:", 0) == 0) {
    g_bError = 1;
    g_bErrorCode = std::atoi(action.c_str() + 6);
    dlg.EndDialog(1);
  } else if (action.rfind("result:", 0) == 0) {
    dlg.EndDialog(std::atoi(action.c_str() + 7));
  } else {
    dlg.EndDialog(1);
  }
}

void Probe(tkr::MainDialog& dlg) {
  using namespace tkr;
  StartTraceIfAsked();
  std::string flags = "flags";
  auto add = [&](const char* name, int v) { flags += std::string(" ") + name + "=" + std::to_string(v); };
  add("service", g_ServiceMode);
  add("configonly", g_ConfigOnlyMode);
  add("configservice", g_ConfigOnlyServiceRunning);
  add("printworker", g_PrintWorkerMode);
  add("monitorworker", g_MonitorWorkerMode);
  add("nologs", g_NoLogs);
  add("nomovelog", g_NoMoveLog);
  add("noconfigs", g_NoConfigs);
  add("netlog", g_NetworkLogging);
  add("handover", g_RegistryFileHandover);
  add("mtdisable", g_multiThreadingDisable);
  Log(flags);
  Log("argcount " + std::to_string(g_ArgCount));
  for (int i = 0; i < g_ArgCount; ++i) Log("arg [" + g_Args[i].text + "]");
  char cwd[4096];
  Log(std::string("cwd ") + (getcwd(cwd, sizeof cwd) ? cwd : "?"));
  int loaded = 0;
  for (AddonModule* a : dlg.Addons()) {
    if (a->Loaded()) {
      ++loaded;
      Log("addon loaded " + a->Type());
    }
  }
  Log("addons loaded " + std::to_string(loaded));
  Log(std::string("window visible=") + (dlg.isVisible() ? "1" : "0") + " tray=" + (dlg.m_pTray ? "1" : "0") +
      " main=" + (g_MainDialog == &dlg ? "1" : "0") + " listening=" + (dlg.ListeningForInstances() ? "1" : "0"));
  Log(std::string("silent ") + (ui::IsSilent() ? "1" : "0"));
  // After the rest of the start.
  QTimer::singleShot(0, &dlg, [&dlg] { ReportAndAct(dlg); });
}

void InstallSubsystems() {
  using namespace tkr;
  test::InstallRecordingServices(g_calls, g_built);
  if (Env("TKR_PROBE_WORKER") != "1") return;
  auto makeEngine = Services().printEngine;
  Services().printEngine = [makeEngine](MainDialog& d) {
    auto engine = makeEngine(d);
    process::SpawnRequest r;
    r.executable = "/bin/sleep";
    r.argv = {"sleep", "60"};
    if (g_worker.Start(r)) {
      Log("worker pid " + std::to_string(g_worker.Pid()));
      g_built.engine->runningPrintWorkers = 1;
      g_built.engine->onStopPrintWorkers = [] {
        g_worker.End(2001);
        Log("worker stopped");
      };
    }
    return engine;
  };
}

}  // namespace

int main(int argc, char** argv) {
  tkr::Services().runCommandLine = Probe;
  if (Env("TKR_PROBE_SUBSYSTEMS") == "1") InstallSubsystems();
  if (Env("TKR_PROBE_HANDOVER") == "1") {
    tkr::Services().setRegistryFiles = [] {
      Log("handover " + std::to_string(tkr::g_ArgCount));
      return true;
    };
  }
  if (Env("TKR_PROBE_HANDOVER") == "real") tkr::InstallCommandLine();  // the probe keeps its own command line
  std::string answer = Env("TKR_PROBE_ANSWER");
  if (!answer.empty()) {
    tkr::ui::SetResponder([answer](const tkr::ui::MessageRequest& r) {
      // Test machines have no printer: the start's box that says so is
      // logged apart, so that tests of other boxes can count theirs.
      if (r.text.rfind("ERROR! No default printer!", 0) == 0) {
        Log("noprinter [" + r.caption + "]");
        return tkr::ui::Answer::Ok;
      }
      Log("message [" + r.caption + "] " + r.text);
      if (answer == "yes") return tkr::ui::Answer::Yes;
      if (answer == "no") return tkr::ui::Answer::No;
      return tkr::ui::Answer::Ok;
    });
  }
  int code = tkr::RunProgram(argc, argv);
  FlushCalls();
  Log("exit " + std::to_string(code));
  return code;
}
