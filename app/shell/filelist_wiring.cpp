#include "app/shell/filelist_wiring.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "printengine/methods/addon_module.h"
#include "app/shell/archive_wiring.h"
#include "app/shell/colour_printer_commands.h"
#include "app/shell/separator_commands.h"
#include "app/shell/pdf_print_settings_in_force.h"
#include "core/argument_table.h"
#include "app/shell/conversion_wiring.h"
#include "app/shell/help_file.h"
#include "app/shell/list_commands.h"
#include "app/shell/scan_window.h"
#include "app/shell/main_dialog.h"
#include "app/shell/office_password_thread.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/profile_commands.h"
#include "settings/profiles_setup.h"
#include "app/shell/status_popups.h"
#include "app/shell/wqx_job_wiring.h"
#include "platform/core/ascii_case.h"
#include "settings/default_setups.h"
#include "platform/core/shortcut.h"
#include "core/program.h"
#include "logs/log_services.h"
#include "app/shell/services.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"
#include "filelist/file_name_pattern.h"
#include "filelist/file_rows.h"
#include "filelist/list_sort.h"
#include "filelist/row_colors.h"
#include "platform/ui/message_pump.h"

namespace tkr {

namespace {

// The list service with the window's file-name profile: rows added while
// one is chosen use it.
class WindowFileListService final : public FileListService {
 public:
  WindowFileListService(MainDialog& d, FileListEnvironment env) : FileListService(std::move(env)), d_(d) {}
  // Rows added while a profile is chosen use it.
  int InsertItemsIntoList(const std::string& path, int selected, const InsertColumns& columns) override {
    if (!columns.profiling.empty() || d_.m_strCurrentProfileTitle.empty())
      return FileListService::InsertItemsIntoList(path, selected, columns);
    InsertColumns withProfile = columns;
    withProfile.profiling = d_.m_strCurrentProfileTitle;
    return FileListService::InsertItemsIntoList(path, selected, withProfile);
  }

 private:
  MainDialog& d_;
};

InsertSettings SettingsOf(const MainDialog& d) {
  const GeneralSetup& g = d.m_GeneralSetup;
  InsertSettings s;
  s.noPdfPages = g.noPdfPages != 0;
  s.pageMask = g.pageMask != 0;
  s.alwaysMoveTo = g.alwaysMoveTo != 0;
  s.moveToDlg = g.moveToDlg;
  s.printPriority = g.printPriority;
  s.alwaysAppend = g.alwaysAppend != 0;
  s.quietMode = g.quietMode != 0;
  s.zip.dontExtract = g.extractZip;
  s.zip.dontDelete = g.deleteZipFiles;
  s.pdfOpenPassword = d.m_PdfPrintSettings.openPassword;
  if (d.m_pDefaultAddonSetup) s.commandLineAddonParameters = d.m_pDefaultAddonSetup->commandLineParameters;
  if (d.m_pDefaultProcessingSetup)
    s.commandLineProcessingParameters = d.m_pDefaultProcessingSetup->commandLineParameters;
  return s;
}

bool MonitorRuns(const MainDialog& d) { return d.m_MonitorSetup.monitor != 0; }

// The plug-ins asked whether they claim a file, in their fixed order.
struct ClaimingAddon {
  AddonModule MainDialog::*module;
  bool countsPages;
  bool setsParams;         // its default parameters go in before the count, with "Calculating"
  bool watchesPasswords;   // it counts in an Office program
  bool defaultOutsideWorkersOnly;
};

constexpr ClaimingAddon kClaimingAddons[] = {
    {&MainDialog::m_AddonMSG, false, false, false, false},
    {&MainDialog::m_AddonPST, false, false, false, false},
    {&MainDialog::m_AddonPDF, false, false, false, false},
    {&MainDialog::m_AddonDOC, true, true, true, false},
    {&MainDialog::m_AddonPUB, true, true, true, false},
    {&MainDialog::m_AddonPPT, true, true, true, false},
    {&MainDialog::m_AddonEXCEL, true, false, true, false},
    {&MainDialog::m_AddonFAX, false, false, false, false},
    {&MainDialog::m_AddonHTML, false, false, false, false},
    {&MainDialog::m_AddonXML, false, false, false, false},
    {&MainDialog::m_AddonSolidEdge, false, false, false, false},
    {&MainDialog::m_AddoneDrawings, false, false, false, false},
    {&MainDialog::m_AddonDWF, false, false, false, false},
    {&MainDialog::m_AddonEML, false, false, false, false},
    {&MainDialog::m_AddonDWGTrueView, false, false, false, false},
    {&MainDialog::m_AddonINDD, false, false, false, false},
    {&MainDialog::m_AddonTIFF, true, false, false, true},
    {&MainDialog::m_AddonIMG, false, false, false, true},
};

// The default parameter text of an add-on type (column 7 of a new row).
std::string DefaultAddonParameters(const MainDialog& d, const AddonModule& module) {
  static const std::pair<AddonModule MainDialog::*, DefaultAddonSetup::Type> kTypes[] = {
      {&MainDialog::m_AddonMSG, DefaultAddonSetup::MSG},
      {&MainDialog::m_AddonPST, DefaultAddonSetup::PST},
      {&MainDialog::m_AddonPDF, DefaultAddonSetup::PDF},
      {&MainDialog::m_AddonIMG, DefaultAddonSetup::IMG},
      {&MainDialog::m_AddonHTML, DefaultAddonSetup::HTML},
      {&MainDialog::m_AddonXML, DefaultAddonSetup::XML},
      {&MainDialog::m_AddonTIFF, DefaultAddonSetup::TIFF},
      {&MainDialog::m_AddonDOC, DefaultAddonSetup::DOC},
      {&MainDialog::m_AddonPUB, DefaultAddonSetup::PUB},
      {&MainDialog::m_AddonEXCEL, DefaultAddonSetup::EXCEL},
      {&MainDialog::m_AddonFAX, DefaultAddonSetup::FAX},
      {&MainDialog::m_AddonSolidEdge, DefaultAddonSetup::SOLIDEDGE},
      {&MainDialog::m_AddoneDrawings, DefaultAddonSetup::EDRAWINGS},
      {&MainDialog::m_AddonDWGTrueView, DefaultAddonSetup::DWGTRUEVIEW},
      {&MainDialog::m_AddonEML, DefaultAddonSetup::EML},
      {&MainDialog::m_AddonDWF, DefaultAddonSetup::DWF},
      {&MainDialog::m_AddonPPT, DefaultAddonSetup::PPT},
      {&MainDialog::m_AddonINDD, DefaultAddonSetup::INDD},
  };
  if (!d.m_pDefaultAddonSetup) return {};
  for (const auto& [member, type] : kTypes)
    if (&(d.*member) == &module) return d.m_pDefaultAddonSetup->Text(type);
  return {};
}

bool Claims(AddonModule& module, const std::string& path) {
  auto* isFileType = module.EntryAs<int(char*)>("IsFileType");
  AddonTextBuffer name(path);
  return isFileType && isFileType(name.bytes) != 0;
}

// The processing add-ons' defaults for a row that is or becomes a PDF (the
// only rows this is asked for): the forms text when the forms add-on claims
// the file, then the PDF text when the PDF processing add-on accepts it,
// which it does for every file converted to PDF; the later one wins.
std::string ProcessingDefaults(MainDialog& d, const std::string& path) {
  if (!d.m_pDefaultProcessingSetup) return {};
  const DefaultProcessingSetup& setup = *d.m_pDefaultProcessingSetup;
  std::string text;
  if (!setup.forms.empty() && d.m_AddonProcessingForms.Loaded() && Claims(d.m_AddonProcessingForms, path))
    text = setup.forms;
  const bool pdfName = path.size() >= 4 && AsciiLower(path.substr(path.size() - 4)) == ".pdf";
  if (!setup.pdf.empty() && d.m_AddonProcessingPDF.Loaded() && (!pdfName || Claims(d.m_AddonProcessingPDF, path)))
    text = setup.pdf;
  return text;
}

std::vector<AddonClaim> AddonClaimsOf(MainDialog& d, const std::string& path) {
  std::vector<AddonClaim> claims;
  const bool worker = g_PrintWorkerMode != 0;
  for (const ClaimingAddon& a : kClaimingAddons) {
    AddonModule& module = d.*a.module;
    if (!module.Loaded()) continue;
    auto* isFileType = module.EntryAs<int(char*)>("IsFileType");
    AddonTextBuffer name(path);
    if (!isFileType || isFileType(name.bytes) == 0) continue;
    AddonClaim claim;
    if (!(a.defaultOutsideWorkersOnly && worker)) claim.defaultParameters = DefaultAddonParameters(d, module);
    auto* getPageCount = module.EntryAs<int(char*)>("GetPageCount");
    if (a.countsPages && getPageCount) {
      auto* setParams = a.setsParams ? module.EntryAs<void(const char*)>("SetParams") : nullptr;
      std::string params = claim.defaultParameters;
      claim.countPages = [getPageCount, setParams, params, path] {
        if (setParams && !params.empty()) setParams(params.c_str());
        AddonTextBuffer file(path);
        return getPageCount(file.bytes);
      };
      claim.showCalculating = a.setsParams;
      claim.watchOfficePasswords = a.watchesPasswords;
    }
    claims.push_back(std::move(claim));
  }
  return claims;
}

// The MSG add-on's entry for each e-mail sort code.
const char* EmailKeyEntry(int code) {
  switch (code) {
    case sortcode::kEmailSubject: return "GetEmailSubject";
    case sortcode::kEmailFrom: return "GetEmailSentFrom";
    case sortcode::kEmailTo: return "GetEmailSentTo";
    case sortcode::kEmailSubmitTime: return "GetEmailSubmitTime";
    case sortcode::kEmailCreationTime: return "GetEmailCreationTime";
    case sortcode::kEmailReceiptTime: return "GetEmailReciptTime";
    case sortcode::kEmailDeliveryTime: return "GetEmailMessageDeliveryTimeSent";
    default: return nullptr;
  }
}

std::optional<std::string> AddonSortKey(MainDialog& d, int code, const std::string& text) {
  AddonTextBuffer cell(text);
  if (code == sortcode::kCustomAddon) {
    auto* customSort = d.m_AddonCustom.EntryAs<void(char*, char*)>("CustomSort");
    if (!customSort) return std::nullopt;
    // The module reads the file name from the key buffer as well as from its
    // first argument, and writes its key over it.
    char key[256] = {};
    std::memcpy(key, cell.bytes, sizeof key - 1);
    customSort(cell.bytes, key);
    key[sizeof key - 1] = '\0';
    return std::string(key);
  }
  const char* entryName = EmailKeyEntry(code);
  auto* entry = entryName ? d.m_AddonMSG.EntryAs<const char*(char*)>(entryName) : nullptr;
  if (!entry) return std::nullopt;
  const char* key = entry(cell.bytes);
  return std::string(key ? key : "");
}

bool MsgAddonReady(MainDialog& d) {
  auto* version = d.m_AddonMSG.EntryAs<double()>("GetAddonVersion");
  return version && version() >= kMsgAddonSortVersion;
}

std::function<void(const std::string&)>& WebPageOpener() {
  static std::function<void(const std::string&)> opener;
  return opener;
}

void OpenWebPage(const std::string& address) {
  if (WebPageOpener()) return WebPageOpener()(address);
  std::string why;
  if (!OpenWithDesktop(address, &why) && SupportTraceOn())
    SupportTrace("Cannot open " + address + ": " + why + "\r\n");
}

void TellMsgAddonMissing() {
  ui::ShowMessage(ui::MessageRequest{std::string(kMsgAddonMissingText) + kAddonPageAddress, ProgramCaption(),
                                     ui::Buttons::Ok, ui::Icon::Warning});
  OpenWebPage(kMsgAddonPageAddress);
}

std::unique_ptr<FileListServices> Build(MainDialog& d) {
  FileListEnvironment env;
  env.list = d.m_pFileList;
  env.icons = &d.m_FileIconList;
  env.printAsOne = d.m_pPrintAsOne;
  // The list offers the merge when a pair of rows qualifies; the start
  // commands merge only on that offer.
  env.setPrintAsOne = [&d](bool on) { d.m_PrintRun.printAsOne = on ? 1 : 0; };
  env.monitorAppendAll = [&d] { return d.m_PrintRun.m_monAppendAll != 0; };
  env.settings = [&d] { return SettingsOf(d); };
  env.nextInsertPosition = []() -> int& { return g_atEnd; };
  env.replaceRow = [&d] { return d.m_nReplaceRow; };
  // "Total Items" follows the list at once, whoever added the rows (the
  // command line, a drop, a hand-over from another start).
  env.setItemCount = [&d](int n) {
    d.m_nTotalItems = n;
    if (d.m_pTotalItemsEdit) d.m_pTotalItemsEdit->setText(QString::number(n));
  };
  env.hooks.monitorRunning = [&d] { return MonitorRuns(d); };
  env.dashN.arguments = [] {
    std::vector<std::string> args;
    for (int i = 1; i < g_ArgCount; ++i) args.push_back(Argument(i));
    return args;
  };
  env.dashN.noDefaultPrinter = [&d] {
    d.m_PrinterSettings.noDefaultPrinter = true;
    d.m_bDashN = true;
  };
  env.hooks.schedulerRunning = [&d] { return d.m_bSchedulerActive != 0; };
  env.hooks.scheduleMoveFolder = [&d] { return d.m_bScheduledMoveTo ? d.m_strScheduledMoveTo : std::string(); };
  env.hooks.isWorker = [] { return g_PrintWorkerMode != 0 || g_MonitorWorkerMode != 0; };
  env.hooks.pumpMessages = [] { ui::PumpMessages(); };
  env.hooks.trace = [](const std::string& line) { SupportTrace(line); };
  env.hooks.report = [&d](const std::string& text) { d.SetStatusText(text); };
  // A list file refused while lists were read fails like a row: the run
  // does not end clean, and its line goes to error.log when failed rows do.
  env.hooks.logError = [&d](const std::string& file, const std::string& namedIn, const std::string& text) {
    ++d.m_nListRowsRefused;
    if (!d.m_GeneralSetup.errorLog && !MonitorRuns(d)) return;
    d.m_LogWriters.LogPrintError(file, namedIn, text,
                                 d.m_pPrinterServices ? d.m_pPrinterServices->GetPrinterName() : std::string());
  };
  // A list file a monitor pass read goes where a printed file of the row goes.
  env.hooks.moveListFile = [&d](const std::string& path, const std::string& moveTo, const std::string& from) {
    PrintEngineParts* parts = WindowEngineParts(d);
    PrintRunState* run = WindowPrintRunState(d);
    if (!parts || !run) return;
    std::string target = moveTo;
    if (!target.starts_with("tkrdelete") && !target.ends_with('/') && !target.ends_with('\\')) target += '/';
    const std::size_t slash = path.find_last_of('/');
    const std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    // The list was read in this process, which moves it whatever worker took the last row.
    const unsigned char handed = run->RowHandedToWorker;
    run->RowHandedToWorker = 0;
    parts->CheckForFileOnMove(path, target, title, from, -1, 0, -1);
    run->RowHandedToWorker = handed;
  };
  env.hooks.networkLog = [&d](const std::string& line) {
    if (d.m_pLogServices) d.m_pLogServices->SendNetworkLogLine(line);
  };
  env.hooks.resolveShortcut = [&d](const std::string& link) -> std::optional<std::string> {
    std::string target;
    if (d.m_ShortcutResolver.ResolveShortcut(link, target) != 0) return std::nullopt;
    return target;
  };
  env.hooks.scanFolder = [&d](const std::string& folder) {
    if (d.m_pFileListServices) d.m_pFileListServices->DoScanDir(folder, "", 1, 0, 0);
  };
  InstallArchiveHooks(d, env.hooks);
  env.hooks.addonClaims = [&d](const std::string& path) { return AddonClaimsOf(d, path); };
  InstallWqxJobHooks(d, env.hooks);
  // Each option column goes to the working copy it overrides.
  env.hooks.applyRowOptions = [&d](const std::string& color, const std::string& separator,
                                   const std::string& pdfPrint) {
    ApplyColorOptions(d, color);
    ApplySeparatorOptions(d, separator);
    ApplyPdfPrintSettings(d, pdfPrint);
  };
  env.hooks.processingDefaults = [&d](const std::string& path) { return ProcessingDefaults(d, path); };
  env.hooks.convertsToPdf = [&d](const std::string& ext4, const std::string& name) {
    return CheckToConvert(d, ext4, name, kConvertAny);
  };
  auto watcher = std::make_shared<OfficePasswordWatcher>(d);
  env.hooks.startOfficePasswordWatcher = [watcher] { watcher->Start(); };
  env.hooks.stopOfficePasswordWatcher = [watcher] { watcher->Stop(); };
  env.hooks.colors = WindowRowColorHooks(d);
  env.hooks.processingWindow.pumpMessages = env.hooks.pumpMessages;
  // One processing window serves the page counts that follow each other: a
  // listed folder of PDFs would otherwise build, show and destroy a window
  // for every file, which cost more than counting the pages. A close lets
  // the window go once control is back in the event loop with no count begun
  // since. The window is the main window's child: Qt may delete it first.
  // Its file name changes at most every 40 ms, as often as a long listing
  // lets window messages run: a name drawn for every file costs more than
  // the count.
  struct ProcessingWindowUse {
    QPointer<ProcessingProgress> window;
    bool counting = false;
    bool closeQueued = false;
    std::chrono::steady_clock::time_point named{};
  };
  auto processing = std::make_shared<ProcessingWindowUse>();
  env.hooks.processingWindow.open = [&d, processing](const std::string& path) {
    processing->counting = true;
    const auto now = std::chrono::steady_clock::now();
    if (processing->window) {
      if (now - processing->named < std::chrono::milliseconds(40)) return;
      processing->window->SetFile(path);
      processing->named = now;
      return;
    }
    processing->window = new ProcessingProgress(&d);
    processing->window->SetFile(path);
    processing->named = now;
    processing->window->show();
  };
  env.hooks.processingWindow.close = [&d, processing] {
    processing->counting = false;
    if (processing->closeQueued) return;
    processing->closeQueued = true;
    QTimer::singleShot(0, &d, [processing] {
      processing->closeQueued = false;
      if (processing->counting || !processing->window) return;
      delete processing->window.data();
    });
  };
  env.hooks.processingWindow.folderScanShowing = [&d] { return d.m_bScanWindowInUse != 0; };
  // The parts other areas build are looked up when used, so they may be
  // filled after the window is made.
  env.matchFileNamePattern = [](const std::string& pattern, const std::string& path) {
    if (ListDialogs().matchFileNamePattern) return ListDialogs().matchFileNamePattern(pattern, path);
    return MatchFileNamePattern(PatternSubject(path), pattern);
  };
  // The Scanning window of the window, unless a test put its own in place.
  auto scope = std::make_shared<std::unique_ptr<ScanWindowScope>>();
  env.scanWindow.open = [&d, scope](const std::string& f, bool hideHint) {
    if (ListDialogs().scanWindow.open) return ListDialogs().scanWindow.open(f, hideHint);
    if (!*scope) *scope = std::make_unique<ScanWindowScope>(d, f, hideHint);
  };
  env.scanWindow.close = [scope] {
    if (ListDialogs().scanWindow.close) return ListDialogs().scanWindow.close();
    scope->reset();
  };
  env.scanWindow.isOpen = [scope] {
    if (ListDialogs().scanWindow.isOpen) return ListDialogs().scanWindow.isOpen();
    return *scope != nullptr;
  };
  env.scanWindow.stopPressed = [&d] {
    if (ListDialogs().scanWindow.stopPressed) return ListDialogs().scanWindow.stopPressed();
    return d.m_pScanningStatus && d.m_pScanningStatus->StopRequested();
  };
  env.scanWindow.showFolder = [&d](const std::string& f) {
    if (ListDialogs().scanWindow.showFolder) return ListDialogs().scanWindow.showFolder(f);
    if (d.m_pScanningStatus) d.m_pScanningStatus->SetFolder(f);
  };
  env.bulkLoad = WindowBulkLoadHooks(d);
  env.jobs = WindowJobListHooks(d);
  env.snapshots = WindowSnapshotHooks(d);
  env.sortDescending = &d.m_bSortDescending;
  env.sort.monitorRunning = [&d] { return MonitorRuns(d); };
  env.sort.statusText = [&d](const std::string& text) { d.SetStatusText(text); };
  env.sort.recolorRow = [&d](int row) { ColorWindowRow(d, row); };
  env.sort.addonKey = [&d](int code, const std::string& text) { return AddonSortKey(d, code, text); };
  env.sort.msgAddonReady = [&d] { return MsgAddonReady(d); };
  env.sort.msgAddonMissing = [] { TellMsgAddonMissing(); };
  return std::make_unique<WindowFileListService>(d, std::move(env));
}

}  // namespace

RowColorHooks WindowRowColorHooks(MainDialog& d) {
  RowColorHooks hooks;
  hooks.pumpMessages = [] { ui::PumpMessages(); };
  hooks.profileColor = [&d](const std::string& title) -> std::optional<uint32_t> {
    if (!d.m_pProfilingSetup) return std::nullopt;  // not loaded before the start-up
    const ProfilingSetup& table = *d.m_pProfilingSetup;
    int row = table.Find(title);
    if (row < 0) return std::nullopt;
    return static_cast<uint32_t>(std::atol(table.Rows()[row].color.c_str()));
  };
  hooks.stopOnError = [&d] { return d.m_bStopOnError != 0; };
  hooks.stop = [&d] {
    g_bStop = true;
    d.SetStatusText("Stopped due to previous error and error control file set!");
    if (SupportTraceOn())
      SupportTrace("Stopped due to previous error and error control file set (onerrorstop.control)!\r\n");
  };
  return hooks;
}

void ColorWindowRow(MainDialog& d, int row) {
  ColorListCtrl& list = *d.m_pFileList;
  if (row < 0 || row >= list.GetItemCount()) return;
  ColorRowByState(list, row, list.GetItemText(row, col::kFilename), list.GetItemText(row, col::kStatus),
                  WindowRowColorHooks(d));
}

void SetWebPageOpener(std::function<void(const std::string&)> opener) { WebPageOpener() = std::move(opener); }

void InstallFileListServices() {
  ShellServices& s = Services();
  if (!s.fileList) s.fileList = Build;
}

void InstallSortCommands(MainDialog& window) {
  MainDialog* w = &window;
  CommandRegistry& c = window.m_Commands;
  c.SetHandler(32796, [w] {
    if (w->m_pFileListServices) w->m_pFileListServices->OnRefreshAll();
  });
  c.SetHandler(32781, [w] {
    if (w->m_pFileListServices) w->m_pFileListServices->OnRefreshPageCounts();
  });
  // Each pair: "Ascending" with the first id, "Descending" with the next.
  struct Pair {
    int ascendingId;
    int code;
  };
  for (const Pair& p : {Pair{33131, sortcode::kTitle}, Pair{33133, sortcode::kTitleLettersThenNumbers},
                        Pair{33135, sortcode::kTitleLetters}, Pair{33137, sortcode::kTitleNumbers},
                        Pair{33139, col::kFilename}, Pair{33141, sortcode::kExtension}, Pair{33143, col::kSelected},
                        Pair{33145, sortcode::kPages}, Pair{33147, col::kStatus}, Pair{33149, col::kCreatedDate},
                        Pair{33151, col::kModifiedDate}, Pair{33153, sortcode::kEmailDeliveryTime},
                        Pair{33155, sortcode::kEmailCreationTime}, Pair{33157, sortcode::kEmailSubmitTime},
                        Pair{33159, sortcode::kEmailReceiptTime}, Pair{33161, sortcode::kEmailFrom},
                        Pair{33163, sortcode::kEmailTo}, Pair{33165, sortcode::kEmailSubject}}) {
    const int code = p.code;
    c.SetHandler(p.ascendingId, [w, code] {
      if (w->m_pFileListServices) w->m_pFileListServices->SortAscending(code);
    });
    c.SetHandler(p.ascendingId + 1, [w, code] {
      if (w->m_pFileListServices) w->m_pFileListServices->SortDescending(code);
    });
  }
}

void PreparePrintList(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  list.SetRedraw(false);
  const bool monitoring = d.m_MonitorSetup.monitor != 0;
  for (int row = 0; row < list.GetItemCount();) {
    if (!(monitoring && list.GetItemText(row, col::kSelected) == "No")) {
      std::string status = list.GetItemText(row, col::kStatus);
      if (status != "Portfolio" && !IsReadyStatus(status)) list.SetItemText(row, col::kStatus, "Ready");
    }
    std::string name = list.GetItemText(row, col::kFilename);
    // A merged file left from an earlier run goes; a print worker's merged
    // file is the document it was started to print.
    if (!g_PrintWorkerMode &&
        (name.find("/TKRMerged_") != std::string::npos || name.find("\\TKRMerged_") != std::string::npos)) {
      list.DeleteItem(row);  // the row that takes its place is looked at next
      continue;
    }
    if (name.find("appendallpdfs.control") != std::string::npos) {
      // The run has already taken its copy of the window's switches: the
      // run's own merge state is switched on too, or the list would print
      // one document at a time while the box says otherwise.
      d.m_PrintRun.printAsOne = 1;
      d.m_PrintRun.m_appendAll = 1;
      d.m_nPrintAsOne = 1;
      if (d.m_pPrintAsOne) d.m_pPrintAsOne->setChecked(true);
      d.RefreshControls();
    }
    ++row;
  }
  list.SetRedraw(true);
}

}  // namespace tkr
