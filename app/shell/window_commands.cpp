/*
 * Carries out the main window's commands on logs, list rows, settings dialogs and outside
 * programs. InstallWindowCommands ties command ids to the handlers above it, which reach the
 * window through a plain pointer, so the window must outlive them. Files, web pages and the bug
 * report mail go through OpenOnDesktop, which starts the opener named in CommandPrograms and waits
 * a short time for its verdict. Handlers that mark, insert or drop rows work on the file list
 * directly and then bring the print-as-one option, and mostly the item count too, up to date.
 */
#include "app/shell/window_commands.h"

#include "platform/core/percent_encoding.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDialog>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QVBoxLayout>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_set>

#include "app/shell/debug_start.h"
#include "app/shell/help_file.h"
#include "app/shell/main_dialog_loop.h"
#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "core/web_addresses.h"
#include "core/support_trace.h"
#include "logs/system_info.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "core/string_table.h"
#include "filelist/list_edit.h"
#include "filelist/list_sort.h"
#include "monitor/dialogs/email_options_dialog.h"
#include "monitor/remote/source_host.h"
#include "platform/ui/message_pump.h"
#include "platform/process/process.h"
#include "platform/registry/registry_store.h"

namespace tkr {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSeparatorRow = "-------Separator-------";
constexpr const char* kVideoFile = "videos/GettingStarted_SimplePrinting.avi";
// How long an opener may take to say whether it could open its target.
constexpr std::chrono::seconds kOpenerVerdict{5};

void Tell(const std::string& text, ui::Icon icon = ui::Icon::Warning, const std::string& caption = ProgramCaption()) {
  ui::ShowMessage(ui::MessageRequest{text, caption, ui::Buttons::Ok, icon});
}

bool Ask(const std::string& text) {
  return ui::ShowMessage(ui::MessageRequest{text, ProgramCaption(), ui::Buttons::YesNo, ui::Icon::Question},
                         ui::Answer::Yes) == ui::Answer::Yes;
}

void OpenPage(const std::string& address) {
  std::string why;
  if (!OpenOnDesktop(address, &why)) Tell("Can't open " + address + ": " + why);
}

// ---------------------------------------------------------------- logs

void ClearLog(MainDialog& d, const char* name) {
  // Emptied under the log's busy flag: a line another process is writing
  // goes in whole, before or after.
  if (!d.m_LogWriters.PrepareLogFile(name, true))
    Tell("Can't clear " + d.m_LogWriters.LogPath(name) +
         ": it could not be opened for writing, or another process of the program kept it busy.");
}

// The marker carries no content: the file being there is the whole message, so it is closed
// without a write. A marker still lying there from an earlier request is simply used again.
void TellServiceToReload() {
  const std::string path = SettingsFile("reload");
  // With O_NOFOLLOW a symbolic link in the marker's place makes the open fail, instead of emptying
  // the file it points to. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    Tell("The service was not told to reload: the marker file " + path + " could not be made (" +
         std::strerror(errno) + ").");
    return;
  }
  ::close(fd);
  Tell("Ok done!, The NT service should reload the settings in the next 30 seconds.", ui::Icon::Information);
}

// ---------------------------------------------------------------- rows

enum class Mark { Yes, No, Toggle };

// Toggle turns only an exact "Yes" into "No"; an empty cell or any other text becomes "Yes".
// Drawing is off during the loop, so a long list is painted once and not for each row.
void MarkAll(MainDialog& d, Mark mark) {
  ColorListCtrl& list = *d.m_pFileList;
  list.SetRedraw(false);
  for (int row = 0; row < list.GetItemCount(); ++row) {
    std::string now = list.GetItemText(row, col::kSelected);
    bool yes = mark == Mark::Yes || (mark == Mark::Toggle && now != "Yes");
    list.SetItemText(row, col::kSelected, yes ? "Yes" : "No");
  }
  list.SetRedraw(true);
  // Marking changes no row count, so the full RefreshItemCount is not needed here.
  if (d.m_pFileListServices) d.m_pFileListServices->UpdatePrintAsOneOption(list.GetItemCount(), 0, 0);
}

// selectedRows() gives only rows selected across all their columns; a row with a few selected
// cells is left as it is.
void MarkHighlighted(MainDialog& d, bool yes) {
  ColorListCtrl& list = *d.m_pFileList;
  for (const QModelIndex& index : list.selectionModel()->selectedRows())
    list.SetItemText(index.row(), col::kSelected, yes ? "Yes" : "No");
  RefreshItemCount(d);
}

void SelectAll(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  // An empty list has no last row: the range below would end at row -1.
  if (list.GetItemCount() == 0) return;
  // One range for the whole list: a row at a time is slow on long lists.
  QItemSelection all(list.model()->index(0, 0),
                     list.model()->index(list.GetItemCount() - 1, std::max(0, list.columnCount() - 1)));
  // Rows widens the range to whole rows, which is what selectedRows() in the other handlers looks
  // for.
  list.selectionModel()->select(all, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool IsWebAddress(const std::string& name) { return name.find("://") != std::string::npos; }

// Opens the highlighted entries one after the other. Each may hold the loop for as long as
// OpenOnDesktop waits, and the failures are gathered so that the user gets one message at the end
// and not one per file.
void OpenSelectedFiles(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  std::vector<int> rows;
  for (const QModelIndex& index : list.selectionModel()->selectedRows()) rows.push_back(index.row());
  // The selection model promises no order; sorting makes the files open from the top of the list
  // down.
  std::sort(rows.begin(), rows.end());
  SupportTrace("OnActionOpenfile()\r\n");
  SupportTrace("GetSelectedCount: " + std::to_string(rows.size()) + "\r\n");
  std::string failures;
  for (int row : rows) {
    std::string name = list.GetItemText(row, col::kFilename);
    std::string target = name;
    std::string why;
    if (!IsWebAddress(name)) {
      // An absolute path: a name beginning with "-" never reads as an option.
      std::error_code ec;
      // A relative name is resolved against the process's current folder, and the failure message
      // then shows the resolved path.
      target = fs::absolute(name, ec).string();
      if (ec || !fs::exists(target, ec)) why = "the file does not exist";
    }
    // A reason already found stops the opener from being started, so "the file does not exist" is
    // kept as the text to show.
    bool opened = why.empty() && OpenOnDesktop(target, &why);
    SupportTrace("Opening '" + target + "', nSelected: " + std::to_string(rows.size()) +
                 ", result: " + (opened ? "33" : "0") + "\r\n");
    if (!opened) failures += "\n" + target + ": " + why;
  }
  if (!failures.empty()) Tell("Can't open:" + failures);
}

// Puts a separator row before or after the first highlighted row. With nothing highlighted in a
// list that has rows, the user is asked first; an empty list needs no question.
void AddSeparator(MainDialog& d, bool after) {
  ColorListCtrl& list = *d.m_pFileList;
  const int first = list.FirstSelectedRow();
  if (first < 0 && list.GetItemCount() > 0 && !Ask("No item in list was selected, continue anyway?")) return;
  if (!d.m_pFileListServices) return;
  // The row is handed over in the global g_atEnd: with row 4 highlighted it is 4 for "before" and
  // 5 for "after". It goes back to -1 straight after the insert, so that a later insert does not
  // find this row.
  g_atEnd = after ? first + 1 : first;
  d.m_pFileListServices->InsertItemsIntoList(kSeparatorRow, 1, {});
  g_atEnd = -1;
  RefreshItemCount(d);
  // Asked only once the row is in: the separator stays in the list whatever the answer.
  if (d.m_SeparatorSetup.separatorBefore.empty() &&
      Ask("No separator has been setup, do you want to do that now?"))
    d.m_Commands.Run(32786);
}

void SortAndRemoveDuplicates(MainDialog& d) {
  ColorListCtrl& list = *d.m_pFileList;
  if (!d.m_pFileListServices) return;
  list.SetRedraw(false);
  d.m_pFileListServices->SortAscending(sortcode::kFilenameRemoveDuplicates);
  // Names equal byte for byte go, whatever the sort put between them; the
  // first of them stays.
  // The doomed rows lie scattered after the sort: they go in one removal,
  // not one model change each.
  std::unordered_set<std::string> seen;
  // insert().second is false for a name already seen, so with a, b, a only the third row goes. The
  // test remembers earlier rows, so it must be asked once per row, from the top down.
  DeleteRowsWhere(list, [&](int row) { return !seen.insert(list.GetItemText(row, col::kFilename)).second; });
  list.SetRedraw(true);
  RefreshItemCount(d);
}

// ---------------------------------------------------------------- other windows

void ChoosePrinter(MainDialog& d) {
  if (!CheckSettingsLock(d, kLockPrinter) || !d.m_pPrinterServices) return;
  d.m_pPrinterServices->OnPrinterSetup();
  // The name is read back whatever the user did in the setup, so the member and the status line
  // follow the printer services even when nothing was changed.
  d.m_strPrinterName = d.m_pPrinterServices->GetPrinterName();
  d.SetStatusText("Printer set to: " + d.m_strPrinterName);
}

// Runs "systemctl status" and shows its output in a read-only window. The two waits block this
// thread, at worst for about 5 seconds at the start and 15 for the answer.
void ViewServices(MainDialog& d) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Keeps colour codes out of the text, which a plain text view would show as stray characters.
  // The empty pager goes with --no-pager: a pager would wait for keys that nobody can press.
  env.insert("SYSTEMD_COLORS", "0");
  env.insert("SYSTEMD_PAGER", "");
  p.setProcessEnvironment(env);
  p.start(QString::fromStdString(CommandPrograms().systemctl), {"--no-pager", "status"});
  if (!p.waitForStarted(5000)) {
    Tell("Can't start " + CommandPrograms().systemctl + ": " + p.errorString().toStdString());
    return;
  }
  if (!p.waitForFinished(15000)) {
    p.kill();
    // Gives the killed process a moment to end before the QProcess on the stack is destroyed.
    p.waitForFinished(1000);
    Tell(CommandPrograms().systemctl + " did not answer within 15 seconds.");
    return;
  }
  QString text = QString::fromLocal8Bit(p.readAllStandardOutput());
  QString errors = QString::fromLocal8Bit(p.readAllStandardError());
  // A non-zero status alone is no failure: as long as there is output it is shown, and the error
  // text is used only when there is none.
  if (text.isEmpty() && p.exitCode() != 0) {
    Tell(CommandPrograms().systemctl + " ended with status " + std::to_string(p.exitCode()) + ": " +
         errors.toStdString());
    return;
  }
  QDialog dialog(&d);
  dialog.setWindowTitle("View Services");
  // The layout and the view are owned by the dialog, which lives on the stack and takes them along
  // when it ends.
  auto* layout = new QVBoxLayout(&dialog);
  auto* view = new QPlainTextEdit(text, &dialog);
  view->setObjectName("servicesText");
  view->setReadOnly(true);
  view->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(view);
  dialog.resize(800, 500);
  dialog.exec();
}

// What the e-mail options dialog's test mail needs of the window; the
// dialog runs on the window's thread.
class DialogSourceHost final : public monitor::SourceHost {
 public:
  explicit DialogSourceHost(MainDialog& d) : d_(d) {}
  void Trace(const std::string& line) override {
    if (SupportTraceOn()) SupportTrace(line);
  }
  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  void PumpMessages() override { ui::PumpMessages(); }
  bool StopRequested() override { return g_bStop; }
  bool MonitoringOn() override { return d_.m_MonitorSetup.monitor != 0; }
  bool MonitorDialogOpen() override { return false; }
  void LogEmail(const std::string& savedFile, const std::string& sender, const std::string& recipient,
                const std::string& subject) override {
    d_.m_LogWriters.LogEmail(savedFile, sender, recipient, subject);
  }
  void WriteAppLog(const std::string& text) override { d_.m_LogWriters.WriteAppLogInAnyProcess(text); }

 private:
  MainDialog& d_;
};

void EmailOptions(MainDialog& d) {
  if (!CheckSettingsLock(d, kLockEmail)) return;
  {
    // The host is declared before the dialog that uses it, so it is destroyed after it. The block
    // ends both before the report check below runs.
    DialogSourceHost host(d);
    monitor::EmailOptionsDialog dialog(d.m_EmailSetup, host, &d);
    dialog.OnInitDialog();
    dialog.exec();
  }
  // Reports that became due with the new settings go out now, as the
  // report timer would send them.
  d.LoopHost().OnReportTimer();
}

void SetupJobFiles() {
  registry::RegistryStore store;
  // A registry that can't be opened and a missing entry both end as an empty path, and so give the
  // same message.
  std::string program = store.Ok() ? registry::ReadAppPathsEntry(store, "Tarnwick Rovadididi.exe") : "";
  if (program.empty()) {
    Tell("The program's path is not registered yet; start the program once and try again.");
    return;
  }
  // The call returns the reason it failed; an empty text means the association was made.
  if (std::string why = SetupJobAssociation(program, XdgDataHome(), CommandPrograms().association); !why.empty()) {
    Tell("The .job files were not associated: " + why, ui::Icon::Warning, "Associate .job Files");
    return;
  }
  Tell("Association Done.", ui::Icon::Information, "Associate .job Files");
}

void MailBugReport(MainDialog& d) {
  // Made at the first report and then kept by the window; Refresh runs for each report, so the
  // memory figures are those of the moment.
  if (!d.m_pSystemInfo) d.m_pSystemInfo = std::make_shared<SystemInfo>();
  d.m_pSystemInfo->Refresh();
  OpenPage(BugReportMailLink(*d.m_pSystemInfo, kVersion, g_SettingsPath, web::kSupportMailbox));
}

// The video's path is relative, so it is found only when the process's current folder holds the
// videos folder. A missing file and a failing opener get the same fixed message; the opener's own
// reason is not shown.
void PlayGettingStartedVideo() {
  std::error_code ec;
  std::string path = fs::absolute(kVideoFile, ec).string();
  std::string why;
  if (ec || !fs::is_regular_file(path, ec) || !OpenOnDesktop(path, &why))
    Tell("Error playing avi file, please open in install directory with your favorite media player or install one",
         ui::Icon::Warning, "Error playing video");
}

void StartTrace(MainDialog& d) {
  const int dpi = d.logicalDpiX();
  // 96 dots per inch count as 100 percent: 120 gives 125. Adding 0.5 before the cast rounds to the
  // nearest whole number, so 110 gives 114.58 and is passed as 115, with the exact value beside
  // it.
  const double percent = dpi * 100.0 / 96.0;
  OnDebugStart(dpi, static_cast<int>(percent + 0.5), percent);
}

void Maximize(MainDialog& d) {
  if (g_PrintWorkerMode || g_MonitorWorkerMode) return;
  // Adds the maximized flag to the state and keeps the others: a minimized window stays minimized
  // and is maximized when it is restored.
  d.setWindowState(d.windowState() | Qt::WindowMaximized);
}

}  // namespace

// One set for the whole process, made at the first call. It is handed out by reference, so a
// program path changed through it holds for every command run afterwards.
WindowCommandPrograms& CommandPrograms() {
  static WindowCommandPrograms programs;
  return programs;
}

// Call after rows were added or removed. The new count is stored before UpdateData(false), so that
// this call already finds it in the member.
void RefreshItemCount(MainDialog& d) {
  const int rows = d.m_pFileList->GetItemCount();
  d.m_nTotalItems = rows;
  d.UpdateData(false);
  if (d.m_pFileListServices) d.m_pFileListServices->UpdatePrintAsOneOption(rows, 0, 0);
}


// Builds the mailto: link for a bug report, with the system details as the mail's body. Names and
// values are percent-encoded, the mailbox is put in as it is and must already be fit for a link.
// An empty value still gets its line, with nothing after the colon.
std::string BugReportMailLink(const SystemInfo& info, const std::string& version, const std::string& workingPath,
                              const std::string& mailbox) {
  using Group = std::vector<std::pair<const char*, std::string>>;
  const std::vector<Group> groups = {
      {{"Product Version", version}},
      {{"Processors", info.processors},
       {"Processor Level", info.processorLevel},
       {"CPU Manufacturer", info.cpuManufacturer},
       {"CPU Speed", info.cpuSpeed}},
      {{"Application Memory Used", info.memoryUsed},
       {"Total Physical Memory", info.totalPhysical},
       {"Physical Memory Available", info.physicalAvailable},
       {"Total Virtual Memory", info.totalVirtual}},
      {{"Operating System", info.operatingSystem},
       {"OS Version", info.osVersion},
       {"Service Pack", info.servicePack},
       {"Build", info.build},
       {"Working Path", workingPath}},
  };
  // "%0d" is a line break that is already encoded, so it is added outside PercentEncode, which
  // would turn its "%" into "%25" and show the code as text.
  std::string body = "%0d" + PercentEncode("Tarnwick Rovadididi 32bit") + "%0d%0d";
  for (size_t g = 0; g < groups.size(); ++g) {
    // Each line already ends in a break, so one more before every group but the first leaves an
    // empty line between groups.
    if (g) body += "%0d";
    for (const auto& [name, value] : groups[g]) body += PercentEncode(std::string(name) + " : " + value) + "%0d";
  }
  // The four breaks leave room above the dashed line for the user's own words.
  return "mailto:" + mailbox + "?subject=" + PercentEncode("Tarnwick Pro") + "&body=%0d%0d%0d%0d" +
         std::string(35, '-') + "%0d" + body;
}

// Starts the opener for a file or address and returns whether it worked, with the reason in *why,
// which may be null. An opener that ends within kOpenerVerdict is judged by its exit status, one
// that is still running then counts as a success. Events are handled while it waits, so timers and
// repaints can run before it returns.
bool OpenOnDesktop(const std::string& target, std::string* why) {
  const std::string& opener = CommandPrograms().opener;
  process::Child child;
  if (!child.Start({opener, {"xdg-open", target}, {}, {}}, why)) return false;
  const auto deadline = std::chrono::steady_clock::now() + kOpenerVerdict;
  process::Status st = child.Poll();
  while (st.state == process::State::Running && std::chrono::steady_clock::now() < deadline) {
    // The window goes on painting, but clicks and keys are held back until later, so the user
    // can't start another command in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    // processEvents returns at once when nothing is pending; without the sleep the loop would keep
    // a processor busy until the deadline.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    st = child.Poll();
  }
  // The child moves into a detached thread that does nothing but wait for its end, so neither the
  // caller nor the window is held up by it.
  if (st.state == process::State::Running) {
    // Some openers stay with the program they started: it opened.
    std::thread([c = std::move(child)]() mutable { c.Wait(); }).detach();
    return true;
  }
  if (st.state == process::State::Exited && st.exitCode == 0) return true;
  // An opener that exited with 3 gives "ended with status 3"; one that ended in another way,
  // without an exit status, is described by st.detail.
  if (why)
    *why = st.state == process::State::Exited
               ? "the desktop's opener (" + opener + ") ended with status " + std::to_string(st.exitCode)
               : "the desktop's opener (" + opener + ") " + st.detail;
  return false;
}

// Ties the command ids to their handlers. Call it with a window whose m_Commands is ready; the
// services behind the commands may still be missing, as they are looked up when a command runs.
void InstallWindowCommands(MainDialog& window) {
  MainDialog* w = &window;
  CommandRegistry& c = window.m_Commands;
  // The stored handler copies the window pointer and the function pointer, so it needs nothing of
  // this function after it returns; c is used only while installing.
  auto on = [&c, w](int id, void (*handler)(MainDialog&)) { c.SetHandler(id, [w, handler] { handler(*w); }); };

  // Closing, the tray, help and the window.
  c.SetHandler(32771, [w] { w->OnExit(); });
  c.SetHandler(33000, [w] { w->OnExitAndReloadService(); });
  c.SetHandler(32804, [w] { w->OnTrayRestore(); });
  c.SetHandler(32805, [w] { w->OnTrayExit(); });
  c.SetHandler(32788, [w] { w->OnHelpInfo(); });
  c.SetHandler(33082, [] {
    const std::string path = ExamplesFilePath();
    std::error_code ec;
    std::string why;
    // The result of OpenOnDesktop is not looked at: an empty why is what tells success here.
    if (!std::filesystem::is_regular_file(path, ec)) why = "the file does not exist";
    else OpenOnDesktop(path, &why);
    if (!why.empty()) Tell(LoadString(str::kCantOpenHelpFile) + path + ": " + why);
  });
  // Does nothing as long as the window has no print engine.
  c.SetHandler(57607, [w] {
    if (w->m_pPrintEngineServices) w->m_pPrintEngineServices->ManualPrint();
  });
  on(32819, StartTrace);
  on(32857, Maximize);

  // Logs.
  for (const auto& entry : std::initializer_list<std::pair<int, const char*>>{{32808, "print.log"},
                                                                          {32827, "error.log"},
                                                                          {33002, "tkv.log"},
                                                                          {33036, "email.log"},
                                                                          {33111, "move.log"},
                                                                          {33038, "ftp.log"},
                                                                          {33039, "ftp-error.log"}})
    c.SetHandler(entry.first, [w, log = entry.second] { ClearLog(*w, log); });
  c.SetHandler(33091, [] { TellServiceToReload(); });

  // Rows.
  c.SetHandler(32828, [w] { MarkAll(*w, Mark::Yes); });
  c.SetHandler(32829, [w] { MarkAll(*w, Mark::No); });
  c.SetHandler(32830, [w] { MarkAll(*w, Mark::Toggle); });
  c.SetHandler(32833, [w] { MarkHighlighted(*w, true); });
  c.SetHandler(32834, [w] { MarkHighlighted(*w, false); });
  on(32837, SelectAll);
  on(33053, OpenSelectedFiles);
  c.SetHandler(33055, [w] { AddSeparator(*w, false); });
  c.SetHandler(33056, [w] { AddSeparator(*w, true); });
  on(33064, SortAndRemoveDuplicates);
  c.SetHandler(32864, [w] {
    if (w->m_pFileListServices) w->m_pFileListServices->OnSortFileTitle();
  });
  c.SetHandler(32865, [w] {
    if (w->m_pFileListServices) w->m_pFileListServices->OnSortFileTitleNumerical();
  });

  // Other windows and programs.
  on(32776, ChoosePrinter);
  on(32856, EmailOptions);
  on(33108, ViewServices);
  c.SetHandler(32823, [] { SetupJobFiles(); });
  on(32807, MailBugReport);
  c.SetHandler(32832, [] { PlayGettingStartedVideo(); });
  // Several ids may share a page, as the add-ons page does. Each handler copies the address
  // pointer, because the list itself is gone once the loop ends.
  for (const auto& entry : std::initializer_list<std::pair<int, const char*>>{{32778, web::kHomePage},
                                                                              {32843, web::kAddons},
                                                                              {32879, web::kAddons},
                                                                              {32878, web::kKnowledgeBase},
                                                                              {33090, web::kServiceKnowledgeBase},
                                                                              {33004, web::kHowToVideos},
                                                                              {33104, web::kYouTube},
                                                                              {32881, web::kSurvey},
                                                                              {32882, web::kPolls},
                                                                              {33005, web::kForum},
                                                                              {33122, web::kTwitter},
                                                                              {33123, web::kFacebook}})
    c.SetHandler(entry.first, [address = entry.second] { OpenPage(address); });
}

}  // namespace tkr
