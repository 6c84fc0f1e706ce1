/*
 * Runs the add-on parameter commands on the list's rows, whose parameters live as text in the
 * Addon Parameters cell. IsAddon is the shared test: it asks the loaded plug-in of a type whether
 * it claims a file, and Addon Setup and the per-type commands build on it. In Addon Setup the
 * first highlighted row hands its cell to its plug-in and opens the dialog; that row and the later
 * ones then read the parameters back from their plug-in, without a further dialog.
 */
#include "printengine/methods/addon_setup.h"

#include <sys/stat.h>

#include <QItemSelectionModel>
#include <algorithm>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/web_addresses.h"
#include "core/addon_entries.h"
#include "filelist/color_list_ctrl.h"
#include "filelist/filelist_services.h"

namespace tkr {

// Order decides when several plug-ins claim a file: one claimed by both TIFF and IMG is set up as
// TIFF. The size also limits the text written back to the cell.
const AddonSetupType kAddonSetupTypes[18] = {
    {"HTML", 256, false, false},      {"XML", 256, false, false},   {"eDrawings", 256, false, false},
    {"DWGTrueView", 256, false, false}, {"INDD", 256, true, false},  {"SolidEdge", 256, false, false},
    {"EML", 256, false, false},       {"TIFF", 512, true, false},   {"IMG", 512, true, false},
    {"PDF", 256, true, false},        {"DOC", 256, true, true},     {"PUB", 256, true, true},
    {"PPT", 256, true, false},        {"EXCEL", 256, true, false},  {"DWF", 256, false, false},
    {"FAX", 256, true, false},        {"MSG", 256, false, false},   {"PST", 256, true, false},
};

namespace {

// A zeroed buffer of the given size holding the text, cut to fit.
std::vector<char> Buffer(const std::string& text, std::size_t size) {
  // Size must be at least 1, as size - 1 would wrap at 0. The text is cut to size - 1 bytes so
  // that a zero follows it: with size 256, a 300-byte text keeps 255.
  std::vector<char> buffer(std::max<std::size_t>(size, TKR_ADDON_NAME_SIZE), '\0');
  std::memcpy(buffer.data(), text.data(), std::min(text.size(), size - 1));
  return buffer;
}

std::string Text(const std::vector<char>& buffer, std::size_t size) {
  // The scan is bounded, so a buffer that a plug-in filled without a closing zero is read no
  // further than size.
  return std::string(buffer.data(), strnlen(buffer.data(), size));
}

}  // namespace

AddonModule* AddonSetup::Loaded(const std::string& type) const {
  // A missing callback, a missing bridge and a bridge that did not load all come back as null, so
  // callers need one test.
  AddonModule* module = host_.module ? host_.module(type) : nullptr;
  return module && module->Loaded() ? module : nullptr;
}

bool AddonSetup::IsAddon(const std::string& type, const std::string& file) const {
  AddonModule* module = Loaded(type);
  if (!module) return false;
  if ((type == "TIFF" || type == "IMG") && host_.trace)
    host_.trace("IsAddon" + type + " filename: '" + file + "'\r\n");
  auto* isFileType = module->EntryAs<TkrAddonIsFileType>("IsFileType");
  if (!isFileType) return false;
  // The plug-in sees at most the first 255 bytes of the file name.
  AddonTextBuffer name(file);
  return isFileType(name.bytes) != 0;
}

std::vector<int> AddonSetup::HighlightedRows() const {
  std::vector<int> rows;
  for (int r = 0; r < list_.rowCount(); ++r)
    if (list_.IsRowSelected(r)) rows.push_back(r);
  return rows;
}

std::string AddonSetup::WithTempFolder(const std::string& cell, const std::string& type, const std::string& settings) {
  if (settings.empty()) return cell;
  const std::string folder = settings + "Temp/" + type;
  // With settings "/s/" and type MSG this is "-Z/s/Temp/MSG/". An empty cell becomes exactly that,
  // and so does a cell holding "-ZTemp/MSG".
  const std::string option = "-Z" + folder + "/";
  std::string out = cell;
  bool changed = false;
  if (out.empty()) {
    out = option;
    changed = true;
  } else {
    // Old cells may spell the folder with "\".
    for (const std::string& relative : {"-ZTemp\\" + type, "-ZTemp/" + type}) {
      // The search goes on behind the inserted option, so replaced text is not scanned again.
      for (std::size_t at = out.find(relative); at != std::string::npos; at = out.find(relative, at + option.size())) {
        out.replace(at, relative.size(), option);
        changed = true;
      }
    }
  }
  // Temp comes first because mkdir makes one level at a time. Its result is ignored, as the
  // folders may exist already.
  if (changed) {
    ::mkdir((settings + "Temp").c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
  }
  return out;
}

void AddonSetup::OnAddonSetup() {
  // The rows are collected once, in list order, so the topmost highlighted row is the one that
  // opens the dialog.
  const std::vector<int> rows = HighlightedRows();
  for (std::size_t visit = 0; visit < rows.size(); ++visit) {
    const int row = rows[visit];
    const bool first = visit == 0;
    const std::string file = list_.GetItemText(row, col::kFilename);
    const AddonSetupType* claimed = nullptr;
    for (const AddonSetupType& t : kAddonSetupTypes)
      if (IsAddon(t.type, file)) {
        claimed = &t;
        break;
      }
    if (!claimed) {
      if (host_.message)
        host_.message("No Addon Setup available for this file type in file: " + file +
                      "\r\n\r\nPlease check our website: " + std::string(web::kAddons) + " for addon updates");
      // This ends the whole command, not just this row: rows handled before keep their new
      // parameters and later ones are not visited.
      return;
    }
    // The pointer is not tested again because IsAddon returned true for this type, which takes a
    // loaded module.
    AddonModule& module = *Loaded(claimed->type);
    const std::string type = claimed->type;
    const std::size_t size = static_cast<std::size_t>(claimed->bufferSize);
    std::string cell = list_.GetItemText(row, col::kAddonParameters);
    if (type == "eDrawings" && !cell.empty()) {
      int paperSize = -1, source = -1, orientation = -1;
      if (host_.printerPaper) host_.printerPaper(paperSize, source, orientation);
      char suffix[64];
      // With paper size 9, source 7 and orientation 1 the suffix is "|-^9|-*7|-O1"; without a
      // printerPaper callback the three values stay -1.
      std::snprintf(suffix, sizeof suffix, "|-^%d|-*%d|-O%d", paperSize, source, orientation);
      cell += suffix;
    }
    if ((type == "MSG" || type == "PST") && host_.settingsFolder) {
      std::string settings = host_.settingsFolder();
      if (!settings.empty()) {
        cell = WithTempFolder(cell, type, settings);
        list_.SetItemText(row, col::kAddonParameters, Text(Buffer(cell, size), size));
      }
    }
    std::vector<char> buffer = Buffer(cell, size);
    auto* setParams = module.EntryAs<TkrAddonSetParams>("SetParams");
    auto* getParams = module.EntryAs<TkrAddonGetParams>("GetParams");
    auto* setRovadididi = module.EntryAs<TkrAddonSetRovadididi>("SetRovadididi");
    // The first row's parameters must reach the plug-in before its dialog opens. An empty cell
    // sends nothing.
    if (first && buffer[0] && setParams) setParams(buffer.data());
    // For types other than DOC and PUB this call is made on every visited row; those two get it on
    // the first row alone, just before the dialog.
    if (!claimed->rovadididiFirstRowOnly && setRovadididi) setRovadididi(1);
    if (first) {
      if (claimed->rovadididiFirstRowOnly && setRovadididi) setRovadididi(1);
      if (claimed->dialogTakesFile) {
        if (auto* show = module.EntryAs<TkrAddonShowDialogFor>("ShowDialog")) {
          // This buffer grows with the name, so a long path reaches the dialog uncut.
          std::vector<char> name = Buffer(file, std::max<std::size_t>(file.size() + 1, TKR_ADDON_NAME_SIZE));
          show(name.data());
        }
      } else if (auto* show = module.EntryAs<TkrAddonShowDialog>("ShowDialog")) {
        show();
      }
    }
    // GetParams is given no length, so the table's buffer size must cover what the plug-in writes.
    // Without this entry the buffer still holds the text prepared above, and that goes into the
    // cell.
    if (getParams) getParams(buffer.data());
    list_.SetItemText(row, col::kAddonParameters, Text(buffer, size));
  }
}

void AddonSetup::OnClearAddonParameters() {
  // Goes by the highlight alone: no plug-in is asked, so rows of any type are cleared.
  for (int row : HighlightedRows()) list_.SetItemText(row, col::kAddonParameters, "");
  if (host_.message) host_.message("All cleared");
}

void AddonSetup::OnCopyAddonParameters() {
  const int row = list_.FirstSelectedRow();
  if (row < 0 || !host_.setClipboard) return;
  // At most 4095 bytes are copied, and the copy is made before the question, so it stands whatever
  // the answer.
  host_.setClipboard(list_.GetItemText(row, col::kAddonParameters).substr(0, 4095));
  if (host_.ask && host_.ask("Do you want to open default parameters dialog ?", "Default Parameters") &&
      host_.openDefaultAddonDialog)
    host_.openDefaultAddonDialog();
}

void AddonSetup::SelectAllAddonFiles(const std::string& type) {
  if (!Loaded(type)) {
    // Without its add-on no row is known as the type's: said, not passed over.
    if (host_.message) host_.message("The " + type + " add-on is not installed, so no file was selected.");
    return;
  }
  for (int row = 0; row < list_.rowCount(); ++row)
    if (IsAddon(type, list_.GetItemText(row, col::kFilename)))
      // Added to the highlight: rows highlighted before stay so.
      list_.selectionModel()->select(list_.model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void AddonSetup::ClearAllAddonParameters(const std::string& type) {
  if (Loaded(type))
    for (int row = 0; row < list_.rowCount(); ++row)
      if (IsAddon(type, list_.GetItemText(row, col::kFilename))) list_.SetItemText(row, col::kAddonParameters, "");
  if (host_.message) host_.message("All cleared");
}

}  // namespace tkr
