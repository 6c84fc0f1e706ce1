/*
 * Gives the window a single ArchiveRows object and connects it both ways. Its hooks let the
 * extraction insert rows, scan folders, set statuses and write logs through the window, while the
 * list's insertion hooks call the extraction. Each access goes through WindowArchiveRows, which
 * brings the settings up to date before the object is used.
 */
#include "app/shell/archive_wiring.h"

#include "app/shell/main_dialog.h"
#include "core/support_trace.h"
#include "filelist/file_rows.h"

namespace tkr {

namespace {

// The portfolio and attachment settings are compared with 0, so any other number counts as on.
ArchiveRowSettings SettingsOf(const MainDialog& d) {
  const GeneralSetup& g = d.m_GeneralSetup;
  ArchiveRowSettings s;
  s.zip.dontExtract = g.extractZip;
  s.zip.dontDelete = g.deleteZipFiles;
  s.zip.folder = g.unzipFolder;
  s.zip.extractOnly = g.dontAddExtractedFilesToList;
  s.zip.noSubfolder = g.dontCreateTempZipSubfolder;
  s.dontExtractPortfolio = g.dontExtractPortfolioPdf != 0;
  s.renamePortfolio = g.renamePortfolio != 0;
  s.extractAttachments = g.doExtractPdfAttachments != 0;
  return s;
}

}  // namespace

// The hooks hold the window by reference and look up its list and services at each call, so these
// may be absent or replaced after the object is made.
ArchiveRows& WindowArchiveRows(MainDialog& d) {
  if (!d.m_pArchiveRows) {
    ArchiveRowHooks hooks;
    hooks.insert = [&d](const std::string& path, int selected, const InsertColumns& c) {
      return d.m_pFileListServices ? d.m_pFileListServices->InsertItemsIntoList(path, selected, c) : 0;
    };
    hooks.scanTemporary = [&d](const std::string& folder, int selected) {
      if (d.m_pFileListServices) d.m_pFileListServices->DoScanDir(folder, "", 1, selected, 999);
    };
    hooks.setRowStatus = [&d](int row, const std::string& status) {
      // The row number may no longer fit the list when the status arrives, so a row outside it is
      // ignored.
      if (d.m_pFileList && row >= 0 && row < d.m_pFileList->GetItemCount())
        d.m_pFileList->SetItemText(row, col::kStatus, status);
    };
    hooks.setFileStatus = [&d](const std::string& path, const std::string& status) {
      if (!d.m_pFileList) return;
      // The search runs from the bottom and stops at the first match: if rows 2 and 7 hold the
      // same path, only row 7 gets the status.
      for (int row = d.m_pFileList->GetItemCount() - 1; row >= 0; --row)
        if (d.m_pFileList->GetItemText(row, col::kFilename) == path) {
          d.m_pFileList->SetItemText(row, col::kStatus, status);
          return;
        }
    };
    hooks.logPrintedFile = [&d](const std::string& path) { d.m_LogWriters.LogPrintedFile(path, 0, std::string()); };
    hooks.status = [&d](const std::string& text) { d.SetStatusText(text); };
    hooks.trace = [](const std::string& line) {
      if (SupportTraceOn()) SupportTrace(line);
    };
    d.m_pArchiveRows = std::make_shared<ArchiveRows>(SettingsOf(d), std::move(hooks));
  }
  // An object made earlier still holds the settings of its last use, so they are replaced on every
  // call.
  d.m_pArchiveRows->SetSettings(SettingsOf(d));
  return *d.m_pArchiveRows;
}

// The hooks fetch the object when they run instead of keeping it, so a setting changed after
// installation applies to the next insertion.
void InstallArchiveHooks(MainDialog& d, InsertHooks& hooks) {
  hooks.extractArchive = [&d](ArchiveKind kind, const std::string& path, int selected, const InsertColumns& c) {
    return WindowArchiveRows(d).ExtractForList(kind, path, selected, c);
  };
  hooks.insertPortfolioFolder = [&d](const std::string& pdf, int row, const InsertColumns& c) {
    return WindowArchiveRows(d).InsertPortfolioFolder(pdf, row, c);
  };
  hooks.extractPdfAttachments = [&d](const std::string& pdf, int row, const InsertColumns& c) {
    return WindowArchiveRows(d).ExtractPdfPortfolio(pdf, row, c);
  };
}

}  // namespace tkr
