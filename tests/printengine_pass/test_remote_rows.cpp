// "DL;" rows in the print pass: fetched from servers on loopback just before
// they print, failures ending their own row only, Stop ending the pass, and
// fetched archives replaced by rows of their files.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>

#include "filelist/archive_rows.h"
#include "filelist/file_inserter.h"
#include "monitor/remote/ftp_item.h"
#include "monitor/remote/http_item.h"
#include "monitor/remote/item_passwords.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/message_pump.h"
#include "printengine/pass/remote_row_stage.h"
#include "tests/documents_archive/zip_test_util.h"
#include "tests/printengine_pass/pass_fixture.h"
#include "tests/support/loopback_servers.h"

namespace tkr::test {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// The downloaders' view of the window: the Qt loop runs while they wait.
class LoopHost final : public monitor::SourceHost {
 public:
  // Trace and status text land in one string, which Everything() later searches for passwords.
  void Trace(const std::string& line) override { traced += line; }
  void SetStatusText(const std::string& text) override { traced += text; }
  // The downloads block the pass, so a timer can fire in the middle of one only because the Qt
  // events are handled here. The Stop test depends on it.
  void PumpMessages() override { ui::PumpMessages(); }
  bool StopRequested() override { return g_bStop; }
  bool MonitoringOn() override { return false; }
  bool MonitorDialogOpen() override { return false; }
  void LogEmail(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  void WriteAppLog(const std::string&) override {}
  std::string traced;
};

// Runs the real RemoteRowStage inside the print pass of PassTest. The hooks fetch from the
// loopback servers, insert archive files into the same list_, and collect what would be shown,
// logged or reported in strings the tests can search.
class RemoteRows : public PassTest {
 protected:
  RemoteRows() {
    // The stage is built anew for each row, when the pass reaches this step, so changes a test
    // makes to stageSettings after the constructor still count. Its outcome goes back to the pass
    // through steps_.remote.
    steps_.inside["DownloadOrExtractRow"] = [this](int row) { steps_.remote = Stage().Run(row); };
    archiveSettings.zephlockPath = BinaryDir() + "/bin/Zephlock.so";
  }

  RemoteRowStage Stage() {
    RemoteRowHooks h;
    h.downloadHttp = [this](const std::string& address) {
      // A new item for each address, so the code and error read below belong to this fetch and not
      // to an earlier row.
      monitor::HttpListItem web;
      web.maxRetries = 1;
      RemoteRowHooks::HttpResult r;
      // The download has to come first: lastDownloadCode and lastError are read from the item only
      // after it has run.
      r.path = web.DownloadHttpFile(address, loop);
      r.code = web.lastDownloadCode;
      r.error = web.lastError;
      return r;
    };
    h.downloadFtp = [this](const std::string& address) {
      monitor::FtpFileEntry entry;
      entry.DownloadFile(address, loop);
      return RemoteRowHooks::FtpResult{entry.downloadedFile, entry.downloadError};
    };
    // load() makes the lambda return a plain bool. Returning g_bStop itself would deduce the
    // atomic type, which cannot be copied.
    h.stopRequested = [] { return g_bStop.load(); };
    h.clearStop = [] { g_bStop = false; };
    // A fixed count, because the served documents are a few bytes such as "%PDF-web" with no pages
    // to count.
    h.pageCount = [](const std::string&) { return 1; };
    // The kind alone picks the extractor, and whatever is neither zip nor rar goes to the 7z one.
    h.extract = [this](RemoteArchive kind, const std::string& path, int selected, const InsertColumns& c) {
      ArchiveRows& rows = Archives();
      return kind == RemoteArchive::kZip ? rows.ExtractZipArchive(path, selected, c)
             : kind == RemoteArchive::kRar ? rows.ExtractRarArchive(path, selected, c)
                                           : rows.Extract7zArchive(path, selected, c);
    };
    h.deleteRow = [this](int row) { list_.DeleteItem(row); };
    h.status = [this](const std::string& t) { shown += t + "\n"; };
    h.networkLog = [this](const std::string& t) { netLog += t + "\n"; };
    h.trace = [this](const std::string& t) { shown += t; };
    // Passwords inside addresses are masked first, then the remembered secrets in what is left.
    h.mask = [](const std::string& t) { return secrets::MaskSecrets(secrets::MaskAddressPasswords(t)); };
    h.reportFailure = [this](const std::string& item, const std::string& text) {
      reported.push_back(item + " | " + text);
    };
    // The hooks capture this, so the stage must not outlive the fixture. Each caller uses it
    // within a single expression.
    return RemoteRowStage(list_, state_, stageSettings, std::move(h));
  }

  // Built at the first extraction and then kept. A test that changes archiveSettings must do so
  // before that, as the 7z test does with zephlockPath.
  ArchiveRows& Archives() {
    if (!archives) {
      ArchiveRowHooks h;
      h.insert = [this](const std::string& p, int s, const InsertColumns& c) {
        // The inserter lives for one call only, while insertState belongs to the fixture and
        // carries over from one insertion to the next.
        FileInserter inserter(list_, nullptr, insertSettings, insertHooks, insertState);
        return inserter.InsertItemsIntoList(p, s, c);
      };
      archives = std::make_unique<ArchiveRows>(archiveSettings, std::move(h));
    }
    return *archives;
  }

  // Settings() already ends in a slash. The result here does not, so callers add "/" before a file
  // name, and it can be compared with a parent_path().
  std::string Temp() { return env().Settings() + "Temp"; }
  std::vector<std::string> TempFiles() {
    std::vector<std::string> out;
    // directory_iterator throws on a folder that does not exist, so a pass that never made Temp
    // counts as having left no files. Names starting with a dot are listed too, which the checks
    // for partial downloads need.
    if (fs::exists(Temp()))
      for (auto& e : fs::directory_iterator(Temp())) out.push_back(e.path().filename().string());
    return out;
  }
  // Gathers the texts a user could see, including each cell of the list, so that one search shows
  // whether a password leaked. The reported list is not part of it, so reported[1] is checked
  // separately.
  std::string Everything() const {
    std::string all = shown + netLog + loop.traced;
    for (const auto& s : host_.statusLines) all += s + "\n";
    for (int r = 0; r < list_.GetItemCount(); ++r)
      for (int c = 0; c < col::kColumnCount; ++c) all += list_.GetItemText(r, c) + "\n";
    return all;
  }

  LoopHost loop;
  RemoteRowSettings stageSettings;
  ArchiveRowSettings archiveSettings;
  std::unique_ptr<ArchiveRows> archives;
  InsertSettings insertSettings;
  InsertHooks insertHooks;
  InsertState insertState;
  std::string shown, netLog;
  Names reported;  // error.log lines and error mails asked for
};

// Six rows in one pass: 0 web, 1 missing on the web server, 2 FTP, 3 FTP with a refused password,
// 4 a web transfer that fails, 5 a local file. Only 0, 2 and 5 may print, and the three failures
// must be reported in row order.
TEST_F(RemoteRows, RowsPrintTheirDocumentsAndEachFailureEndsOnlyItsRow) {
  HttpTestServer web(env().Path("web"));
  FtpTestServer ftp(env().Path("ftp"), FtpTestServer::Mode::kNormal, "u", "s3cret");
  ASSERT_TRUE(web.Ready() && ftp.Ready());
  WriteFile(web.Docs() + "/a.pdf", "%PDF-web");
  WriteFile(ftp.Root() + "/docs/b.pdf", "%PDF-ftp");
  std::string why;
  // The password is stored under the same user and host that the row's address names. The address
  // itself carries none, so the download has to look it up.
  ASSERT_TRUE(monitor::StoreItemPassword(false, "u", ftp.HostText(), "s3cret", &why)) << why;
  // Only this password is registered for masking by the test. "n0pass" must stay out of the texts
  // without such a call.
  secrets::RememberSecret("s3cret");
  const std::string ftpRow = "DL;" + monitor::ItemAddressWithoutPassword(false, ftp.HostText(), "u", "", "/docs/b.pdf");
  // A user whose stored password the server refuses.
  ASSERT_TRUE(monitor::StoreItemPassword(false, "nobody", ftp.HostText(), "n0pass", &why)) << why;
  const std::string refused =
      "DL;" + monitor::ItemAddressWithoutPassword(false, ftp.HostText(), "nobody", "", "/docs/b.pdf");

  AddRow("DL;" + web.Url("/a.pdf"));
  AddRow("DL;" + web.Url("/missing.pdf"));
  AddRow(ftpRow);
  AddRow(refused);
  AddRow("DL;" + web.Url("/cut.pdf"));
  AddFile("local.pdf");

  pass_.ManualPrint();

  EXPECT_EQ(PrintedNames(), (Names{"a.pdf", "b.pdf", "local.pdf"}));
  EXPECT_EQ(fs::path(steps_.printed[0]).parent_path(), fs::path(Temp()));
  // After printing, the web row shows its address again; the FTP row its local file.
  EXPECT_EQ(list_.GetItemText(0, col::kFilename), "DL;" + web.Url("/a.pdf"));
  EXPECT_EQ(list_.GetItemText(2, col::kFilename), Temp() + "/b.pdf");
  // The code and the transfer's own text, in the row and in the report.
  EXPECT_TRUE(Status(1).starts_with("Error - Unable to download web file. code: 404 (")) << Status(1);
  ASSERT_EQ(reported.size(), 3u);
  // "Error - " is 8 characters long, so substr(8) leaves the text from "Unable" on: the report
  // carries the row's status without its prefix.
  EXPECT_EQ(reported[0], "DL;" + web.Url("/missing.pdf") + " | " + Status(1).substr(8));
  EXPECT_TRUE(reported[1].find("| ") != std::string::npos && reported[1].find("n0pass") == std::string::npos);
  EXPECT_EQ(reported[2], "DL;" + web.Url("/cut.pdf") + " | " + Status(4).substr(8));
  EXPECT_TRUE(Status(3).starts_with("Error: ")) << Status(3);
  EXPECT_EQ(list_.GetItemText(3, col::kSelected), "No");
  EXPECT_TRUE(Status(4).starts_with("Error - Unable to download web file.")) << Status(4);
  // A status that held only the code 200 would have exactly this length. Being longer shows that
  // the transfer's own reason was added.
  EXPECT_GT(Status(4).size(), std::string("Error - Unable to download web file. code: 200").size()) << Status(4);
  EXPECT_NE(netLog.find("Downloading HTTP file: DL;" + web.Url("/a.pdf")), std::string::npos);
  EXPECT_NE(netLog.find("Downloading FTP file: "), std::string::npos);
  EXPECT_EQ(Everything().find("s3cret"), std::string::npos);
  EXPECT_EQ(Everything().find("n0pass"), std::string::npos);
  // A leading dot marks a download still being written, so none may be left once the pass is over.
  for (const auto& f : TempFiles()) EXPECT_FALSE(f.starts_with(".")) << "a partial download stayed: " << f;
}

// An FTP server that breaks off in the middle of a file fails only that
// row: the next row prints, no part of the file stays, and the FTP error log
// names the file.
TEST_F(RemoteRows, AnFtpTransferCutInTheMiddleFailsOnlyItsRow) {
  FtpTestServer ftp(env().Path("ftp"), FtpTestServer::Mode::kNormal, "u", "s3cret");
  ASSERT_TRUE(ftp.Ready());
  // 9 + 200000 bytes, far more than the 3000 after which the server's log must show the break, so
  // the transfer cannot complete before it.
  WriteFile(ftp.Root() + "/docs/cut3000-c.pdf", "%PDF-1.4\n" + std::string(200000, 'x'));
  WriteFile(ftp.Root() + "/docs/d.pdf", "%PDF-ftp");
  std::string why;
  ASSERT_TRUE(monitor::StoreItemPassword(false, "u", ftp.HostText(), "s3cret", &why)) << why;
  auto row = [&](const std::string& file) {
    return "DL;" + monitor::ItemAddressWithoutPassword(false, ftp.HostText(), "u", "", "/docs/" + file);
  };
  AddRow(row("cut3000-c.pdf"));
  AddRow(row("d.pdf"));
  AddFile("local.pdf");

  pass_.ManualPrint();

  EXPECT_EQ(PrintedNames(), (Names{"d.pdf", "local.pdf"})) << ftp.Log();
  EXPECT_TRUE(Status(0).starts_with("Error: ")) << Status(0);
  EXPECT_EQ(list_.GetItemText(0, col::kSelected), "No");
  // The failed row keeps its address and does not take on the name of a local file that was never
  // completed.
  EXPECT_EQ(list_.GetItemText(0, col::kFilename), row("cut3000-c.pdf"));
  EXPECT_NE(shown.find("Set to not print because of ftp error"), std::string::npos) << shown;
  EXPECT_NE(ReadFile(env().Settings() + "ftp-error.log").find("cut3000-c.pdf"), std::string::npos)
      << ReadFile(env().Settings() + "ftp-error.log");
  // Searches the whole name, so a hidden temporary containing the document's name is caught as
  // well as the final file.
  for (const auto& f : TempFiles()) EXPECT_EQ(f.find("cut3000"), std::string::npos) << "a partial download stayed: " << f;
  EXPECT_NE(ftp.Log().find("cut3000-c.pdf completed=0 bytes=3000"), std::string::npos) << ftp.Log();  // really cut
}

TEST_F(RemoteRows, SftpRowPrintsItsDocument) {
  SshTestServer ssh(env().Path("ssh"));
  ASSERT_TRUE(ssh.Ready());
  WriteFile(ssh.Files() + "/in/s.pdf", "%PDF-sftp");
  // The server's host key line must be in the settings folder before the pass connects.
  WriteFile(env().Settings() + "known_hosts", ssh.KnownHostsLine());
  // The path in the address is counted from the folder the user lands in at login, not from the
  // root of the file system.
  const std::string relative = fs::relative(ssh.Files() + "/in/s.pdf", ssh.LoginFolder()).string();
  AddRow("DL;sftp://pem:" + ssh.ClientKey() + ";" + ssh.User() + "@" + ssh.HostText() + "/" + relative);
  AddFile("after.pdf");
  pass_.ManualPrint();
  EXPECT_EQ(PrintedNames(), (Names{"s.pdf", "after.pdf"}));
  EXPECT_EQ(ReadFile(steps_.printed[0]), "%PDF-sftp");
}

TEST_F(RemoteRows, StopDuringADownloadEndsThePassAndLeavesNoPartialFile) {
  HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  AddRow("DL;" + web.Url("/slow"));
  AddFile("after.pdf");
  // Set before ManualPrint(), which does not return until the pass is over. The timer fires after
  // 400 ms from the event loop that LoopHost::PumpMessages runs during the download.
  QTimer::singleShot(400, [] { g_bStop = true; });
  pass_.ManualPrint();
  EXPECT_TRUE(PrintedNames().empty()) << PrintedNames().front() << "\n" << shown << loop.traced;
  EXPECT_NE(shown.find("Stopped by user."), std::string::npos);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(TempFiles().empty()) << TempFiles().front();
  EXPECT_EQ(list_.GetItemText(0, col::kFilename), "DL;" + web.Url("/slow"));
  EXPECT_NE(Status(0), "Downloading");
}

TEST_F(RemoteRows, AFetchedArchiveIsReplacedByTemporaryRowsOfItsFiles) {
  HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  auto made = RunPython(env().Path("."), "import zipfile\nz = zipfile.ZipFile('" + web.Docs() +
                                             "/pack.zip', 'w')\nz.writestr('x.pdf', '%PDF-x')\n"
                                             "z.writestr('y.pdf', '%PDF-y')\nz.close()\n");
  ASSERT_EQ(made.exitCode, 0) << made.output;
  AddRow("DL;" + web.Url("/pack.zip"));
  AddFile("next.pdf");
  pass_.ManualPrint();
  // The row after the archive prints next; the archive's files follow.
  EXPECT_EQ(PrintedNames(), (Names{"next.pdf", "x.pdf", "y.pdf"}));
  // Two rows at the start, less the archive, plus its two files: next.pdf moves up to row 0, and
  // x.pdf and y.pdf are rows 1 and 2.
  ASSERT_EQ(list_.GetItemCount(), 3);
  EXPECT_EQ(list_.GetItemText(1, col::kMoveTo), "tkrdelete");
  EXPECT_EQ(list_.GetItemText(2, col::kMoveTo), "tkrdelete");
  EXPECT_FALSE(fs::exists(Temp() + "/pack.zip"));

  // Kept when DELETEZIPFILES is on.
  list_.setRowCount(0);
  steps_.printed.clear();
  stageSettings.dontDelete = true;
  AddRow("DL;" + web.Url("/pack.zip"));
  pass_.ManualPrint();
  // The first pass removed this file, so finding it now shows that the second one fetched and kept
  // it.
  EXPECT_TRUE(fs::exists(Temp() + "/pack.zip"));
}

TEST_F(RemoteRows, A7zipArchiveWithoutItsLibraryPrintsAsAFile) {
  HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  WriteFile(web.Docs() + "/p.7z", "7z-bytes");
  // Points to a library that does not exist, and has to be set before the pass first calls
  // Archives(). The row then falls back to printing the archive itself, which must therefore stay
  // in Temp.
  archiveSettings.zephlockPath = env().Path("none/Zephlock.so");
  AddRow("DL;" + web.Url("/p.7z"));
  pass_.ManualPrint();
  EXPECT_EQ(PrintedNames(), (Names{"p.7z"}));
  EXPECT_TRUE(fs::exists(Temp() + "/p.7z"));
}

// In merge mode a web row already in the merged file is left alone; one the
// merge could not take (its fetch failed) is fetched here, and a failure
// fails it with its reason rather than printing a file named after it.
TEST_F(RemoteRows, WebRowsInTheMergedFileAreLeftAloneAndOthersAreFetchedWhenPrintingAsOneFile) {
  HttpTestServer web(env().Path("web"));
  ASSERT_TRUE(web.Ready());
  WriteFile(web.Docs() + "/a.pdf", "%PDF-web");
  const int row = AddRow("DL;" + web.Url("/a.pdf"));
  const int missing = AddRow("DL;" + web.Url("/missing.pdf"));
  state_.m_appendAll = 1;
  // Together with m_appendAll this status marks the row as already merged. The stage then returns
  // kGoOn, leaves printFilename alone and fetches nothing.
  list_.SetItemText(row, col::kStatus, "Done Append");
  state_.printFilename = list_.GetItemText(row, col::kFilename);
  EXPECT_EQ(Stage().Run(row), PrintPassSteps::RemoteOutcome::kGoOn);
  EXPECT_EQ(state_.printFilename, "DL;" + web.Url("/a.pdf"));
  EXPECT_TRUE(TempFiles().empty());

  list_.SetItemText(missing, col::kStatus, "Ready");
  // The stage is called directly here, so the test sets the row's file name in the state itself.
  state_.printFilename = list_.GetItemText(missing, col::kFilename);
  EXPECT_EQ(Stage().Run(missing), PrintPassSteps::RemoteOutcome::kRowFailed);
  EXPECT_TRUE(Status(missing).starts_with("Error - Unable to download web file. code: 404 (")) << Status(missing);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], "DL;" + web.Url("/missing.pdf") + " | " + Status(missing).substr(8));
}

}  // namespace
}  // namespace tkr::test
