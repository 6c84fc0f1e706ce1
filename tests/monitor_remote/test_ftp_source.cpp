// The FTP and SFTP source of a monitored folder against pyftpdlib and a
// private sshd on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <thread>

#include "core/settings_folder.h"
#include "monitor/remote/ftp_source.h"
#include "platform/net/file_transfer.h"
#include "monitor/remote/source_download.h"
#include "platform/secrets/secrets.h"
#include "tests/monitor_remote/recording_host.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace tkr::monitor {
namespace {

using test::FtpTestServer;
using test::WriteFile;

// Every file below a folder, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> out;
  // recursive_directory_iterator throws on a missing folder, so that case is answered with an
  // empty list.
  if (!fs::exists(folder)) return out;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
  // Directory order is unspecified; sorting lets the tests compare against fixed lists.
  std::sort(out.begin(), out.end());
  return out;
}

// Shared by the FTP and SFTP tests: a fresh target folder, a recording host, and the status text
// of the latest scan.
class FtpSourceTest : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    fs::create_directories(Target());
  }
  std::string Target() { return env().Path("target"); }
  // Fills in what a plain login needs and leaves the options at their defaults, so a test shows
  // just the ones it depends on.
  FtpSourceSettings Settings(const FtpTestServer& ftp, const std::string& folder) {
    FtpSourceSettings s;
    s.host = ftp.HostText();
    s.login = "u";
    s.password = "secret";
    s.remoteFolder = folder;
    s.target = Target();
    return s;
  }
  // Builds new logs and a new scan on each call. What a second scan knows about the first must
  // therefore come from ftp.log on disk, as it would after a restart. The status is copied out
  // because the scan object ends here.
  void Scan(const FtpSourceSettings& s) {
    FtpLogs logs;
    FtpSourceScan scan(host, logs);
    scan.Run(s);
    lastStatus = scan.StatusText();
  }
  test::RecordingHost host;
  std::string lastStatus;
};

TEST_F(FtpSourceTest, ThresholdCapsEachScanAndCheckLogSkipsWhatWasFetched) {
  FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  // Ten files leave enough for two scans of three, with four still waiting, so the threshold is
  // what ends both scans.
  for (int i = 0; i < 10; ++i) WriteFile(ftp.Root() + "/in/f" + std::to_string(i) + ".pdf", "doc");
  FtpSourceSettings s = Settings(ftp, "/in");
  s.threshold = 3;
  s.checkLog = true;
  Scan(s);
  EXPECT_EQ(FilesBelow(Target()).size(), 3u) << host.Everything();
  // Logged files are skipped and not counted: the next scan takes 3 new ones.
  Scan(s);
  EXPECT_EQ(FilesBelow(Target()).size(), 6u);
  EXPECT_EQ(FilesBelow(ftp.Root() + "/in").size(), 10u);  // nothing removed
}

// Another source's password that is part of this source's host name: the
// log still names the host as it is, so a fetched file is not fetched again.
TEST_F(FtpSourceTest, AHostNameHoldingARememberedPasswordStillFindsItsLogLines) {
  FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  WriteFile(ftp.Root() + "/in/once.pdf", "doc");
  // This word is the beginning of the host name used below. It is registered before the first scan
  // so that it is already known when the log line is written.
  secrets::RememberSecret("local");
  FtpSourceSettings s = Settings(ftp, "/in");
  // Written with the name instead of taken from HostText, so that the host certainly contains the
  // remembered word.
  s.host = "localhost:" + std::to_string(ftp.Port());
  s.checkLog = true;
  Scan(s);
  ASSERT_EQ(FilesBelow(Target()), (std::vector<std::string>{"once.pdf"})) << host.Everything();
  // The look-up compares the whole host field, so a log line with part of the name masked would
  // not match at the next scan.
  EXPECT_NE(test::ReadFile(env().Settings() + "ftp.log").find(s.host), std::string::npos);
  fs::remove(Target() + "/once.pdf");  // printed and moved away
  Scan(s);
  EXPECT_TRUE(FilesBelow(Target()).empty()) << "downloaded a second time";
}

TEST_F(FtpSourceTest, KeepStructureSubFoldersFileTypeAndRemoval) {
  FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  WriteFile(ftp.Root() + "/a/b/c.pdf", "c");
  WriteFile(ftp.Root() + "/a/top.pdf", "t");
  WriteFile(ftp.Root() + "/a/b/skip.txt", "s");
  FtpSourceSettings s = Settings(ftp, "/a");
  s.keepStructure = true;
  s.subFolders = true;
  s.removeFile = true;
  s.fileType = ".pdf";
  Scan(s);
  // With keepStructure the remote folder itself is part of the local path: /a/b/c.pdf arrives as
  // a/b/c.pdf below the target.
  EXPECT_EQ(FilesBelow(Target()), (std::vector<std::string>{"a/b/c.pdf", "a/top.pdf"})) << host.Everything();
  // Removal applies to files that were fetched. The .txt file was filtered out by type and has to
  // stay on the server.
  EXPECT_EQ(FilesBelow(ftp.Root()), (std::vector<std::string>{"a/b/skip.txt"}));
  std::string log = test::ReadFile(env().Settings() + "ftp.log");
  EXPECT_NE(log.find("/a/b/c.pdf"), std::string::npos);

  // Keep off: only the file's own name; without sub folders, only the top.
  WriteFile(ftp.Root() + "/a/b/c.pdf", "c2");
  WriteFile(ftp.Root() + "/a/top2.pdf", "t2");
  // The target is emptied so that the files of the first scan cannot satisfy the next check. The
  // new b/c.pdf stays on the server as the file that must not be fetched.
  fs::remove_all(Target());
  fs::create_directories(Target());
  s.keepStructure = false;
  s.subFolders = false;
  Scan(s);
  EXPECT_EQ(FilesBelow(Target()), (std::vector<std::string>{"top2.pdf"}));
}

TEST_F(FtpSourceTest, HostileNamesWriteNothingOutsideTheTarget) {
  FtpTestServer ftp(env().Path("ftp"), FtpTestServer::Mode::kEvilNames);
  ASSERT_TRUE(ftp.Ready());
  WriteFile(ftp.Root() + "/in/ok.pdf", "ok");
  WriteFile(ftp.Root() + "/in/a\\b.pdf", "backslash");
  // Both settings are tried because the local path is built differently: from the whole remote
  // path, or from the last name alone.
  for (bool keep : {false, true}) {
    fs::remove_all(Target());
    fs::create_directories(Target());
    FtpSourceSettings s = Settings(ftp, "/in");
    s.keepStructure = keep;
    Scan(s);
    // Lists the whole test root instead of the target, so a file that climbed out of the target
    // would show up here.
    std::vector<std::string> files = FilesBelow(env().Root());
    for (const std::string& f : files) {
      // These are the folders the test environment and its servers use themselves; a file anywhere
      // else means a name has escaped.
      bool inside = f.starts_with("target/") || f.starts_with("ftp/") || f.starts_with("settings/") ||
                    f.starts_with("runtime/") || f.starts_with("data/");
      EXPECT_TRUE(inside) << f;
      EXPECT_EQ(f.find("evil"), std::string::npos) << f;
      EXPECT_EQ(f.find("up.pdf"), std::string::npos) << f;
    }
    std::vector<std::string> got = FilesBelow(Target());
    // A backslash counts as a separator: a\b.pdf becomes in/a/b.pdf when the structure is kept,
    // and b.pdf when it is not.
    if (keep)
      EXPECT_EQ(got, (std::vector<std::string>{"in/a/b.pdf", "in/ok.pdf"})) << host.Everything();
    else
      EXPECT_EQ(got, (std::vector<std::string>{"b.pdf", "ok.pdf"})) << host.Everything();
  }
  EXPECT_NE(test::ReadFile(env().Settings() + "ftp-error.log").find("unsafe remote file name"), std::string::npos);
}

TEST_F(FtpSourceTest, AFailedTransferLeavesNoFinishedFileAndKeepsTheRemoteFile) {
  FtpTestServer ftp(env().Path("ftp"), FtpTestServer::Mode::kThrottled);
  ASSERT_TRUE(ftp.Ready());
  // At the 20 kB a second of the throttled server, 2 MB take more than 100 seconds, so the
  // transfer is still running even if the killer waits its full 60.
  WriteFile(ftp.Root() + "/in/big.pdf", std::string(2 * 1024 * 1024, 'x'));
  FtpSourceSettings s = Settings(ftp, "/in");
  s.removeFile = true;
  auto shared = std::make_shared<test::RecordingHost>();
  // Has to run on a thread of its own, since RunFtpScan below keeps the test's thread until the
  // scan ends.
  std::thread killer([&] {
    test::WaitUntil([&] { return !FilesBelow(Target()).empty(); }, std::chrono::seconds(60));
    ftp.Kill();
  });
  SourceRun run = RunFtpScan(shared, s, false);
  killer.join();
  // kFinished says that the scan came to its end, not that files arrived; the failure is found in
  // ftp-error.log.
  EXPECT_EQ(run, SourceRun::kFinished);
  // A partial file may remain under a name that starts with a dot, but none under a finished name.
  for (const std::string& f : FilesBelow(Target())) EXPECT_TRUE(f.starts_with(".")) << f;
  // removeFile is on, yet the remote file may go only after a complete transfer; otherwise the
  // document would be lost on both sides.
  EXPECT_TRUE(fs::exists(ftp.Root() + "/in/big.pdf"));
  EXPECT_NE(test::ReadFile(env().Settings() + "ftp-error.log").find("/in/big.pdf"), std::string::npos);
}

TEST_F(FtpSourceTest, AWaiterThatGivesUpLeavesTheScanRunningAndRefusesASecond) {
  FtpTestServer ftp(env().Path("ftp"), FtpTestServer::Mode::kThrottled);
  ASSERT_TRUE(ftp.Ready());
  // About 20 seconds at the throttled speed: long enough for the waiter to give up after the first
  // few and for the second request to meet a busy download.
  WriteFile(ftp.Root() + "/in/big.pdf", std::string(400 * 1024, 'x'));
  // Shared ownership matters because the scan goes on using its host after RunFtpScan has
  // returned.
  auto shared = std::make_shared<test::RecordingHost>();
  std::thread stopper([&] {
    // The file is written without a name until it is whole: the waiter's
    // pumping says the transfer (20 kB a second) is under way.
    test::WaitUntil([&] { return shared->pumps.load() > 0; }, std::chrono::seconds(60));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    shared->monitoring = false;  // the user switches monitoring off
  });
  EXPECT_EQ(RunFtpScan(shared, Settings(ftp, "/in"), false), SourceRun::kGaveUp);
  stopper.join();
  EXPECT_GT(shared->pumps.load(), 0);
  // Giving up ends the waiting, not the download. The busy state must last as long as the
  // transfer, or a second scan could fetch the same files at the same time.
  EXPECT_TRUE(SourceDownloadBusy());
  EXPECT_EQ(RunFtpScan(std::make_shared<test::RecordingHost>(), Settings(ftp, "/in"), true), SourceRun::kRefused);
  // Waits for the abandoned scan before the server and the folders of this test are torn down
  // beneath it.
  ASSERT_TRUE(test::WaitUntil([] { return !SourceDownloadBusy(); }, std::chrono::seconds(120)));
  EXPECT_EQ(FilesBelow(Target()), (std::vector<std::string>{"big.pdf"}));
}

TEST_F(FtpSourceTest, FtpsWithoutTlsFetchesNothingAndNoTextHoldsThePassword) {
  FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  WriteFile(ftp.Root() + "/in/a.pdf", "a");
  FtpSourceSettings s = Settings(ftp, "/in");
  // This server offers no TLS. An ftps address must then fail instead of falling back to a plain
  // login, which would send the password in the clear.
  s.host = "ftps://" + ftp.HostText();
  Scan(s);
  EXPECT_TRUE(FilesBelow(Target()).empty());
  // The status reads Done although nothing was fetched, so it cannot be used to tell whether files
  // arrived.
  EXPECT_EQ(lastStatus, "Done");
  // A plain run: nothing the program wrote holds the password.
  s.host = ftp.HostText();
  s.password = "secret";
  Scan(s);
  EXPECT_EQ(FilesBelow(Target()).size(), 1u);
  std::string everything = host.Everything() + test::ReadFile(env().Settings() + "ftp.log");
  EXPECT_EQ(everything.find("secret"), std::string::npos) << everything;
}

// A window keeps the monitoring switch current on its own thread only; a
// download thread asking before the window looked again sees it as it stood
// before the settings were read (off, in a new process).
class WindowLikeHost : public test::RecordingHost {
 public:
  // Answers true on the thread that built the host and false on any other.
  bool MonitoringOn() override { return std::this_thread::get_id() == window_; }

 private:
  // Set during construction, so the test's own thread plays the window.
  std::thread::id window_ = std::this_thread::get_id();
};

TEST_F(FtpSourceTest, TheDownloadGoesByTheSwitchAsTheCallersThreadSeesIt) {
  auto shared = std::make_shared<WindowLikeHost>();
  // Atomic because the download may set it on another thread than the one that reads it.
  std::atomic<bool> ran{false};
  // If the switch were asked on the download thread, this host would say off and the work would be
  // skipped. kFinished together with ran shows that the caller's answer was used.
  EXPECT_EQ(RunSourceDownload(shared, false, [&ran](SourceHost&) { ran = true; }), SourceRun::kFinished);
  EXPECT_TRUE(ran.load());
}

class SftpSourceTest : public FtpSourceTest {};

TEST_F(SftpSourceTest, KeyLoginDownloadsAndAnUnknownHostIsRefused) {
  test::SshTestServer ssh(env().Path("ssh"));
  ASSERT_TRUE(ssh.Ready());
  WriteFile(ssh.Files() + "/in/x.pdf", "x");
  WriteFile(ssh.Files() + "/in/sub/y.pdf", "y");
  // Filled by hand because Settings takes an FTP server. The remote folder is a full path on this
  // machine, since the private sshd serves the real file system.
  FtpSourceSettings s;
  s.host = ssh.HostText();
  s.sftp = true;
  s.login = ssh.User();
  s.keyFile = ssh.ClientKey();
  s.remoteFolder = ssh.Files() + "/in";
  s.target = Target();
  s.subFolders = true;
  s.removeFile = true;

  Scan(s);  // no known_hosts yet
  EXPECT_TRUE(FilesBelow(Target()).empty());
  EXPECT_EQ(lastStatus, "Unable to connect to sftp: " + ssh.HostText());
  EXPECT_NE(host.Everything().find("is not known"), std::string::npos) << host.Everything();
  // The refusal reaches ftp-error.log with the key's fingerprint, and says
  // where a key is trusted.
  std::istringstream line(ssh.KnownHostsLine());
  // A known_hosts line holds the host name, the key type and the key, separated by spaces; the
  // fingerprint is computed from the third field.
  std::string name, type, key;
  line >> name >> type >> key;
  const std::string fingerprint = net::HostKeyFingerprint(key);
  // Guards the search below: with an empty fingerprint it would look for a text that names no key.
  ASSERT_TRUE(fingerprint.starts_with("SHA256:"));
  EXPECT_NE(test::ReadFile(env().Settings() + "ftp-error.log").find("unknown SSH host key " + fingerprint + " refused"),
            std::string::npos)
      << test::ReadFile(env().Settings() + "ftp-error.log");
  EXPECT_NE(host.Everything().find("known_hosts in the settings folder"), std::string::npos);

  // Adding the server's line to known_hosts in the settings folder is the one change between the
  // refused scan and the successful one.
  WriteFile(env().Settings() + "known_hosts", ssh.KnownHostsLine());
  Scan(s);
  // Without keepStructure sub/y.pdf is stored as y.pdf, directly in the target.
  EXPECT_EQ(FilesBelow(Target()), (std::vector<std::string>{"x.pdf", "y.pdf"})) << host.Everything();
  EXPECT_FALSE(fs::exists(ssh.Files() + "/in/x.pdf"));
  EXPECT_EQ(lastStatus, "Done");

  // A key file that does not exist gets a status of its own, different from a refused login.
  s.keyFile = env().Path("nokey.pem");
  Scan(s);
  EXPECT_EQ(lastStatus, "Error with PEM file");
  // With no key file the password is used, so this scan gets past the host check and fails at the
  // login. The rejected password must not appear in anything the host recorded.
  s.keyFile = "";
  s.password = "wrong-one";
  Scan(s);
  EXPECT_EQ(lastStatus, "Unable to Authenticate to sftp: " + ssh.HostText());
  EXPECT_EQ(host.Everything().find("wrong-one"), std::string::npos);
}

}  // namespace
}  // namespace tkr::monitor
