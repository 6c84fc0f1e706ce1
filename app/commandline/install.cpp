/*
 * Fills the shell's service slots with the command-line interpreter and the two ends of the file
 * hand-over. A sending start passes its argument tokens and working folder to the registry store.
 * The receiving window polls the same store and inserts each file it takes into its list, sorting
 * when the sender's options ask for it.
 */
#include "app/commandline/install.h"

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "app/commandline/command_line.h"
#include "app/commandline/command_line_text.h"
#include "app/commandline/registry_handover.h"
#include "core/argument_table.h"
#include "app/shell/main_dialog.h"
#include "app/shell/services.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/program.h"

namespace tkr {

namespace {

bool SendHandover() {
  const std::vector<ArgumentToken> tokens = ArgumentTokens();
  std::string cwd;
  // With a null buffer getcwd allocates the text itself, so it has to be freed here.
  if (char* here = ::getcwd(nullptr, 0)) {
    cwd = here;
    ::free(here);
  }
  registry::RegistryStore store;
  handover::SendResult r = handover::SendFiles(store, tokens, cwd);
  if (!r.ok) {
    // Nothing was written; the start ends as after a hand-over.
    std::string text = "Error saving registry";
    if (!r.error.empty()) text += ": " + r.error;
    ui::ShowMessage(ui::MessageRequest{text, ProgramCaption(), ui::Buttons::Ok, ui::Icon::Error});
  }
  return true;
}

// The window's counter ends as 0 or kBusy; the number of files taken is only returned.
int PollHandover(MainDialog& d) {
  d.m_nHandoverFiles = 0;
  d.m_strHandoverParams.clear();
  registry::RegistryStore store;
  int result = handover::TakeFiles(store, [&d](const handover::HandedFile& file) {
    d.m_strHandoverParams = file.params;
    FileListServices* list = d.m_pFileListServices.get();
    if (!list) return;
    InsertColumns named;
    named.namedFile = true;
    list->InsertItemsIntoList(file.path, 1, named);
    if (file.params.rfind("-o", 0) != 0) return;
    d.m_bSortDescending = false;
    // One digit is read: "-o3" runs sort command 3, "-o12" runs 1, and "-o" or "-ox" runs 0.
    char digit = file.params.size() > 2 ? file.params[2] : 0;
    RunSortCommand(*list, digit >= '0' && digit <= '9' ? digit - '0' : 0);
  });
  if (result == handover::kBusy) d.m_nHandoverFiles = handover::kBusy;
  return result;
}

}  // namespace

void InstallCommandLine() {
  ShellServices& s = Services();
  if (!s.runCommandLine) s.runCommandLine = RunCommandLine;
  if (!s.runDocumentCommandLine) s.runDocumentCommandLine = RunDocumentCommandLine;
  if (!s.setRegistryFiles) s.setRegistryFiles = SendHandover;
  if (!s.readRegistryFiles) s.readRegistryFiles = PollHandover;
}

}  // namespace tkr
