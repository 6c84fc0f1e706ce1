// Joining runs of selected PDF rows before the pass, on a real list control
// with real PDF files merged by vellumcore.so. The host stands for the
// window: it records what the merge shows and inserts rows as the list does.
#include "printengine/merge/print_as_one.h"

#include "filelist/color_list_ctrl.h"
#include "filelist/file_rows.h"
#include "printengine/run_state.h"
#include "settings/general_setup.h"
#include "tests/quirebind/merged_pdf_check.h"
#include "tests/quirebind/pdf_fixture.h"
#include "tests/support/isolated_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

namespace tkr::test {
namespace {

// The public fields are both the switches a test sets before a run and the records it reads
// afterwards. The list is held by reference and must outlive the host.
class RecordingHost final : public PrintAsOneHost {
 public:
  explicit RecordingHost(ColorListCtrl& list) : list_(list) {}
  void Trace(const std::string& line) override { traces.push_back(line); }
  void SetStatusText(const std::string& text) override { statusLines.push_back(text); }
  void SendNetworkLogLine(const std::string& line) override { networkLines.push_back(line); }
  void SetProgressAction(const std::string&) override {}
  bool WantsConversion(int, const std::string& file) override {
    // The length test keeps substr within the name and leaves out a file called just ".docx".
    return convertWord && file.size() > 5 && file.substr(file.size() - 5) == ".docx";
  }
  // Writes a one-page PDF labelled W whatever the source holds, so a converted document shows up
  // as W1 among the merged pages.
  std::string ConvertItemToPdf(const std::string& file, unsigned char& converted, int) override {
    std::string pdf = file + ".converted.pdf";
    MakeTextPdf(pdf, "W", 1);
    converted = 1;
    return pdf;
  }
  Download DownloadHttpFile(const std::string& address) override {
    downloads.push_back(address);
    Download got;
    // The address is recorded before the stop, and a stopped download carries neither a path nor
    // an error.
    if (stopOnDownload) {
      got.stopped = true;
      return got;
    }
    auto it = served.find(address);
    if (it == served.end()) got.error = "HTTP status 404";
    else got.path = it->second;
    return got;
  }
  std::string DownloadedPath(const std::string& address) override { return served[address]; }
  int GetPageCount(const std::string& file) override {
    MergedPdf m = ReadMerged(file);
    return static_cast<int>(m.pages.size());
  }
  // Puts the file in the same columns as the fixture's own rows and marks it with "tkrdelete",
  // which Rows checks on each merged row.
  bool InsertMergedRow(const std::string& file, int position, int) override {
    int row = list_.InsertItem(position, "Yes");
    list_.SetItemText(row, col::kFilename, file);
    list_.SetItemText(row, col::kMoveTo, "tkrdelete");
    list_.SetItemText(row, col::kStatus, "Ready.");
    return true;
  }
  void StopOnErrorCheck(int row) override { failedRows.push_back(row); }
  void ColorRow(int) override {}

  bool convertWord = false;
  bool stopOnDownload = false;
  std::map<std::string, std::string> served;  // address -> local file
  std::vector<std::string> traces, statusLines, networkLines, downloads;
  std::vector<int> failedRows;

 private:
  ColorListCtrl& list_;
};

class PrintAsOneTest : public IsolatedTest {
 protected:
  // list_ is declared before host_, so it is built first and destroyed last, as the reference in
  // the host requires.
  PrintAsOneTest() : host_(list_) {
    list_.setColumnCount(col::kColumnCount);
    // Ends in a slash because the tests append file names to it directly.
    work_ = env().Runtime() + "/TarnwickRovadididi/";
    std::filesystem::create_directories(work_);
    ::chmod(work_.c_str(), 0700);
    state_.m_appendAll = 1;
    state_.printAsOne = 1;
  }

  // A row of a PDF file "<label>.pdf" with `pages` pages (no file for 0).
  int Pdf(const std::string& label, int pages = 1, const std::string& selected = "Yes",
          const std::string& params = "") {
    std::string path = env().Work() + "/" + label + ".pdf";
    if (pages > 0) MakeTextPdf(path, label, pages);
    return Row(path, selected, params);
  }
  // The first column takes the selection text, and the new row goes to the end of the list, so
  // rows are numbered in the order a test adds them.
  int Row(const std::string& path, const std::string& selected = "Yes", const std::string& params = "") {
    int row = list_.InsertItem(list_.GetItemCount(), selected);
    list_.SetItemText(row, col::kFilename, path);
    list_.SetItemText(row, col::kStatus, "Ready.");
    // A placeholder that shows whether a run filled in a page count.
    list_.SetItemText(row, col::kPages, "Unknown");
    list_.SetItemText(row, col::kAddonParameters, params);
    return row;
  }
  int Run(const std::string& password = "") {
    // Each run gets a new PrintAsOne over the same list and state, so changes made by one run are
    // there for the next.
    PrintAsOne merge({list_, settings_, state_, host_, work_, BinaryDir() + "/bin/vellumcore.so", password});
    return merge.PrintasOneFile();
  }
  // Each row as "<bare name>:<status>", merged rows as "M(<pages>)".
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int row = 0; row < list_.GetItemCount(); ++row) {
      std::string name = list_.GetItemText(row, col::kFilename);
      if (name.find("/TKRMerged_") != std::string::npos) {
        EXPECT_EQ(list_.GetItemText(row, col::kMoveTo), "tkrdelete");
        EXPECT_EQ(name.rfind(work_, 0), 0u) << name;
        std::string pages;
        // ReadMerged gives a label for each page, so two pages of a and one of b read as
        // M(a1,a2,b1), which checks contents and order at once.
        for (auto& p : ReadMerged(name).pages) pages += (pages.empty() ? "" : ",") + p;
        out.push_back("M(" + pages + ")");
      } else {
        std::string bare = BareFileName(name);
        // "Done Append" is exactly 11 characters, so whatever follows it in a status is cut off;
        // longer error texts are shortened too.
        out.push_back(bare.substr(0, bare.find('.')) + ":" + list_.GetItemText(row, col::kStatus).substr(0, 11));
      }
    }
    return out;
  }
  std::vector<std::string> MergedFiles() {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(work_))
      if (e.path().filename().string().rfind("TKRMerged_", 0) == 0) out.push_back(e.path());
    return out;
  }

  ColorListCtrl list_;
  GeneralSetup settings_;
  PrintRunState state_;
  RecordingHost host_;
  std::string work_;
};

using Table = std::vector<std::string>;

TEST_F(PrintAsOneTest, TwoSelectedPdfsGiveOneMergedRowAfterThem) {
  Pdf("a", 2);
  Pdf("b", 1);
  EXPECT_EQ(Run(), 1);
  // The merged row comes right after the last row of its run, and the sources stay in the list
  // with a status that marks them as done.
  EXPECT_EQ(Rows(), (Table{"a:Done Append", "b:Done Append", "M(a1,a2,b1)"}));
  EXPECT_EQ(list_.GetItemText(2, col::kSelected), "Yes");
  EXPECT_EQ(state_.printAsOne, 0);
  EXPECT_EQ(list_.GetItemText(0, col::kPages), "Unknown");  // a plain PDF needs no preparation
  ASSERT_EQ(MergedFiles().size(), 1u);
  struct stat st {};
  ASSERT_EQ(stat(MergedFiles()[0].c_str(), &st), 0);
  // Neither the group nor others may have any access to the merged document.
  EXPECT_EQ(st.st_mode & 077, 0u);
  EXPECT_EQ(QpdfCheck(MergedFiles()[0]).exitCode, 0);
  EXPECT_EQ(host_.traces.front(), "PrintasOneFile m_appendAll: 1, m_monAppendAll: 0");
  EXPECT_EQ(host_.traces[1].rfind("PrintasOneFile g_tempAppendFilename: " + work_ + "TKRMerged_", 0), 0u);
}

TEST_F(PrintAsOneTest, RunsAreSplitByRowsThatAreNoPdf) {
  struct Case {
    const char* name;
    std::vector<const char*> rows;  // label, or "-label" unselected, "w" a Word file
    bool convertWord;
    // What Rows should give after the run, merged rows included; the fourth case shows that an
    // unselected row is passed over without splitting a run.
    Table expected;
  } cases[] = {
      {"a document between two runs", {"a", "b", "w", "c", "d"}, false,
       {"a:Done Append", "b:Done Append", "M(a1,b1)", "w:Ready.", "c:Done Append", "d:Done Append", "M(c1,d1)"}},
      {"converted documents join the run", {"a", "b", "w", "c"}, true,
       {"a:Done Append", "b:Done Append", "w:Done Append", "c:Done Append", "M(a1,b1,W1,c1)"}},
      {"a single PDF before a document", {"a", "w", "b"}, false, {"a:Ready.", "w:Ready.", "b:Ready."}},
      {"an unselected row inside a run", {"a", "-x", "b"}, false,
       {"a:Done Append", "x:Ready.", "b:Done Append", "M(a1,b1)"}},
      {"unselected rows after the run", {"a", "b", "w", "-x", "-y"}, false,
       {"a:Done Append", "b:Done Append", "M(a1,b1)", "w:Ready.", "x:Ready.", "y:Ready."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list_.DeleteAllItems();
    host_.convertWord = c.convertWord;
    for (const char* r : c.rows) {
      std::string label = r;
      if (label == "w") {
        std::string path = env().Work() + "/w.docx";
        WriteFile(path, "not a pdf");
        Row(path);
      } else if (label[0] == '-') {
        Pdf(label.substr(1), 1, "No");
      } else {
        Pdf(label);
      }
    }
    // The first pass leaves printAsOne at 0 and the loop does not set it again, so the later
    // passes merge by m_appendAll.
    state_.m_appendAll = 1;
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(Rows(), c.expected);
  }
}

TEST_F(PrintAsOneTest, APageRangeAndAnEncryptedSourceJoin) {
  Pdf("a");
  // "2-3" takes pages t2 and t3 of ten. The lone "9" further down means from page 9 to the end,
  // which gives u9 and u10.
  Pdf("t", 10, "Yes", "INT;2-3");
  std::string locked = env().Work() + "/l.pdf";
  MakeRichPdf(locked, "l", 2, {.password = "open sesame"});
  Row(locked);
  Pdf("u", 10, "Yes", "INT;9");
  // The one password is given for the whole run and does not keep the unencrypted files from
  // joining.
  EXPECT_EQ(Run("open sesame"), 1);
  EXPECT_EQ(Rows(), (Table{"a:Done Append", "t:Done Append", "l:Done Append", "u:Done Append",
                          "M(a1,t2,t3,l1,l2,u9,u10)"}));
}

TEST_F(PrintAsOneTest, ADamagedSourceTurnsItsRunBackToReadyAndTheRestStillMerges) {
  Pdf("a");
  // With 0 pages no file is written, so this unselected row would fail if the merge tried to read
  // it.
  Pdf("-x", 0, "No");
  Pdf("b");
  std::string bad = env().Work() + "/bad.pdf";
  WriteFile(bad, "%PDF-1.4\nnothing of a document here\n%%EOF\n");
  Row(bad);
  Pdf("c");
  Pdf("d");
  EXPECT_EQ(Run(), 1);
  Table rows = Rows();
  // Six rows were added and one merged row joins them, for c and d; the run of a and b gets none.
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0], "a:Ready.");  // also across the unselected row
  EXPECT_EQ(rows[2], "b:Ready.");
  EXPECT_EQ(rows[3].rfind("bad:Error - ", 0), 0u) << rows[3];
  EXPECT_EQ((Table{rows[4], rows[5], rows[6]}), (Table{"c:Done Append", "d:Done Append", "M(c1,d1)"}));
  // The index is that of bad.pdf: a, -x and b are rows 0 to 2, and no merged row was inserted
  // before it.
  EXPECT_EQ(host_.failedRows, std::vector<int>{3});
  EXPECT_NE(std::find(host_.statusLines.begin(), host_.statusLines.end(), "Error appending file: " + bad),
            host_.statusLines.end());
  // The broken run must not leave a half-made file in the work folder.
  EXPECT_EQ(MergedFiles().size(), 1u);
}

TEST_F(PrintAsOneTest, WhatTheCallAnswers) {
  // printAsOne stays at 1 from the fixture, so this shows that it starts no merge by itself, and
  // that a call which does nothing does not clear it.
  state_.m_appendAll = 0;
  Pdf("a");
  Pdf("b");
  EXPECT_EQ(Run(), 1);  // neither option on: nothing happens
  EXPECT_EQ(Rows(), (Table{"a:Ready.", "b:Ready."}));
  EXPECT_EQ(state_.printAsOne, 1);

  state_.m_monAppendAll = 1;  // a monitor run with the folder's merge option
  list_.DeleteAllItems();
  Pdf("a");
  // 0 tells the caller that a merge was wanted but there was too little to join, unlike the 1
  // above, where no merge option was on.
  EXPECT_EQ(Run(), 0);  // fewer than two rows
  Pdf("b", 1, "No");
  EXPECT_EQ(Run(), 0);  // fewer than two selected rows
  EXPECT_EQ(Rows(), (Table{"a:Ready.", "b:Ready."}));
  EXPECT_TRUE(MergedFiles().empty());
  Pdf("c");  // the folder's merge option alone merges
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(Rows(), (Table{"a:Done Append", "b:Ready.", "c:Done Append", "M(a1,c1)"}));
}

TEST_F(PrintAsOneTest, DownloadedRowsJoinAndAFailedOneEndsTheRun) {
  std::string d1 = env().Work() + "/d1.pdf", d2 = env().Work() + "/d2.pdf";
  MakeTextPdf(d1, "d", 1);
  MakeTextPdf(d2, "e", 1);
  // The keys lack the "DL;" that the rows carry, so a file is found only when the merge strips
  // that prefix before asking the host.
  host_.served["http://127.0.0.1/d1.pdf"] = d1;
  host_.served["https://127.0.0.1/d2.pdf"] = d2;
  Row("DL;http://127.0.0.1/d1.pdf");
  Row("DL;https://127.0.0.1/d2.pdf");
  Row("DL;http://user:pw@127.0.0.1/gone.pdf");
  Pdf("a");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(list_.GetItemText(0, col::kStatus), "Done Append");
  EXPECT_EQ(list_.GetItemText(1, col::kStatus), "Done Append");
  // The merged row is inserted at 2, after the two good downloads, which pushes the failed row
  // from 2 to 3 and a.pdf from 3 to 4.
  EXPECT_EQ(list_.GetItemText(2, col::kFilename).find("TKRMerged_") != std::string::npos, true);
  EXPECT_EQ(list_.GetItemText(3, col::kStatus), "Error - HTTP status 404");
  EXPECT_EQ(list_.GetItemText(4, col::kStatus), "Ready.");  // a single PDF after it
  EXPECT_EQ(list_.GetItemText(0, col::kPages), "1");         // counted once downloaded
  // The address with a user name and password fails, and neither the traces nor the status lines
  // may repeat the password.
  for (const auto& line : host_.traces) EXPECT_EQ(line.find(":pw@"), std::string::npos) << line;
  for (const auto& line : host_.statusLines) EXPECT_EQ(line.find(":pw@"), std::string::npos) << line;
  EXPECT_EQ(host_.networkLines.front(), "Downloading HTTP file: DL;http://127.0.0.1/d1.pdf");
}

TEST_F(PrintAsOneTest, AStopDuringADownloadUndoesTheWholeCall) {
  Pdf("a");
  Pdf("b");
  // The text file ends the run of a and b before the download is reached, so that pair could
  // already be merged when the stop comes.
  Row(env().Work() + "/t.txt");
  Row("DL;http://127.0.0.1/x.pdf");
  Pdf("c");
  host_.stopOnDownload = true;
  EXPECT_EQ(Run(), 0);
  // No merged row is left and a and b are ready again, so the list can be started over as if the
  // call had not been made.
  EXPECT_EQ(Rows(), (Table{"a:Ready.", "b:Ready.", "t:Ready.", "x:Ready.", "c:Ready."}));
  EXPECT_TRUE(MergedFiles().empty());
  EXPECT_EQ(host_.statusLines.back(), "Stopped by user.");
}

TEST_F(PrintAsOneTest, MergedFilesOfEndedProcessesGoAtTheNextStart) {
  pid_t child = fork();
  // _exit leaves without running the exit handlers or writing out buffered output inherited from
  // the test program.
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  // Until it is waited for, an ended child still holds its process number and could pass for
  // alive.
  waitpid(child, nullptr, 0);
  // The second number in the name is the process that made the file, here one that has ended; the
  // next two names carry the parent and this process, which both run.
  const std::string dead = work_ + "TKRMerged_17000000000-" + std::to_string(child) + "-abcdef.pdf";
  const std::string alive = work_ + "TKRMerged_17000000000-" + std::to_string(getppid()) + "-abcdef.pdf";
  const std::string own = work_ + "TKRMerged_17000000001-" + std::to_string(getpid()) + "-abcdef.pdf";
  // Carries the ended process's number but lacks the underscore after TKRMerged, so it is not a
  // merged file and must stay.
  const std::string other = work_ + "TKRMergedNotes-" + std::to_string(child) + "-x.pdf";
  for (const auto& f : {dead, alive, own, other}) WriteFile(f, "x");
  EXPECT_EQ(RemoveStaleMergedFiles(work_), 1);
  EXPECT_FALSE(std::filesystem::exists(dead));
  for (const auto& f : {alive, own, other}) EXPECT_TRUE(std::filesystem::exists(f)) << f;

  // Two calls in the same second never share a merged file.
  Pdf("a");
  Pdf("b");
  EXPECT_EQ(Run(), 1);
  // Makes the same two rows mergeable again; the merged row at index 2 is deleted from the list so
  // that it does not join the second run.
  for (int row = 0; row < 2; ++row) list_.SetItemText(row, col::kStatus, "Ready.");
  list_.DeleteItem(2);
  EXPECT_EQ(Run(), 1);
  std::set<std::string> names;
  // The files written by hand above are left out, so just those of the two runs are counted.
  for (const auto& f : MergedFiles())
    if (f != alive && f != own) names.insert(f);
  EXPECT_EQ(names.size(), 2u);
}

// Once its run is over a process takes away the merged files it made and did
// not print; those of other processes, alive or not, are not its to take.
TEST_F(PrintAsOneTest, AtTheEndOfItsRunAProcessRemovesOnlyItsOwnMergedFiles) {
  const std::string own = work_ + "TKRMerged_17000000001-" + std::to_string(getpid()) + "-abcdef.pdf";
  // A link under a name that would otherwise be this process's to remove; both it and the file it
  // points to must stay.
  const std::string ownLink = work_ + "TKRMerged_17000000002-" + std::to_string(getpid()) + "-abcdef.pdf";
  const std::string parent = work_ + "TKRMerged_17000000001-" + std::to_string(getppid()) + "-abcdef.pdf";
  const std::string notes = work_ + "TKRMergedNotes-" + std::to_string(getpid()) + "-x.pdf";
  for (const auto& f : {own, parent, notes}) WriteFile(f, "x");
  const std::string target = env().Path("kept.pdf");
  WriteFile(target, "kept");
  ASSERT_EQ(::symlink(target.c_str(), ownLink.c_str()), 0);
  // The exact list also shows that the skipped link is not reported as removed.
  EXPECT_EQ(RemoveOwnMergedFiles(work_), (std::vector<std::string>{own}));
  EXPECT_FALSE(std::filesystem::exists(own));
  // exists follows links, so for ownLink it holds only while both the link and its target are
  // there.
  for (const auto& f : {parent, notes, ownLink, target}) EXPECT_TRUE(std::filesystem::exists(f)) << f;
  EXPECT_TRUE(RemoveOwnMergedFiles(work_).empty());
}

}  // namespace
}  // namespace tkr::test
