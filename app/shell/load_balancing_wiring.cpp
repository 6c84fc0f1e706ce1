/*
 * Joins printer load balancing to the main window. The two commands write or clear the balanced
 * printers text in a column of the rows; ParseBalancedPrinters turns such a text into the window's
 * table, and LoadBalancePrinter then picks from that table. The picking reaches printers, settings
 * and the spooler through WindowBalancingHost, and its round-robin state lives in a child object
 * of the window, so it carries over from one pick to the next. Worker processes load printer
 * settings under a flag named after the printer.
 */
#include "app/shell/load_balancing_wiring.h"

#include <QObject>

#include <chrono>
#include <thread>

#include "app/shell/main_dialog.h"
#include "app/shell/main_dialog_loop.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/list_edit.h"
#include "platform/locks/busy_flag.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "platform/ui/message_pump.h"
#include "printengine/pass/load_balancer.h"
#include "printers/load_balancing.h"
#include "printers/load_balancing_dialog.h"
#include "printers/main_printer_services.h"

namespace tkr {

namespace {

constexpr int kLoadBalanceFiles = 32999;
constexpr int kClearLoadBalancing = 33001;
constexpr const char* kVisViewKey =
    "Software\\EDS\\VisView_Retained\\5.0\\Common\\C\\Printing\\CurrentDefaults\\Last Used";

// Adds the line ending itself, so callers pass the bare text; without support tracing it does
// nothing.
void Trace(const std::string& line) {
  if (SupportTraceOn()) SupportTrace(line + "\r\n");
}

bool IsWorkerProcess() { return g_PrintWorkerMode != 0 || g_MonitorWorkerMode != 0; }

// Without printer services the answer is the "not set" text, not an empty name.
std::string CurrentPrinter(MainDialog& d) {
  return d.m_pPrinterServices ? d.m_pPrinterServices->GetPrinterName() : std::string(PrinterSettings::kNotSet);
}

class WindowBalancingHost final : public BalancingHost {
 public:
  explicit WindowBalancingHost(MainDialog& d) : d_(d) {}

  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  // The tkr:: in front is needed here and in the calls below: inside the class the plain name
  // finds the member itself, which would call itself without end.
  void Trace(const std::string& line) override { tkr::Trace(line); }
  std::string CurrentPrinter() override { return tkr::CurrentPrinter(d_); }
  std::string CurrentSettingsFile() override {
    // The last loaded settings file is known only to this kind of printer services; any other
    // kind, or none, gives an empty text.
    auto* main = dynamic_cast<printers::MainPrinterServices*>(d_.m_pPrinterServices.get());
    return main ? main->Object().LastLoadedFile() : std::string();
  }
  bool PrinterExists(const std::string& printer) override { return spooler::SystemSpooler().PrinterExists(printer); }
  int GetBalancedQueueCount(const std::string& printer) override { return tkr::GetBalancedQueueCount(d_, printer); }
  void LoadPrinterSettings(const std::string& prsPath) override {
    // Workers go through the flag that keeps loads for one printer apart; the main program loads
    // directly. Neither way reports a failure to the caller, it is only traced.
    if (IsWorkerProcess()) {
      DoBalancedPrinterThreadModePRS(d_, CurrentPrinter(), prsPath);
    } else if (d_.m_pPrinterServices) {
      if (int rc = d_.m_pPrinterServices->LoadPrinterSettings(prsPath); rc != 0)
        Trace("Load balancing: " + prsPath + " could not be loaded (" + std::to_string(rc) + ")");
    }
  }
  void SetDefaultPrinter(const std::string& printer) override {
    if (d_.m_pPrinterServices) d_.m_pPrinterServices->SetDefaultPrinter(printer);
  }
  void CloseAcrobat() override {
    // No Adobe windows are kept open by this program's own print methods.
  }
  void RemoveAllRows() override {
    // The total is set by hand, since clearing the list here does not pass through the list
    // commands that count the rows.
    d_.m_pFileList->DeleteAllItems();
    d_.m_nTotalItems = 0;
    d_.RefreshControls();
  }

 private:
  MainDialog& d_;
};

BalancingOptions OptionsOf(const MainDialog& d) {
  BalancingOptions o;
  o.checkPrinterIsValid = d.m_GeneralSetup.checkPrinterIsValid != 0;
  // The setup says when to close and the options say when not to, so the value is turned round:
  // closeAcrobatPrs 0 gives true.
  o.dontCloseAcrobatPrs = d.m_GeneralSetup.closeAcrobatPrs == 0;
  o.dontCloseAcrobatList = d.m_GeneralSetup.closeAcrobatList == 0;
  return o;
}

bool AskApplyToAll(const std::string& caption) {
  return ui::ShowMessage(ui::MessageRequest{"Do you want to apply to all in list?", caption, ui::Buttons::YesNo,
                                            ui::Icon::Question},
                         ui::Answer::No) == ui::Answer::Yes;
}

void SetColumn(ColorListCtrl& list, const std::vector<int>& rows, const std::string& text) {
  for (int row : rows) list.SetItemText(row, col::kBalancedPrinters, text);
}

std::vector<int> AllRows(const ColorListCtrl& list) {
  std::vector<int> rows;
  for (int row = 0; row < list.GetItemCount(); ++row) rows.push_back(row);
  return rows;
}

void OnPrinterLoadBalanceFiles(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  if (list.GetItemCount() == 0) {
    ui::ShowMessage("Please add some files to list first!");
    return;
  }
  LoadBalancingSetup& setup = d.m_LoadBalancingSetup;
  const std::vector<int> selected = SelectedRows(list);
  if (!selected.empty()) {
    const std::string text = list.GetItemText(selected.front(), col::kBalancedPrinters);
    if (!text.empty()) {
      // The row's printers, files and limits; the dialog keeps its own
      // round-robin choice.
      const int roundRobin = setup.roundRobin;
      // The parse fills the whole setup from the row's text, so the round-robin choice is saved
      // before it and put back after it.
      FromBalancedPrintersString(text, setup);
      setup.roundRobin = roundRobin;
    } else {
      setup.slots[0].printer = CurrentPrinter(d);
      LoadBalancedPrinters(setup);
    }
  } else {
    // A filled second slot means a set of printers is already in use, and its first printer is
    // kept; otherwise the current printer is put in the first slot before the stored printers are
    // loaded.
    if (setup.slots[1].printer.empty()) setup.slots[0].printer = CurrentPrinter(d);
    LoadBalancedPrinters(setup);
  }
  if (EditBalancedPrinters(&d, setup) != 1) return;
  // Saved as soon as the dialog is accepted, before the question about the whole list, so a No
  // leaves the rows alone but still keeps the printers.
  SaveBalancedPrinters(setup);
  const std::string text = ToBalancedPrintersString(setup);
  if (!selected.empty()) SetColumn(list, selected, text);
  else if (AskApplyToAll("Printer Load Balancing")) SetColumn(list, AllRows(list), text);
}

void OnClearLoadBalancing(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  if (list.GetItemCount() == 0) {
    ui::ShowMessage("Please add some files to list first!");
    return;
  }
  const std::vector<int> selected = SelectedRows(list);
  // Only the text in the rows is emptied; the printers kept in the setup stay for the next time
  // the dialog opens.
  if (!selected.empty()) SetColumn(list, selected, "");
  else if (AskApplyToAll("Printer Load Balancing Clear")) SetColumn(list, AllRows(list), "");
}

// The window's round-robin state, kept beside its balanced printer table.
class RoundRobinHolder final : public QObject {
 public:
  // StateOf finds the holder by this name, so no other direct child of the window may carry it.
  // The window owns the holder and deletes it.
  explicit RoundRobinHolder(QObject* parent) : QObject(parent) { setObjectName("loadBalancingState"); }
  RoundRobinState state;
};

// Makes the state on first use and returns the same one from then on, so a caller need not care
// whether it exists yet.
RoundRobinState& StateOf(MainDialog& window) {
  auto* holder = window.findChild<RoundRobinHolder*>("loadBalancingState", Qt::FindDirectChildrenOnly);
  if (!holder) holder = new RoundRobinHolder(&window);
  return holder->state;
}

}  // namespace

int GetBalancedQueueCount(MainDialog& window, const std::string& printer) {
  window.SetStatusText("Load balancing, spooler queue count: " + printer);
  std::vector<spooler::JobInfo> jobs;
  // The queue is what is left to print, not the server's history.
  if (!spooler::SystemSpooler().ReadActiveJobs(printer, jobs)) return -1;
  return static_cast<int>(jobs.size());
}

void WaitForPrintsOnPrinter(MainDialog& window, int limit) {
  for (;;) {
    // The default printer is asked for again in every round, so a change while waiting is
    // followed.
    const std::string printer = spooler::SystemSpooler().GetDefaultDestination();
    const int count = GetBalancedQueueCount(window, printer);
    // With a limit of 3, a queue of 3 or more waits and one of 2 returns. A limit below 1 never
    // waits, and an unreadable queue (-1) counts as nothing to wait for.
    if (limit < 1 || count <= 0 || count < limit) return;
    window.SetStatusText("Waiting for " + std::to_string(limit) + " of " + std::to_string(count) +
                         " prints to finish on printer: " + printer);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Messages run between the rounds so that the window stays alive and a stop can come in; the
    // flag is therefore tested right after.
    ui::PumpMessages();
    if (g_bStop) return;
  }
}

void ParseBalancedPrinters(MainDialog& window, const std::string& balancedPrinters) {
  ParseBalancedPrinters(balancedPrinters, window.m_BalancedPrinterTable, StateOf(window));
}

std::string LoadBalancePrinter(MainDialog& window) {
  WindowBalancingHost host(window);
  // Calls the picking code's overload, told apart by its arguments. An empty result means no
  // printer could be used.
  if (!LoadBalancePrinter(window.m_BalancedPrinterTable, StateOf(window), OptionsOf(window), host)) {
    window.LoopHost().SendNetworkLogLine("Load balancing: no printer of the list can take the row");
    return {};
  }
  // The pick is made through the host, so the name of the chosen printer is read back from the
  // window's services.
  const std::string printer = CurrentPrinter(window);
  window.LoopHost().SendNetworkLogLine("Load balancing printers to printer: " + printer);
  return printer;
}

// Writes to every row without asking, unlike the menu command; an empty text clears the column.
void SetBalancedPrintersAllRows(MainDialog& window, const std::string& balancedPrinters) {
  SetColumn(*window.m_pFileList, AllRows(*window.m_pFileList), balancedPrinters);
}

void RoundRobinStart(MainDialog& window) { StateOf(window).start = true; }

int DoBalancedPrinterThreadModePRS(MainDialog& window, const std::string& printer, const std::string& prsPath) {
  Trace("DoBalancedPrinterThreadModePRS: " + printer + ", prs: " + prsPath);
  // The printer is part of the flag's name, so only loads for the same printer wait for each
  // other.
  BusyFlag flag("Tarnwick Printer Balance " + printer);
  const bool held = flag.Acquire(0, [] { ui::PumpMessages(); }, [] { return g_bStop.load(); });
  // Not held and no failure text means the wait was stopped, and the settings are then not loaded.
  if (!held && flag.Failure().empty()) {
    Trace("DoBalancedPrinterThreadModePRS: " + printer + ", stopped before the settings were loaded");
    return 0;
  }
  // A flag that cannot be used at all only loses the ordering between
  // workers: the settings are loaded all the same.
  if (!held) Trace("DoBalancedPrinterThreadModePRS: " + flag.Failure());
  int rc = window.m_pPrinterServices ? window.m_pPrinterServices->LoadPrinterSettings(prsPath) : -1;
  flag.Release();
  Trace("DoBalancedPrinterThreadModePRS: " + printer + ", ret: " + std::to_string(rc));
  // The load's own code goes to the trace alone; the return value is 0 however it ended.
  return 0;
}

bool SetVisViewPrinter(registry::RegistryStore& store, const std::string& printer) {
  // The key is never created here: without it the function gives false and writes nothing.
  if (!store.KeyExists(registry::Hive::CurrentUser, kVisViewKey)) return false;
  return store.SetValue(registry::Hive::CurrentUser, kVisViewKey, "PrinterName", printer);
}

void InstallLoadBalancingCommands(MainDialog& window) {
  ResetBalancedPrinters(window.m_LoadBalancingSetup);
  // Called for its side effect: the round-robin state is made now, together with the freshly reset
  // setup.
  StateOf(window);
  window.m_Commands.SetHandler(kLoadBalanceFiles, [&window] { OnPrinterLoadBalanceFiles(window); });
  window.m_Commands.SetHandler(kClearLoadBalancing, [&window] { OnClearLoadBalancing(window); });
}

}  // namespace tkr
