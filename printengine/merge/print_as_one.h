#pragma once
// "Print pdf's as one file": before the pass, each run of selected PDF rows
// is joined into one merged PDF file. The rows of a run become "Done Append"
// (the pass leaves them alone) and the merged file becomes a new selected row
// with Move To "tkrdelete" after the run, so the pass prints it and deletes
// it after its last copy. A row that cannot join turns the rows of its run
// back to "Ready.", so that they print one by one.
#include <map>
#include <string>
#include <vector>

#include "printengine/merge/pdf_merge.h"

namespace tkr {

class ColorListCtrl;
struct GeneralSetup;
struct PrintRunState;

// What merging needs of the window and the pass around it.
class PrintAsOneHost {
 public:
  virtual ~PrintAsOneHost() = default;
  virtual void Trace(const std::string& line) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
  virtual void SendNetworkLogLine(const std::string& line) = 0;
  // The progress window's action text, when the window is open.
  virtual void SetProgressAction(const std::string& text) = 0;
  // Whether the row's file is one that is converted to PDF before printing.
  virtual bool WantsConversion(int row, const std::string& file) = 0;
  virtual std::string ConvertItemToPdf(const std::string& file, unsigned char& converted, int row) = 0;
  struct Download {
    std::string path;   // the local file; empty when it failed
    std::string error;  // why it failed, in the program's words
    bool stopped = false;
  };
  // Fetches a web address (without "DL;"); keeps the window running.
  virtual Download DownloadHttpFile(const std::string& address) = 0;
  // Where an address that was downloaded before lies.
  virtual std::string DownloadedPath(const std::string& address) = 0;
  virtual int GetPageCount(const std::string& file) = 0;
  // Adds `file` as a selected row at `position` with Move To "tkrdelete",
  // printed the way the group's first row `likeRow` was to be printed (its
  // printer, priority and print options: a monitored folder's rows carry
  // their profile's); false when no row was added.
  virtual bool InsertMergedRow(const std::string& file, int position, int likeRow) = 0;
  // Colours a failed row and stops the batch under the stop-on-error setting.
  virtual void StopOnErrorCheck(int row) = 0;
  virtual void ColorRow(int row) = 0;
};

// True when the file can be opened for reading.
bool MergedFileExists(const std::string& path);

// Removes the merged files in `folder` whose process has ended without
// printing them. Returns how many were removed.
int RemoveStaleMergedFiles(const std::string& folder);

// Removes the merged files in `folder` that this process made and that are
// still there once its run is over (printed ones are gone already: a pass
// that ended early, or a merged file that failed, leaves them). Returns the
// paths removed.
std::vector<std::string> RemoveOwnMergedFiles(const std::string& folder);

// The page range of an Addon Parameters text beginning "INT": the number from
// its fifth character on is the first page, the number after its first "-"
// the last page (99999 without one). False for other texts.
bool IntPageRange(const std::string& addonParameters, int& first, int& last);

class PrintAsOne {
 public:
  struct Parts {
    ColorListCtrl& list;
    const GeneralSetup& settings;
    PrintRunState& state;
    PrintAsOneHost& host;
    std::string workFolder;    // where merged files are made (private, with a trailing "/")
    std::string library;       // vellumcore.so
    std::string openPassword;  // of the PDF print settings
  };
  explicit PrintAsOne(Parts parts);

  // 1 when it went through the list (or neither merge option is on); 0 when
  // the list has fewer than two rows, no two selected rows are there to
  // start with, or the user stopped a download.
  int PrintasOneFile();

  // Appends the source to the merged file being built (whose final name is
  // `merged`); true when the source is in it.
  bool AddToMergedPdf(const std::string& source, const std::string& merged, const std::string& addonParameters);

  // The name the next merged file will get (its unique part is added when it
  // is made).
  const std::string& MergedName() const { return mergedName_; }

 private:
  struct Prepared {
    std::string file;        // the working file: downloaded or converted
    bool converted = false;  // a PDF now
  };
  enum class Prep { kDone, kStopped };

  void FormMergedName(int number);
  Prep Prepare(int row, bool lookAhead);
  bool Appendable(int row) const;
  bool JoinRow(int row);
  // Ends the open group with its merged row at `position`; false when the
  // merged file could not be made (the group's rows are then "Ready." again).
  bool InsertMerged(int position);
  void RevertDoneAppend(int fromRow);
  void ShiftPrepared(int fromRow);
  void UndoAll();
  int NextSelected(int after) const;
  std::string Cell(int row, int column) const;
  void SetStatus(int row, const std::string& status);
  void Trace(const std::string& line);

  Parts p_;
  PdfMerge merge_;
  std::string mergedName_;
  long long startTime_ = 0;
  std::map<int, Prepared> prepared_;
  bool groupOpen_ = false;
  int groupFirst_ = -1;
  std::vector<std::string> made_;  // merged files made by this call
  std::string lastError_;
};

}  // namespace tkr
