#pragma once
// The pass's stage for a row that names a remote document ("DL;http://",
// "DL;https://", "DL;ftp://", "DL;sftp://"): the document is fetched just
// before the row prints and the row prints the local copy; a fetched zip,
// 7-Zip or RAR archive is replaced by rows of its files, which are deleted
// once printed ("tkrdelete").
//
// Addresses may carry a user; whatever a text shows of an address passes
// through `mask` first, so no password reaches the list, the status line,
// the trace or the network log.
#include <functional>
#include <string>

#include "filelist/filelist_services.h"
#include "printengine/pass/print_pass_steps.h"
#include "printengine/run_state.h"

namespace tkr {

class ColorListCtrl;

struct RemoteRowSettings {
  bool noPdfPages = false;  // NOPDFPAGES
  bool pageMask = false;    // PAGEMASK
  bool dontExtract = false;  // EXTRACTZIP (on: archives are not unpacked)
  bool dontDelete = false;   // DELETEZIPFILES (on: an unpacked archive is kept)
};

enum class RemoteArchive { kZip, kSevenZip, kRar };

struct RemoteRowHooks {
  struct HttpResult {
    std::string path;  // "" on failure
    long code = 0;     // the HTTP status (or transfer error number)
    std::string error;
  };
  struct FtpResult {
    std::string path;
    std::string error;  // "" on success
  };
  std::function<HttpResult(const std::string& address)> downloadHttp;  // address without "DL;"
  std::function<FtpResult(const std::string& address)> downloadFtp;
  std::function<bool()> stopRequested;
  std::function<void()> clearStop;
  std::function<std::string(const std::string& file, unsigned char& converted, int row)> convertItemToPdf;
  std::function<int(const std::string& file)> pageCount;
  std::function<int(RemoteArchive, const std::string& path, int selected, const InsertColumns&)> extract;
  std::function<void(int row)> deleteRow;
  std::function<void(int row)> colorRow;
  std::function<void()> pumpMessages;
  std::function<void(const std::string&)> status;          // the status line
  std::function<void(const std::string&)> progressAction;  // the progress window's action
  std::function<void(const std::string&)> networkLog;
  std::function<void(const std::string&)> trace;
  std::function<std::string(const std::string&)> mask;     // hides passwords
  // A transfer that failed its row: the error.log line and the error mail,
  // with the item as the list shows it and the row's error text.
  std::function<void(const std::string& item, const std::string& text)> reportFailure;
};

class RemoteRowStage {
 public:
  RemoteRowStage(ColorListCtrl& list, PrintRunState& state, RemoteRowSettings settings, RemoteRowHooks hooks)
      : list_(list), st_(state), settings_(settings), hooks_(std::move(hooks)) {}

  PrintPassSteps::RemoteOutcome Run(int row);

 private:
  PrintPassSteps::RemoteOutcome Http(int row);
  PrintPassSteps::RemoteOutcome Ftp(int row);
  // The archive steps on printFilename; true when the row was replaced.
  bool ReplaceArchiveRow(int row);
  void SetPages(int row, const std::string& pdf);
  std::string Masked(const std::string& text) const { return hooks_.mask ? hooks_.mask(text) : text; }
  void Status(const std::string& t) const {
    if (hooks_.status) hooks_.status(t);
  }
  void Action(const std::string& t) const {
    if (hooks_.progressAction) hooks_.progressAction(t);
  }
  void Log(const std::string& t) const {
    if (hooks_.networkLog) hooks_.networkLog(Masked(t));
  }
  void Trace(const std::string& t) const {
    if (hooks_.trace) hooks_.trace(Masked(t));
  }

  ColorListCtrl& list_;
  PrintRunState& st_;
  RemoteRowSettings settings_;
  RemoteRowHooks hooks_;
};

}  // namespace tkr
