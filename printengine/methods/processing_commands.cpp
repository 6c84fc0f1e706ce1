/*
 * Fills the Processing Parameters column of the selected rows from an add-on's own dialog, and
 * copies or clears that column. Each row's file decides its module: the PDF add-on is asked first,
 * then the forms add-on. Text passes to and from a module through fixed-size, NUL-ended char
 * buffers, so a cell is copied into a buffer first and the result written back to the list. Hooks
 * that are not set are skipped.
 */
#include "printengine/methods/processing_commands.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "printengine/methods/addon_module.h"
#include "core/addon_entries.h"
#include "core/message_box.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "filelist/list_edit.h"

namespace tkr {

namespace {

constexpr std::size_t kPdfParamsSize = 16 * 1024;
constexpr std::size_t kFormsParamsSize = 255;

// Copies at most size - 1 bytes, so the last byte stays NUL: with 255, a text of 300 characters
// keeps its first 254. `size` must be at least 1.
std::vector<char> Buffer(const std::string& text, std::size_t size) {
  std::vector<char> b(size, '\0');
  std::memcpy(b.data(), text.data(), std::min(text.size(), size - 1));
  return b;
}

std::string Text(const std::vector<char>& b) { return std::string(b.data(), strnlen(b.data(), b.size())); }

// A missing or unloaded module, or one without the entry, counts as "no". The module gets a
// writable copy of the path, never shorter than TKR_ADDON_NAME_SIZE.
bool Accepts(AddonModule* module, const std::string& path) {
  if (!module || !module->Loaded()) return false;
  auto* isFileType = module->EntryAs<TkrAddonIsFileType>("IsFileType");
  if (!isFileType) return false;
  std::vector<char> name = Buffer(path, std::max<std::size_t>(path.size() + 1, TKR_ADDON_NAME_SIZE));
  return isFileType(name.data()) != 0;
}

}  // namespace

bool ProcessingCommands::IsPdfProcessingFile(const std::string& path) const {
  return Accepts(hooks_.pdfModule, path) || (hooks_.convertsToPdf && hooks_.convertsToPdf(path));
}

bool ProcessingCommands::IsFormsProcessingFile(const std::string& path) const {
  return Accepts(hooks_.formsModule, path);
}

// The dialog opens for the first selected row only; later rows just take what GetParams then
// returns. A row no add-on accepts ends the command, and rows before it keep their new text.
void ProcessingCommands::OnProcessingSetup() {
  const std::vector<int> rows = SelectedRows(list_);
  for (std::size_t visit = 0; visit < rows.size(); ++visit) {
    const int row = rows[visit];
    const std::string file = list_.GetItemText(row, col::kFilename);
    AddonModule* module = nullptr;
    std::size_t size = 0;
    if (hooks_.pdfModule && hooks_.pdfModule->Loaded() && IsPdfProcessingFile(file)) {
      module = hooks_.pdfModule;
      size = kPdfParamsSize;
    } else if (hooks_.formsModule && hooks_.formsModule->Loaded() && IsFormsProcessingFile(file)) {
      module = hooks_.formsModule;
      size = kFormsParamsSize;
    } else {
      if (hooks_.message)
        hooks_.message("No Processing Setup available for this file type in file: " + file +
                       "\r\n\r\nPlease check our website for processing addons.");
      return;
    }
    std::vector<char> buffer = Buffer(list_.GetItemText(row, col::kProcessingParameters), size);
    if (visit == 0) {
      // Set before the dialog shows, so the module already holds the row's text; an empty cell
      // leaves the module's parameters alone.
      if (auto* setParams = module->EntryAs<TkrAddonSetParams>("SetParams"); setParams && buffer[0])
        setParams(buffer.data());
      if (auto* show = module->EntryAs<TkrAddonShowDialogFor>("ShowDialog")) {
        std::vector<char> name = Buffer(file, std::max<std::size_t>(file.size() + 1, TKR_ADDON_NAME_SIZE));
        show(name.data());
      }
    }
    if (auto* getParams = module->EntryAs<TkrAddonGetParams>("GetParams")) {
      // The module writes its whole text; the buffer's last byte stays a terminator.
      std::vector<char> out(size + 1, '\0');
      getParams(out.data());
      out.resize(size);
      out.back() = '\0';
      buffer = std::move(out);
    }
    // Without a GetParams entry this writes back the row's own text, cut to the buffer.
    list_.SetItemText(row, col::kProcessingParameters, Text(buffer));
  }
}

void ProcessingCommands::CopyProcessingParamsToClipboard() {
  const int row = list_.FirstSelectedRow();
  if (row < 0 || !hooks_.setClipboard) return;
  // The clipboard takes the column whole, however long (a PDF processing
  // text holds up to 16 KB).
  hooks_.setClipboard(list_.GetItemText(row, col::kProcessingParameters));
  if (hooks_.ask && hooks_.ask("Do you want to open default processing parameters dialog ?", "Default Parameters") &&
      hooks_.openDefaultProcessingDialog)
    hooks_.openDefaultProcessingDialog();
}

void ProcessingCommands::OnClearProcessingParameters() {
  for (int row : SelectedRows(list_)) list_.SetItemText(row, col::kProcessingParameters, "");
  if (hooks_.message) hooks_.message("All cleared");
}

}  // namespace tkr
