// FTP, FTPS and SFTP against real servers on loopback.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/net/file_transfer.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"

namespace tkr::net {
namespace {

using test::FtpTestServer;
using test::SshTestServer;
using test::WriteFile;

// Gathers the chunks of one download into a string. The result of the transfer goes to out, so
// callers must look there: an empty string alone could mean a failure or an empty file, and bytes
// that came before a failure are returned too.
std::string FetchAll(FileTransferClient& client, const std::string& path, Outcome& out) {
  std::string bytes;
  out = client.Fetch(path, [&](const char* d, size_t n) {
    bytes.append(d, n);
    return true;
  });
  return bytes;
}

class FtpTransferTest : public test::IsolatedTest {};

TEST_F(FtpTransferTest, ListsFetchesAndDeletes) {
  FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  // The blank in the name has to survive the listing, the fetch and the delete below.
  WriteFile(ftp.Root() + "/in/a b.pdf", "%PDF-1");
  // This makes "sub" a folder. The listing of /in must show the folder but not the file inside it,
  // which gives two entries.
  WriteFile(ftp.Root() + "/in/sub/c.pdf", "xx");
  RemoteLogin login{ParseFileServer(ftp.HostText(), false), "u", "secret"};
  FileTransferClient client(login);

  std::vector<RemoteEntry> entries;
  Outcome out = client.List("/in", entries);
  ASSERT_TRUE(out) << out.error;
  ASSERT_EQ(entries.size(), 2u);
  // The order of a server's listing is not relied on. Sorted by name, the file "a b.pdf" comes
  // before the folder "sub".
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  EXPECT_EQ(entries[0].name, "a b.pdf");
  EXPECT_FALSE(entries[0].folder);
  EXPECT_EQ(entries[0].size, 6u);
  EXPECT_EQ(entries[1].name, "sub");
  EXPECT_TRUE(entries[1].folder);

  EXPECT_EQ(FetchAll(client, "/in/a b.pdf", out), "%PDF-1");
  ASSERT_TRUE(out) << out.error;
  ASSERT_TRUE(client.Delete("/in/a b.pdf")) << "delete";
  // The server's own disk is checked, since a positive reply alone would not show that the file
  // went.
  EXPECT_FALSE(std::filesystem::exists(ftp.Root() + "/in/a b.pdf"));
  EXPECT_FALSE(client.ActiveMode());
}

// The same Fetch call must succeed although the server refuses passive mode, so the switch happens
// inside the client and the caller does nothing for it.
TEST_F(FtpTransferTest, FallsBackToActiveModeWhenPassiveIsRefused) {
  FtpTestServer ftp(env().Path("ftp"), FtpTestServer::Mode::kNoPassive);
  ASSERT_TRUE(ftp.Ready());
  WriteFile(ftp.Root() + "/x.pdf", "abc");
  FileTransferClient client({ParseFileServer(ftp.HostText(), false), "u", "secret"});
  Outcome out;
  EXPECT_EQ(FetchAll(client, "/x.pdf", out), "abc");
  EXPECT_TRUE(out) << out.error;
  // Without this check the test would also pass if the server had allowed passive mode after all.
  EXPECT_TRUE(client.ActiveMode());
}

TEST_F(FtpTransferTest, WrongPasswordAndMissingFileGiveTheirTexts) {
  FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  FileTransferClient wrong({ParseFileServer(ftp.HostText(), false), "u", "nottheone"});
  std::vector<RemoteEntry> entries;
  Outcome out = wrong.List("/", entries);
  EXPECT_FALSE(out);
  EXPECT_NE(out.error.find("refused the login name or password"), std::string::npos) << out.error;
  // Error texts can end up on screens and in logs, so the password tried must not be in them.
  EXPECT_EQ(out.error.find("nottheone"), std::string::npos);

  // A new client with the right password, so that the failure below comes from the missing file
  // and not from the login.
  FileTransferClient client({ParseFileServer(ftp.HostText(), false), "u", "secret"});
  FetchAll(client, "/nothere.pdf", out);
  EXPECT_FALSE(out);
  EXPECT_FALSE(out.error.empty());
}

// The file exists and the login is right, so a client that quietly went on in plain FTP would
// return "abc". The empty result and the server's log together show that it stopped before logging
// in.
TEST_F(FtpTransferTest, FtpsToAServerWithoutTlsFailsAndNeverFallsBackToPlain) {
  FtpTestServer ftp(env().Path("ftp"));
  ASSERT_TRUE(ftp.Ready());
  WriteFile(ftp.Root() + "/x.pdf", "abc");
  FileServer server = ParseFileServer("ftps://" + ftp.HostText(), false);
  // If the prefix were parsed as plain FTP, the rest of the test would not exercise TLS at all.
  ASSERT_EQ(server.protocol, FileProtocol::kFtps);
  FileTransferClient client({server, "u", "secret"});
  Outcome out;
  EXPECT_EQ(FetchAll(client, "/x.pdf", out), "");
  EXPECT_FALSE(out);
  EXPECT_NE(out.error.find("does not offer TLS"), std::string::npos) << out.error;
  // No login went over the plain connection.
  EXPECT_EQ(ftp.Log().find("USER 'u' logged in"), std::string::npos) << ftp.Log();
}

class SftpTransferTest : public test::IsolatedTest {
 protected:
  // Each call writes the given text to the same known_hosts path, so a later call also changes
  // what an earlier login finds there. The password stays empty; a test of password login passes
  // an empty key and sets the password itself.
  RemoteLogin Login(const SshTestServer& ssh, const std::string& knownHostsText, const std::string& key) {
    std::string knownHosts = env().Path("known_hosts");
    WriteFile(knownHosts, knownHostsText);
    RemoteLogin login{ParseFileServer(ssh.HostText(), true), ssh.User(), "", key, knownHosts};
    return login;
  }
};

// Unlike the FTP paths, which start at the server's root folder, the paths here are full paths on
// the machine, hence the ssh.Files() prefix.
TEST_F(SftpTransferTest, KeyLoginListsFetchesAndDeletes) {
  SshTestServer ssh(env().Path("ssh"));
  ASSERT_TRUE(ssh.Ready());
  WriteFile(ssh.Files() + "/in/a.pdf", "%PDF-sftp");
  WriteFile(ssh.Files() + "/in/deep/b.pdf", "b");
  FileTransferClient client(Login(ssh, ssh.KnownHostsLine(), ssh.ClientKey()));
  std::vector<RemoteEntry> entries;
  Outcome out = client.List(ssh.Files() + "/in", entries);
  ASSERT_TRUE(out) << out.error;
  ASSERT_EQ(entries.size(), 2u);
  std::sort(entries.begin(), entries.end(), [](auto& a, auto& b) { return a.name < b.name; });
  EXPECT_EQ(entries[0].name, "a.pdf");
  EXPECT_EQ(entries[0].size, 9u);
  EXPECT_TRUE(entries[1].folder);
  EXPECT_EQ(FetchAll(client, ssh.Files() + "/in/a.pdf", out), "%PDF-sftp");
  ASSERT_TRUE(out) << out.error;
  EXPECT_TRUE(client.Delete(ssh.Files() + "/in/a.pdf"));
  EXPECT_FALSE(std::filesystem::exists(ssh.Files() + "/in/a.pdf"));
}

TEST_F(SftpTransferTest, UnknownOrChangedHostKeyIsRefused) {
  SshTestServer ssh(env().Path("ssh"));
  ASSERT_TRUE(ssh.Ready());
  struct Case {
    std::string knownHosts;
    HostKeyProblem problem;
    const char* text;
  } cases[] = {{"", HostKeyProblem::kUnknown, "is not known"},
               {ssh.WrongKnownHostsLine(), HostKeyProblem::kChanged, "has changed"}};
  for (const Case& c : cases) {
    // The client key is the right one in both cases, so only the host key can be the cause of the
    // refusal.
    FileTransferClient client(Login(ssh, c.knownHosts, ssh.ClientKey()));
    Outcome out = client.Check();
    EXPECT_FALSE(out);
    EXPECT_EQ(out.hostKey, c.problem);
    EXPECT_NE(out.error.find(c.text), std::string::npos) << out.error;
    // A refusal still carries the fingerprint, which lets a user compare it before trusting the
    // key.
    EXPECT_TRUE(out.hostKeyFingerprint.starts_with("SHA256:")) << out.hostKeyFingerprint;
  }
  // Trusting the key shown lets the next connection through.
  FileTransferClient first(Login(ssh, "", ssh.ClientKey()));
  // The refused attempt supplies the key type and the base64 text that TrustHostKey stores.
  Outcome refused = first.Check();
  std::string error;
  ASSERT_TRUE(TrustHostKey(env().Path("known_hosts"), "127.0.0.1", ssh.Port(), refused.hostKeyType,
                           refused.hostKeyBase64, error))
      << error;
  // Built by hand because Login() would write known_hosts again and lose the line just added.
  RemoteLogin login{ParseFileServer(ssh.HostText(), true), ssh.User(), "", ssh.ClientKey(), env().Path("known_hosts")};
  FileTransferClient again(login);
  Outcome ok = again.Check();
  EXPECT_TRUE(ok) << ok.error;
}

TEST_F(SftpTransferTest, RefusedKeyAndWrongPasswordGiveTheirTexts) {
  SshTestServer ssh(env().Path("ssh"));
  ASSERT_TRUE(ssh.Ready());
  // The host key is known here, so the connection gets as far as the client's own key.
  FileTransferClient badKey(Login(ssh, ssh.KnownHostsLine(), ssh.OtherKey()));
  Outcome out = badKey.Check();
  EXPECT_FALSE(out);
  EXPECT_NE(out.error.find("refused the key login"), std::string::npos) << out.error;

  RemoteLogin login = Login(ssh, ssh.KnownHostsLine(), "");
  login.password = "wrong-secret";
  FileTransferClient badPassword(login);
  out = badPassword.Check();
  EXPECT_FALSE(out);
  EXPECT_NE(out.error.find("refused the login name or password"), std::string::npos) << out.error;
  EXPECT_EQ(out.error.find("wrong-secret"), std::string::npos);
}

TEST(RemoteListingLines, ParsesSftpAndMlsdLines) {
  RemoteEntry e;
  ASSERT_TRUE(ParseSftpListLine("-rw-r--r--    1 root     root      5000000000 Dec 16 13:00 a b.pdf", e));
  EXPECT_EQ(e.name, "a b.pdf");
  EXPECT_EQ(e.size, 5000000000ull);  // sizes are 64-bit
  EXPECT_FALSE(e.folder);
  // Listings may show a year in place of the time. The entry is reused, so the folder mark must be
  // set afresh on each parse.
  ASSERT_TRUE(ParseSftpListLine("drwxr-xr-x    2 root     root         4096 Dec 16  2025 sub", e));
  EXPECT_TRUE(e.folder);
  // A link is neither a plain file nor a folder, and its line is turned down.
  EXPECT_FALSE(ParseSftpListLine("lrwxrwxrwx 1 r r 4 Dec 16 13:00 l -> x", e));
  // The facts end at the first blank, not at the last semicolon, so "x;y.pdf" stays whole.
  ASSERT_TRUE(ParseMlsdLine("type=file;size=6000000000;modify=20261216130000; x;y.pdf", e));
  EXPECT_EQ(e.name, "x;y.pdf");
  EXPECT_EQ(e.size, 6000000000ull);
  // The cdir line stands for the listed folder itself, not for something inside it.
  EXPECT_FALSE(ParseMlsdLine("type=cdir;modify=20261216130000; .", e));
}

TEST(ServerTexts, ParsesPrefixesAndPorts) {
  MailServer a = ParseMailServer("SSL:Mail.Example.COM:995");
  EXPECT_EQ(a.security, Security::kImplicit);
  EXPECT_EQ(a.host, "mail.example.com");
  EXPECT_EQ(a.port, 995);
  MailServer b = ParseMailServer("tls:smtp.example.com:587");
  EXPECT_EQ(b.security, Security::kExplicit);
  EXPECT_EQ(b.port, 587);
  MailServer c = ParseMailServer("pop.example.com:110");
  EXPECT_EQ(c.security, Security::kPlain);
  EXPECT_EQ(c.host, "pop.example.com");
  // A written prefix wins over the false flag, matches in capitals too, and the path after the
  // port is part of neither host nor port.
  FileServer f = ParseFileServer("FTPS://files.example.com:2121/in", false);
  EXPECT_EQ(f.protocol, FileProtocol::kFtps);
  EXPECT_EQ(f.host, "files.example.com");
  EXPECT_EQ(f.port, 2121);
  // Without a prefix the flag decides, and true gives SFTP.
  EXPECT_EQ(ParseFileServer("files.example.com", true).protocol, FileProtocol::kSftp);
}

}  // namespace
}  // namespace tkr::net
