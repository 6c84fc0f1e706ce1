#pragma once
// Archives and PDF portfolios turned into rows of their own: the files of a
// zip, RAR or 7-Zip archive are unpacked into a folder made for the archive
// and put on the list; the items of a portfolio and the files attached to a
// PDF are written beside it and put on the list.
//
// Unpacking is confined (names below the folder, no links, no execute bits),
// the bytes unpacked for one archive and the archives inside it share one
// cap, and archives inside archives are unpacked only to a bounded depth:
// deeper ones are added as files.
#include <cstdint>
#include <functional>
#include <string>

#include "filelist/directive_names.h"
#include "filelist/file_inserter.h"
#include "filelist/filelist_services.h"

namespace tkr {

struct ArchiveRowSettings {
  ZipOptions zip;                       // EXTRACTZIP, DELETEZIPFILES, UNZIPFOLDER, ...
  bool dontExtractPortfolio = false;    // DONTEXTRACTPORTFOLIOPDF
  bool renamePortfolio = false;         // RENAMEPORTFOLIO
  bool extractAttachments = false;      // DOEXTRACTPDFATTACHMENTS
  std::string zephlockPath;             // empty: the install folder's
  std::string satchelryPath;
  uint64_t maxTotalBytes = 4ull << 30;  // per archive, the archives inside it included
};

struct ArchiveRowHooks {
  // InsertItemsIntoList
  std::function<int(const std::string& path, int selected, const InsertColumns&)> insert;
  // The files of a folder as temporary rows ("tkrdelete"), sub-folders included.
  std::function<void(const std::string& folder, int selected)> scanTemporary;
  std::function<void(int row, const std::string& status)> setRowStatus;
  // The Status of the row last added for `path`.
  std::function<void(const std::string& path, const std::string& status)> setFileStatus;
  std::function<void(const std::string& path)> logPrintedFile;  // 0 pages, no printer
  std::function<void(const std::string& text)> status;         // the status line
  std::function<void(const std::string& line)> trace;
};

// Archives inside archives are unpacked to this depth; deeper ones stay files.
inline constexpr int kMaxArchiveDepth = 4;

class ArchiveRows {
 public:
  ArchiveRows(ArchiveRowSettings settings, ArchiveRowHooks hooks)
      : settings_(std::move(settings)), hooks_(std::move(hooks)) {}

  // Settings are read anew for each use; the counters and names stay.
  void SetSettings(ArchiveRowSettings settings) { settings_ = std::move(settings); }

  // 1: unpacked; -1: not readable or an entry failed (the rows of the files
  // before it stay, the archive is kept); 0: not unpacked here (nested too
  // deeply), to be added as a file.
  int ExtractZipArchive(const std::string& archive, int selected, const InsertColumns& columns);
  int ExtractRarArchive(const std::string& archive, int selected, const InsertColumns& columns);
  // The helper library's result (above 0: unpacked; 0: nothing unpacked);
  // -1 when the library is not there or an entry failed.
  int Extract7zArchive(const std::string& archive, int selected, const InsertColumns& columns);
  // For row insertion: the three alike, with a 7-Zip archive whose library
  // is missing reported as not unpacked (0), so that it becomes a row.
  int ExtractForList(ArchiveKind kind, const std::string& archive, int selected, const InsertColumns& columns);
  // The number of items put on the list; 0 when the PDF is not a portfolio.
  int InsertPortfolioFolder(const std::string& pdf, int row, const InsertColumns& columns);
  // The number of attachments put on the list; 0 when none.
  int ExtractPdfPortfolio(const std::string& pdf, int row, const InsertColumns& columns);

  // The folder made for one archive, computed once for it (empty, with the
  // reason in `error`, when it cannot be made).
  std::string ExtractionFolder(const std::string& archive, const ZipOptions& zip, std::string& error);

  std::string ArchiveFileName;
  std::string ExtractSubfolder;
  int PortfolioRenameCounter = 0;
  int AttachmentRenameCounter = 0;

 private:
  ZipOptions OptionsFor(const InsertColumns& columns) const;
  int ExtractRarIntoList(const std::string& archive, const std::string& folder, int selected,
                         const InsertColumns& columns, const ZipOptions& zip, std::string& error);
  void Insert(const std::string& file, int selected, const InsertColumns& columns);
  void Status(const std::string& text) const {
    if (hooks_.status) hooks_.status(text);
  }
  void Trace(const std::string& line) const {
    if (hooks_.trace) hooks_.trace(line);
  }
  // Enters one archive level; false when it is too deep.
  bool Enter(const std::string& archive);
  void Leave();
  uint64_t Budget() const { return settings_.maxTotalBytes > used_ ? settings_.maxTotalBytes - used_ : 0; }
  void Spend(const std::string& folderOrFile);

  ArchiveRowSettings settings_;
  ArchiveRowHooks hooks_;
  bool libraryMissing_ = false;  // the last 7-Zip archive found no library
  int depth_ = 0;
  uint64_t used_ = 0;  // bytes unpacked by the outermost archive so far
};

}  // namespace tkr
