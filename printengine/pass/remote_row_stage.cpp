/*
 * Fetches a row that names a web or FTP item, so that the rest of the pass can work on a local
 * file. The URL scheme picks one of two transfer paths, and both end in the same archive step,
 * which swaps a fetched archive's row for rows of its contents. The working filename in the shared
 * pass state is the thread through it all: it goes from item to local file, and back to the item
 * on a stop or failure. The outcome tells the pass whether to print, drop or fail the row, or end.
 */
#include "printengine/pass/remote_row_stage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "platform/core/ascii_case.h"

namespace tkr {

namespace {

using Outcome = PrintPassSteps::RemoteOutcome;

// A string shorter than n comes back whole, which keeps the subtraction from wrapping around.
std::string Last(const std::string& s, size_t n) { return s.size() >= n ? s.substr(s.size() - n) : s; }

}  // namespace

// A row without one of the four prefixes passes through untouched, so a local archive is not
// unpacked here.
Outcome RemoteRowStage::Run(int row) {
  const std::string& name = st_.printFilename;
  if (name.starts_with("DL;http://") || name.starts_with("DL;https://")) {
    // In merge mode a row already in the merged file is left alone; any
    // other web item is fetched here, or a failed fetch would be printed as
    // a file of that name with the reason lost.
    if (st_.m_appendAll && list_.GetItemText(row, col::kStatus) == "Done Append") return Outcome::kGoOn;
    return Http(row);
  }
  if (name.starts_with("DL;ftp://") || name.starts_with("DL;sftp://")) return Ftp(row);
  return Outcome::kGoOn;
}

// With the mask on, the count is padded to five digits: 12 is written as 00012.
void RemoteRowStage::SetPages(int row, const std::string& pdf) {
  if (settings_.noPdfPages || !hooks_.pageCount) return;
  const int pages = hooks_.pageCount(pdf);
  char buf[32];
  std::snprintf(buf, sizeof buf, settings_.pageMask ? "%5.5d" : "%d", pages);
  list_.SetItemText(row, col::kPages, buf);
}

Outcome RemoteRowStage::Http(int row) {
  Action("Downloading file");
  Status("Downloading file: " + Masked(st_.printFilename));
  // Kept before the download overwrites the working name; the stop, failure and converted paths
  // below all put it back.
  st_.OriginalHttpItem = st_.printFilename;
  Log("Downloading HTTP file: " + st_.printFilename);
  if (hooks_.clearStop) hooks_.clearStop();
  list_.SetItemText(row, col::kStatus, "Downloading");
  RemoteRowHooks::HttpResult got;
  // Dropping the three characters of "DL;" leaves the plain URL. Without a download hook the path
  // stays empty and the row ends in the failure branch.
  if (hooks_.downloadHttp) got = hooks_.downloadHttp(st_.printFilename.substr(3));
  st_.printFilename = got.path;
  Status("");
  // Checked ahead of the empty path, so a stopped transfer is not reported as a failed download.
  if (hooks_.stopRequested && hooks_.stopRequested()) {
    // The downloader leaves nothing of a stopped transfer; a file that did
    // arrive whole before the stop is not printed and not kept either.
    if (!got.path.empty()) ::unlink(got.path.c_str());
    list_.SetItemText(row, col::kStatus, std::string(rowtext::kReady));
    st_.printFilename = st_.OriginalHttpItem;
    Status("Stopped by user.");
    return Outcome::kStopPass;
  }
  bool converted = false;
  if (!st_.printFilename.empty()) {
    list_.SetItemText(row, col::kStatus, "Downloaded");
    if (hooks_.convertItemToPdf) {
      st_.ConvertedFile = hooks_.convertItemToPdf(st_.printFilename, st_.ConvertedToPdf, row);
      // The conversion names the document itself when it did not convert it.
      if (st_.ConvertedToPdf && !st_.ConvertedFile.empty()) {
        converted = true;
        st_.printFilename = st_.ConvertedFile;
        if (list_.GetItemText(row, col::kPages) == rowtext::kUnknownPages) SetPages(row, st_.printFilename);
      }
    }
    const std::string ext4 = Last(st_.printFilename, 4);
    if (ext4 == ".pdf" || ext4 == ".PDF" || ext4 == ".Pdf") {
      struct stat sb {};
      // A file that cannot be read by stat counts as size 0, so the page counter is not run on a
      // missing or empty PDF.
      const long long size = ::stat(st_.printFilename.c_str(), &sb) == 0 ? sb.st_size : 0;
      if (size >= 1) SetPages(row, st_.printFilename);
    }
  }
  Action("");
  Status("");
  // Conversion replaces the name only with a non-empty one, so an empty name here means that the
  // download itself failed. Code 404 with the text "Not Found" gives "Unable to download web file.
  // code: 404 (Not Found)".
  if (st_.printFilename.empty()) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Unable to download web file. code: %ld", got.code);
    st_.RowErrorText = buf;
    // The code alone says little of why: the transfer's own text goes with it.
    if (!got.error.empty()) st_.RowErrorText += " (" + Masked(got.error) + ")";
    // A failed download is never printed: the row ends in its error.
    list_.SetItemText(row, col::kStatus, "Error - " + st_.RowErrorText);
    Trace("HTTP download failed: " + st_.OriginalHttpItem + ": " + st_.RowErrorText + "\r\n");
    st_.printFilename = st_.OriginalHttpItem;
    if (hooks_.colorRow) hooks_.colorRow(row);
    if (hooks_.reportFailure) hooks_.reportFailure(Masked(st_.OriginalHttpItem), st_.RowErrorText);
    return Outcome::kRowFailed;
  }
  list_.SetItemText(row, col::kFilename, st_.printFilename);
  // After a replacement the index no longer stands for this row, so nothing may be written to it
  // from here on.
  if (ReplaceArchiveRow(row)) return Outcome::kRowReplaced;
  // A converted row shows its web item in the list again, while the working name stays on the PDF
  // to be printed.
  if (converted) list_.SetItemText(row, col::kFilename, st_.OriginalHttpItem);
  return Outcome::kGoOn;
}

Outcome RemoteRowStage::Ftp(int row) {
  Action("Downloading file");
  Status("Downloading file: " + Masked(st_.printFilename));
  Log("Downloading FTP file: " + st_.printFilename);
  st_.OriginalFtpItem = st_.printFilename;
  RemoteRowHooks::FtpResult got;
  if (hooks_.downloadFtp) got = hooks_.downloadFtp(st_.printFilename.substr(3));
  else got.error = "FTP downloads are not available";
  Status("");
  // Success needs both an empty error text and a path; an empty error with no path still fails the
  // row.
  if (got.error.empty()) {
    st_.printFilename = got.path;
    Action("");
    Status("");
    if (st_.printFilename.empty()) {
      st_.RowErrorText = "Unable to download ftp file";
      list_.SetItemText(row, col::kStatus, "Error - " + st_.RowErrorText);
      st_.printFilename = st_.OriginalFtpItem;
      if (hooks_.reportFailure) hooks_.reportFailure(Masked(st_.OriginalFtpItem), st_.RowErrorText);
      return Outcome::kRowFailed;
    }
    list_.SetItemText(row, col::kFilename, st_.printFilename);
    if (ReplaceArchiveRow(row)) return Outcome::kRowReplaced;
    return Outcome::kGoOn;
  }
  Action("");
  // Asked before the error is written, so a stopped row keeps its Status and Selected cells as
  // they were.
  if (hooks_.stopRequested && hooks_.stopRequested()) {
    // A stopped transfer is no failure of the row: it stays to be printed.
    st_.printFilename = st_.OriginalFtpItem;
    Status("Stopped by user.");
    return Outcome::kStopPass;
  }
  st_.RowErrorText = Masked(got.error);
  list_.SetItemText(row, col::kStatus, "Error: " + st_.RowErrorText);
  list_.SetItemText(row, col::kSelected, std::string(rowtext::kNo));
  Trace("Set to not print because of ftp error, err: " + st_.RowErrorText + "\r\n");
  if (hooks_.colorRow) hooks_.colorRow(row);
  st_.printFilename = st_.OriginalFtpItem;
  if (hooks_.reportFailure) hooks_.reportFailure(Masked(st_.OriginalFtpItem), st_.RowErrorText);
  return Outcome::kRowFailed;
}

// True only when extraction produced something and the archive's row was handed over for removal.
// On false the row and the file are both left as they were.
bool RemoteRowStage::ReplaceArchiveRow(int row) {
  const std::string& file = st_.printFilename;
  if (settings_.dontExtract || file.starts_with("DL;") || !hooks_.extract) return false;
  // Seven characters cover the endings: "a.7z" matches on its last three, "a.7zip" on its last
  // four, in either letter case.
  const std::string ext3 = AsciiLower(Last(file, 3)), ext4 = AsciiLower(Last(file, 4));
  RemoteArchive kind;
  std::string what;
  if (ext4 == ".zip") {
    kind = RemoteArchive::kZip;
    what = "Extracting Zip File: ";
  } else if (ext3 == ".7z" || ext4 == "7zip") {
    kind = RemoteArchive::kSevenZip;
    what = "Extracting .7z File: ";
  } else if (ext3 == "rar") {
    kind = RemoteArchive::kRar;
    what = "Extracting RAR File: ";
  } else {
    return false;
  }
  Log(what + file);
  auto cell = [&](int column) { return list_.GetItemText(row, column); };
  // The new rows inherit the options of the archive's row, which have to be read while that row
  // still exists.
  InsertColumns c;
  c.moveTo = "tkrdelete";
  c.addonParameters = cell(col::kAddonParameters);
  c.processingParameters = cell(col::kProcessingParameters);
  c.balancedPrinters = cell(col::kBalancedPrinters);
  c.priority = cell(col::kPriority);
  c.printDirect = cell(col::kPrintDirect);
  c.moveToOnError = cell(col::kMoveToOnError);
  c.extraOptions = cell(col::kExtraOptions);
  c.zipOptions = cell(col::kZipOptions);
  c.colorOptions = cell(col::kColorOptions);
  c.separatorOptions = cell(col::kSeparatorOptions);
  const int result = hooks_.extract(kind, file, 1, c);
  // Zero or a negative result leaves the archive in place, and the callers go on with it as an
  // ordinary file.
  if (result <= 0) return false;
  if (!settings_.dontDelete) ::unlink(file.c_str());
  // The index dates from before the extraction, so the extract hook must not insert rows above
  // this one.
  if (hooks_.deleteRow) hooks_.deleteRow(row);
  if (hooks_.pumpMessages) hooks_.pumpMessages();
  return true;
}

}  // namespace tkr
