/*
 * Lets the e-mail add-on step work on the main window. The step asks its host for everything
 * outside itself: module calls go through the print run's steps or straight to a module's entry,
 * and rows are read, loaded and sorted in the window's list. Unpacked mail goes to a folder named
 * after the process, and the roots offered for cleaning include the folder that holds it. The host
 * is built for one row's step and keeps no state of its own.
 */
#include "app/shell/email_addon_wiring.h"

#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "printengine/methods/addon_module.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_parts.h"
#include "core/support_trace.h"
#include "core/addon_entries.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_list_service.h"
#include "filelist/list_sort.h"
#include "platform/core/paths.h"
#include "platform/ui/message_pump.h"
#include "printengine/methods/email_addon_step.h"

namespace tkr {

namespace {

// The mailbox module's parameters come back in a buffer of this size.
constexpr size_t kMailboxParamsSize = 1024;

class WindowEmailHost final : public EmailAddonHost {
 public:
  WindowEmailHost(MainDialog& d, PrintMethodSteps& modules) : d_(d), modules_(modules) {}

  void SetRovadididi(AddonType type, int value) override { modules_.SetRovadididi(type, value); }
  void SetParams(AddonType type, const std::string& params) override { modules_.SetParams(type, params); }
  int PrintFile(AddonType type, const std::string& file) override { return modules_.PrintFile(type, file); }
  // A missing entry gives "". The entry is not told the buffer's size, so it must stay within it;
  // the last byte is set to zero afterwards, which leaves at most 1023 characters of text.
  std::string GetParams(AddonType type) override {
    auto* entry = Module(type).EntryAs<TkrAddonGetParams>("GetParams");
    if (!entry) return {};
    std::vector<char> buffer(kMailboxParamsSize, 0);
    entry(buffer.data());
    buffer.back() = 0;
    return buffer.data();
  }
  int GetConfirm(AddonType type) override {
    auto* entry = Module(type).EntryAs<TkrAddonGetConfirm>("GetConfirm");
    return entry ? entry() : 0;
  }

  std::string SettingsFolder() override { return g_SettingsPath; }
  std::string ProgramFolder() override { return paths::InstallFolder(); }
  std::string ProcessTempFolder() override {
    // One folder per process, so that two processes never share messages.
    return paths::PrivateWorkFolder() + MailFolderName(::getpid()) + "/";
  }
  std::vector<std::string> CleanableRoots() override {
    std::vector<std::string> roots;
    try {
      roots.push_back(paths::PrivateWorkFolder());
    } catch (const std::exception&) {
    }
    // With an empty settings path the root would be a plain "Temp", relative to whatever folder is
    // current.
    if (!g_SettingsPath.empty()) roots.push_back(g_SettingsPath + "Temp");
    return roots;
  }

  int RowCount() override { return d_.m_pFileList->GetItemCount(); }
  // A row outside the list reads as "", and SetRowText ignores one, so a row number that has gone
  // out of range does no harm.
  std::string RowFile(int row) override {
    return row >= 0 && row < RowCount() ? d_.m_pFileList->GetItemText(row, col::kFilename) : std::string();
  }
  void SetRowText(int row, int column, const std::string& text) override {
    if (row >= 0 && row < RowCount()) d_.m_pFileList->SetItemText(row, column, text);
  }
  void LoadMailList(const std::string& list, int position, bool mailbox, const std::string& confinedTo) override {
    if (auto* service = dynamic_cast<FileListService*>(d_.m_pFileListServices.get()))
      service->LoadMailList(list, position, mailbox, confinedTo);
  }
  // `end` is one past the last row, while the sorter takes the last row itself: first 3 and end 7
  // sort rows 3 to 6. Fewer than two rows need no sorting. The group texts are encoded before the
  // sort and restored after it, with drawing off in between so that the encoded texts are not
  // shown.
  void SortBySentDate(int first, int end, bool descending) override {
    auto* service = dynamic_cast<FileListService*>(d_.m_pFileListServices.get());
    if (!service || end - first < 2) return;
    ColorListCtrl& list = *d_.m_pFileList;
    list.SetRedraw(false);
    EmailGroupTexts texts = EncodeEmailGroups(list, first, end, !descending);
    service->Sorter().SetNextSortDescending(descending);
    service->Sorter().SortList(sortcode::kEmailList, first, end - 1);
    RestoreEmailGroups(list, first, end, texts);
    list.SetRedraw(true);
  }
  Answer AskPrintFilesInList(const std::string& text) override {
    // Kept apart from No, so that the step can decide for itself when nobody can answer.
    if (ui::IsSilent() || g_PrintWorkerMode || g_MonitorWorkerMode) return Answer::NoOneToAsk;
    ui::Answer answer =
        ui::ShowMessage({text, "Print Files in List", ui::Buttons::YesNo, ui::Icon::Question}, ui::Answer::Yes);
    // Only an explicit No counts as one; any other answer is taken as Yes.
    return answer == ui::Answer::No ? Answer::No : Answer::Yes;
  }
  void SetStatusText(const std::string& text) override { d_.SetStatusText(text); }
  void PumpMessages() override { ui::PumpMessages(); }
  void Trace(const std::string& line) override {
    if (SupportTraceOn()) SupportTrace(line + "\r\n");
  }

 private:
  AddonModule& Module(AddonType type) { return WindowAddonModule(d_, type); }

  MainDialog& d_;
  PrintMethodSteps& modules_;
};

}  // namespace

std::string MailFolderName(long pid) { return "mail." + std::to_string(pid); }

void RunEmailAddonStep(MainDialog& dialog, PrintMethodSteps& modules, PrintRunState& run, AddonType type, int row) {
  WindowEmailHost host(dialog, modules);
  EmailAddonStep(host, run).Run(type, row);
}

}  // namespace tkr
