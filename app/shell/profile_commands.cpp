/*
 * Carries out the window's profile, quick job, reprint and printer settings file commands. The
 * profile and quick job tables are loaded on first use and then shared by menus, dialogs and
 * commands. A menu id is the table's first id plus a row index, and the handlers subtract it
 * again. Choosing a profile may replace the list, but otherwise only labels and colours rows; its
 * rules run when ApplyRowProfile is called for a row, through a target that writes to the window.
 */
#include "app/shell/profile_commands.h"
#include "app/shell/pdf_print_settings_commands.h"

#include <cstring>
#include <sys/stat.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QSystemTrayIcon>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/shell/help_file.h"
#include "app/shell/main_dialog.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/window_lock.h"
#include "printengine/pass/print_time_helpers.h"
#include "filelist/dialogs/profile_dialogs.h"
#include "settings/dialogs/small_prompts.h"
#include "app/shell/window_menus.h"
#include "printengine/pass/print_error_texts.h"
#include "settings/settings_lock.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "printengine/run_state.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"
#include "filelist/profile_rules.h"
#include "filelist/row_colors.h"
#include "printengine/pass/run_helpers.h"
#include "printers/main_printer_services.h"
#include "settings/profiles_setup.h"

namespace tkr {

namespace {

// Either kind of worker counts: both skip building the profile and quick job menus, and both take
// the fallback in AskCopies.
bool IsWorkerProcess() { return g_PrintWorkerMode != 0 || g_MonitorWorkerMode != 0; }

void Trace(const std::string& line) {
  if (SupportTraceOn()) SupportTrace(line + "\r\n");
}

void Tell(const std::string& text, const std::string& caption, ui::Icon icon = ui::Icon::Error) {
  ui::ShowMessage(ui::MessageRequest{text, caption, ui::Buttons::Ok, icon});
}

// Gives null without services and also when they are of another type, such as ones a test
// installed. The callers then skip the tray, colour or scale setting.
printers::PrinterSettingsObject* PrinterObject(MainDialog& d) {
  auto* services = dynamic_cast<printers::MainPrinterServices*>(d.m_pPrinterServices.get());
  return services ? &services->Object() : nullptr;
}

// Only asks whether the path exists, so a folder passes as well as a file; both can be sources for
// the list.
bool Readable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Replaces the list with the rows of `source` (a job file, a folder or a
// document). A source that is not there leaves the list as it was.
bool ReplaceListWith(MainDialog& d, const std::string& source) {
  if (!d.m_pFileListServices) return false;
  if (!Readable(source)) {
    Tell("Cannot open " + source + ": the list is left as it was.", "Tarnwick Rovadididi");
    return false;
  }
  // The old rows go only after both checks have passed. From here on the list is replaced, and the
  // caller is told true.
  d.m_pFileList->DeleteAllItems();
  d.m_nTotalItems = 0;
  d.m_pFileListServices->InsertItemsIntoList(source, 1, InsertColumns{});
  return true;
}

// What a matching rule changes, on the window's printer settings and list.
class WindowProfileTarget final : public ProfileActionTarget {
 public:
  // `processing` may be null; when given, the string must live as long as this target, which keeps
  // only the pointer.
  WindowProfileTarget(MainDialog& d, std::string* processing) : d_(d), processing_(processing) {}

  void SetDefaultPrinter(const std::string& printer) override {
    if (d_.m_pPrinterServices) d_.m_pPrinterServices->SetDefaultPrinter(printer);
  }
  void SetPrinterUsed(int row, const std::string& text) override { SetCell(row, col::kPrinterUsed, text); }
  void SetProcessingParameters(int row, const std::string& text) override {
    SetCell(row, col::kProcessingParameters, text);
    // The caller's copy is set even when the row is outside the list and SetCell wrote nothing.
    if (processing_) *processing_ = text;
  }
  void LoadPrinterSettings(const std::string& path) override {
    if (d_.m_pPrinterServices) d_.m_pPrinterServices->LoadPrinterSettings(path);
  }
  void LoadTrayFile(const std::string& path) override {
    if (auto* o = PrinterObject(d_); o && o->LoadTrayFile(path) != 1) Trace("Profile: tray not set from " + path);
  }
  void SetPaperOrientation(int v) override {
    if (d_.m_pPrinterServices) d_.m_pPrinterServices->SetPaperOrientation(v);
  }
  void SetPaperColor(int v) override {
    if (auto* o = PrinterObject(d_)) o->SetPaperColor(v);
  }
  void SetPaperScale(int v) override {
    if (auto* o = PrinterObject(d_)) o->SetPaperScale(v);
  }
  void SetPaperSize(int v) override {
    if (d_.m_pPrinterServices) d_.m_pPrinterServices->SetPaperSize(v);
  }
  void SetCopies(int v) override {
    if (d_.m_pPrinterServices) d_.m_pPrinterServices->SetCopies(v);
  }
  void SetDuplex(int v) override {
    if (d_.m_pPrinterServices) d_.m_pPrinterServices->SetDuplex(v);
  }
  // Gives the number entered in the dialog, or `fallback` when the dialog is cancelled.
  int AskCopies(int fallback) override {
    // No one to answer: the copies stay as the rule would leave them unasked.
    if (ui::IsSilent() || IsWorkerProcess()) {
      Trace("Profile: the number of copies was not asked for (no one to answer)");
      return fallback;
    }
    CopiesDialog dialog(&d_);
    return dialog.DoModal() != 0 ? dialog.m_nCopies : fallback;
  }
  std::string BuildProcessingParameters(const std::string& path) override {
    std::string params;
    if (BuildPdfPrintOptionString(path, params) != 1) Trace("Profile: cannot read " + path);
    return params;
  }
  void LoadProSettings(const std::string& path) override {
    // The maker's PDF printer keeps its settings in the Windows registry;
    // there is nothing to load them into here.
    Trace("Profile: " + path + " is a PDF printer settings file, which has no use on this system");
  }
  // The tkr:: is needed: inside the class the bare name finds this one-argument member, which
  // hides the free function.
  void LoadPdfPrintSettingsFile(const std::string& path) override { tkr::LoadPdfPrintSettingsFile(d_, path); }
  void SetSingleProcess(bool single) override {
    if (single) {
      g_multiThreadingDisable = 1;
    } else {
      // Leaving single process mode does not just clear the flag. The slot count is taken from the
      // run in a monitor worker and from the general setup elsewhere, and PrintsInOneProcess
      // decides from it. The window's own thread count is put back only outside a monitor worker.
      if (!g_MonitorWorkerMode) d_.m_nWorkerThreads = d_.m_GeneralSetup.rovadididiThreads;
      const int slots = g_MonitorWorkerMode ? d_.m_PrintRun.g_multiUseThreads : d_.m_GeneralSetup.rovadididiThreads;
      g_multiThreadingDisable = PrintsInOneProcess(0, slots);
    }
  }
  bool InMonitorWorker() override { return g_MonitorWorkerMode != 0; }

 private:
  void SetCell(int row, int column, const std::string& text) {
    ColorListCtrl* list = d_.m_pFileList;
    // With 3 rows, 0 to 2 are written, while -1 and 3 are ignored, so a rule may be applied
    // without a valid row.
    if (list && row >= 0 && row < list->GetItemCount()) list->SetItemText(row, column, text);
  }
  MainDialog& d_;
  std::string* processing_;
};

// Changes only the profile label and the background. `selectedOnly` goes by the highlighted rows,
// not by the "Yes" or "No" in the kSelected column. Redrawing is off during the loop, so an early
// return added there would leave the list frozen.
void RelabelRows(MainDialog& d, const std::string& title, uint32_t color, bool selectedOnly = false) {
  ColorListCtrl& list = *d.m_pFileList;
  list.SetRedraw(false);
  for (int row = 0; row < list.GetItemCount(); ++row) {
    if (selectedOnly && !list.IsRowSelected(row)) continue;
    list.SetItemText(row, col::kProfiling, title);
    SetRowBackground(list, row, color);
  }
  list.SetRedraw(true);
  list.viewport()->update();
}

}  // namespace

// The first call allocates the rows and then loads them; later calls return the same table, with
// whatever the setup dialog changed in it.
ProfilingSetup& WindowProfiles(MainDialog& d) {
  if (!d.m_pProfilingSetup) {
    d.m_pProfilingSetup = std::make_shared<ProfilingSetup>();
    d.m_pProfilingSetup->AllocProfiles();
    d.m_pProfilingSetup->LoadProfiles();
  }
  return *d.m_pProfilingSetup;
}

// Built once per window like the profiles, so the menu, the dialog and RunQuickJob all see the
// same rows.
QuickJobsSetup& WindowQuickJobs(MainDialog& d) {
  if (!d.m_pQuickJobsSetup) {
    d.m_pQuickJobsSetup = std::make_shared<QuickJobsSetup>();
    d.m_pQuickJobsSetup->AllocJobs();
    d.m_pQuickJobsSetup->LoadQuickJobs();
  }
  return *d.m_pQuickJobsSetup;
}

void RebuildProfilesMenu(MainDialog& d) {
  if (IsWorkerProcess()) return;
  std::vector<std::pair<int, std::string>> entries;
  // The id comes from the table index, not from the place in the menu. If rows 0 and 2 are listed,
  // their ids are the first id plus 0 and plus 2, so the handler finds the right row despite the
  // gap.
  for (const auto& [index, p] : WindowProfiles(d).Listed())
    entries.emplace_back(ProfilingSetup::kFirstMenuId + index, p->title);
  SetMenuEntries(d, "menuProfiles", entries);
  // The pop-up's entries carry the same ids but label the selected rows only.
  SetMenuEntries(d, "menuProfilesSelected", entries,
                 [&d](int id) { ApplyProfileToSelected(d, id - ProfilingSetup::kFirstMenuId); });
}

void RebuildQuickJobsMenu(MainDialog& d) {
  if (IsWorkerProcess()) return;
  std::vector<std::pair<int, std::string>> entries, tray;
  for (const auto& [index, j] : WindowQuickJobs(d).Listed()) {
    entries.emplace_back(QuickJobsSetup::kFirstMenuId + index, j->title);
    // The tray holds a subset under the same ids, so an id means the same job in both menus.
    if (j->AddMenu()) tray.emplace_back(QuickJobsSetup::kFirstMenuId + index, j->title);
  }
  SetMenuEntries(d, "menuQuickJobs", entries);
  SetMenuEntries(d, "menuTrayQuickJobs", tray);
}

void UseProfile(MainDialog& d, int index) {
  ProfilingSetup& table = WindowProfiles(d);
  if (index < 0 || index > table.LastIndex() || index >= ProfilingSetup::kMaxProfiles) return;
  // A copy, so the steps below do not depend on the table staying unchanged while the list is
  // replaced.
  const FileProfile p = table.Rows()[index];
  if (p.title.empty()) return;
  // A source that cannot be opened ends the command here, before the status text and current title
  // change. A profile without a source keeps the present rows.
  if (!p.jobsListFile.empty() && !ReplaceListWith(d, p.jobsListFile)) return;
  d.SetStatusText("Using Profile: " + p.title);
  d.m_strCurrentProfileTitle = p.title;
  // The colour is kept as decimal text: "255" becomes 255, and empty text becomes 0.
  RelabelRows(d, p.title, static_cast<uint32_t>(std::atol(p.color.c_str())));
}

// Takes away the current title, the labels and the colours. Printer settings that a profile's
// rules have already changed are not put back.
void OnProfileNone(MainDialog& d) {
  d.SetStatusText("Using Profile: None (Default)");
  d.m_strCurrentProfileTitle.clear();
  RelabelRows(d, "", rowcolor::kPlain);
}

// A negative index, as the "none" command passes, clears the label and colour of the highlighted
// rows. The window's current profile title stays as it is in either case.
void ApplyProfileToSelected(MainDialog& d, int index) {
  if (!d.m_pFileList) return;
  std::string title;
  uint32_t color = rowcolor::kPlain;
  if (index >= 0) {
    ProfilingSetup& table = WindowProfiles(d);
    if (index > table.LastIndex() || index >= ProfilingSetup::kMaxProfiles) return;
    const FileProfile& p = table.Rows()[index];
    if (p.title.empty()) return;  // a freed slot whose entry was still shown
    d.SetStatusText("Setting Profile: " + p.title);
    title = p.title;
    color = static_cast<uint32_t>(std::atol(p.color.c_str()));
  }
  RelabelRows(d, title, color, true);
}

void OnProfileSetup(MainDialog& d) {
  if (!CheckSettingsLock(d, kLockProfiling)) return;
  ProfilingSetupDialog dialog(WindowProfiles(d), &d);
  dialog.DoModal();
  // Rebuilt however the dialog ended, while OnQuickJobsSetup rebuilds only on a result of 1.
  RebuildProfilesMenu(d);
}

void OnQuickJobsSetup(MainDialog& d) {
  // The quick jobs are settings too: they ask for the lock of every area.
  if (!CheckSettingsLock(d, kLockAll)) return;
  QuickJobsSetupDialog dialog(WindowQuickJobs(d), &d);
  if (dialog.DoModal() != 1) return;
  RebuildQuickJobsMenu(d);
  if (d.m_pTray) d.UpdateTrayIcon();
}

std::string QuickJobMailSubject(const std::string& title) { return "Tarnwick Pro - Quick Job: " + title; }

std::string QuickJobMailBody(const std::string& title, const std::string& source, const std::string& printer,
                             int rows, std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char stamp[32];
  // The stamp is local time and takes 17 characters and a closing zero, well within the 32 bytes.
  std::strftime(stamp, sizeof stamp, "%m/%d/%y %H:%M:%S", &tm);
  return std::string("Date/Time: ") + stamp + "\r\nStatus: Quick Job: " + title + " Finished\r\nJob Filename: " +
         source + "\r\nPrinter Name: " + printer + "\r\nItems in list: " + IntToString(rows) + "\r\n";
}

// Loads the job's source into the list, then prints, mails and empties the list as the job's
// options ask. An unknown index, an empty source name or a source that cannot be opened ends it
// before any of these.
void RunQuickJob(MainDialog& d, int index) {
  QuickJobsSetup& table = WindowQuickJobs(d);
  if (index < 0 || index > table.LastIndex() || index >= QuickJobsSetup::kMaxJobs) return;
  const QuickJob job = table.Rows()[index];
  if (job.jobsListFile.empty()) return;
  if (!ReplaceListWith(d, job.jobsListFile)) return;
  // The job's wish to ask for copies holds for this print only: the general setting is raised, the
  // list printed and the old value put back. A return added in between would leave the prompt on.
  const int copiesPrompt = d.m_GeneralSetup.copiesPrompt;
  if (job.AskCopies()) d.m_GeneralSetup.copiesPrompt = 1;
  // Counted before printing, so the mail gives the number of rows that were loaded, whatever the
  // print pass does to the list.
  const int rows = d.m_pFileList->GetItemCount();
  if (job.AutoPrint() && d.m_pPrintEngineServices) d.m_pPrintEngineServices->PrintCurrentList();
  d.m_GeneralSetup.copiesPrompt = copiesPrompt;
  if (job.SendEmail()) {
    std::string printer =
        d.m_pPrinterServices ? d.m_pPrinterServices->GetPrinterName() : std::string(PrinterSettings::kNotSet);
    // At most 255 characters are used: an address text of 300 loses its last 45.
    std::string address = job.emailTo.substr(0, 255);
    if (SendWindowQuickJobMail(d, QuickJobMailBody(job.title, job.jobsListFile, printer, rows, std::time(nullptr)),
                               QuickJobMailSubject(job.title), address) != 1)
      Trace("Quick job \"" + job.title + "\": the summary mail to " + address + " was not sent");
  }
  // Emptied last, after the mail. A job that does not print by itself leaves its rows in the list
  // for the user.
  if (job.AutoPrint()) {
    d.m_pFileList->DeleteAllItems();
    d.m_nTotalItems = 0;
    d.RefreshControls();
  }
}

// The target and the rules live only for this call. `processingParameters` may be null; otherwise
// it receives the text a rule sets for the row, and is left alone when no rule does.
bool ApplyRowProfile(MainDialog& d, const std::string& title, const std::string& path, const std::string& printer,
                     int row, std::string* processingParameters) {
  WindowProfileTarget target(d, processingParameters);
  return ProfileRules(WindowProfiles(d), target).DoProfileSetup(title, path, printer, row);
}

void OnReprintSelected(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  std::vector<int> highlighted;
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.IsRowSelected(row)) highlighted.push_back(row);
  // With nothing highlighted the existing marks stay. Otherwise all rows are set to "No" before
  // the highlighted ones get "Yes": with rows 1 and 3 of five highlighted, 0, 2 and 4 end as "No".
  if (!highlighted.empty()) {
    for (int row = 0; row < list.GetItemCount(); ++row) list.SetItemText(row, col::kSelected, "No");
    for (int row : highlighted) {
      list.SetItemText(row, col::kSelected, "Yes");
      list.SetItemText(row, col::kStatus, "Ready.");
      ColorRowByState(list, row, list.GetItemText(row, col::kFilename), "", RowColorHooks{});
    }
  }
  if (d.m_pFileListServices) d.m_pFileListServices->UpdatePrintAsOneOption(list.GetItemCount(), 0, 0);
}

namespace {

// An empty result means the user cancelled, and both callers stop on it.
std::string ChoosePrsFile(MainDialog& d, bool save) {
  QFileDialog dialog(&d, save ? "Save Printer Settings File" : "Open Prs File");
  dialog.setNameFilters({"*.prs (*.prs)", "All Files *.* (*)"});
  // Added to a name typed without an ending, so "office" becomes "office.PRS".
  dialog.setDefaultSuffix("PRS");
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

void InstallProfileCommands(MainDialog& window) {
  MainDialog* w = &window;
  CommandRegistry& c = window.m_Commands;
  c.SetHandler(33075, [w] { OnProfileSetup(*w); });
  c.SetHandler(33076, [w] { OnProfileNone(*w); });
  // The range holds kMaxProfiles ids, hence the -1 at its end. UseProfile still checks the index,
  // as fewer rows may be in use.
  c.SetRangeHandler(ProfilingSetup::kFirstMenuId, ProfilingSetup::kFirstMenuId + ProfilingSetup::kMaxProfiles - 1,
                    [w](int id) { UseProfile(*w, id - ProfilingSetup::kFirstMenuId); });
  c.SetHandler(33079, [w] { ApplyProfileToSelected(*w, -1); });
  c.SetHandler(33069, [w] { OnQuickJobsSetup(*w); });
  c.SetRangeHandler(QuickJobsSetup::kFirstMenuId, QuickJobsSetup::kFirstMenuId + QuickJobsSetup::kMaxJobs - 1,
                    [w](int id) { RunQuickJob(*w, id - QuickJobsSetup::kFirstMenuId); });
  c.SetHandler(33068, [w] { OnReprintSelected(*w); });
  c.SetHandler(32809, [w] {
    w->UpdateData(true);
    w->UpdateData(false);
    if (!w->m_pPrinterServices) return;
    std::string path = ChoosePrsFile(*w, true);
    if (path.empty()) return;
    // A name of 254 characters is still saved; one of 255 is refused before any file is written.
    if (path.size() > 254) {
      Tell("The name is longer than 254 characters, nothing was saved: " + path, "Save Prs File Error");
      return;
    }
    // The result is a system error number, with 0 for success, so strerror can word it.
    if (int error = w->m_pPrinterServices->SavePrinterSettings(path); error != 0)
      Tell("The printer settings could not be saved to " + path + ": " + std::strerror(error), "Save Prs File Error");
  });
  c.SetHandler(32810, [w] {
    if (!w->m_pPrinterServices) return;
    std::string path = ChoosePrsFile(*w, false);
    if (path.empty() || path.size() > 254) return;
    // Three outcomes: above 0 is an error number for PrintErrorText, kDamagedFile gets its own
    // message, and any other value of 0 or below counts as loaded.
    int result = w->m_pPrinterServices->LoadPrinterSettings(path);
    if (result <= 0 && result != printers::PrinterSettingsObject::kDamagedFile)
      w->SetStatusText("Printer set to: " + w->m_pPrinterServices->GetPrinterName());
    else
      Tell(result > 0 ? PrintErrorText(result) : "The file is not a printer settings file: " + path,
           "Set Prs File Error");
  });
  // "Print pdf's as one file": the next print pass reads the box's value.
  if (window.m_pPrintAsOne)
    QObject::connect(window.m_pPrintAsOne, &QCheckBox::clicked, &window, [w] { w->UpdateData(true); });
}

}  // namespace tkr
