#pragma once
// Real protocol peers on 127.0.0.1 for the remote-source tests, each started
// by the test and stopped by its destructor (SIGTERM, then SIGKILL), with its
// configuration, data and log under a folder of the test's own:
//
//   FtpTestServer ftp(env().Path("ftp"));      // pyftpdlib; files under ftp.Root()
//   SshTestServer ssh(env().Path("ssh"));      // private sshd, key login as this user
//   Pop3TestServer pop(env().Path("pop"));     // dovecot; Deliver() drops mails in
//   SmtpTestServer smtp(env().Path("smtp"));   // aiosmtpd; Messages() lists what came
//
// Each constructor fails the current test (ADD_FAILURE) when its server does
// not come up; Ready() says whether it did.
//
// TLS peers: a TestCa made with openssl signs a certificate for 127.0.0.1;
// FtpTestServer, Pop3TestServer and SmtpTestServer given one speak FTPS
// (AUTH TLS), POP3S (TLS from the first byte) and SMTP with STARTTLS, all
// refusing plain logins. A CaTrust makes the program's transfers trust a CA.
//
// Endless peers: FtpTestServer in Mode::kEndless, HttpTestServer's
// "/endless" and EndlessPop3Server send data without end (paced at about
// 12 MB a second) until the client hangs up.
#include <sys/types.h>

#include <string>
#include <vector>

namespace tkr::test {

// A child process in a process group of its own, ended with its group.
class ServerProcess {
 public:
  ServerProcess() = default;
  ~ServerProcess() { Stop(); }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  // Standard output and error go to `logFile`.
  bool Start(const std::vector<std::string>& argv, const std::string& logFile);
  void Stop();
  // Kills it at once (a server dying mid-transfer).
  void Kill();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A loopback port that nobody listens on right now.
int FreeLoopbackPort();
// True once something accepts connections on 127.0.0.1:port (bounded).
bool WaitForPort(int port, int seconds = 30);

// A certificate authority of the test's own, and a server certificate for
// 127.0.0.1 and "localhost" it signed. Two of them are two unrelated CAs.
class TestCa {
 public:
  explicit TestCa(std::string folder);
  bool Ready() const { return ready_; }
  std::string CaFile() const { return folder_ + "/ca.pem"; }
  std::string ServerCert() const { return folder_ + "/server.pem"; }
  std::string ServerKey() const { return folder_ + "/server.key"; }

 private:
  std::string folder_;
  bool ready_ = false;
};

// While alive, the program's transfers trust `caFile` (CURL_CA_BUNDLE);
// the variable is restored after.
class CaTrust {
 public:
  explicit CaTrust(const std::string& caFile);
  ~CaTrust();
  CaTrust(const CaTrust&) = delete;
  CaTrust& operator=(const CaTrust&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

class FtpTestServer {
 public:
  // kNoPassive refuses PASV and EPSV; kThrottled sends 20 kB a second;
  // kEvilNames adds listing entries named "../evil.pdf", "/etc/x.pdf"...;
  // kEndless sends files whose name starts with "endless" without end.
  // In every mode a file named "cut<N>-..." breaks off after N bytes: the
  // data connection closes and the server answers 426.
  enum class Mode { kNormal, kNoPassive, kThrottled, kEvilNames, kEndless };
  explicit FtpTestServer(std::string folder, Mode mode = Mode::kNormal, std::string user = "u",
                         std::string password = "secret");
  // FTPS: the same server with TLS required on the control and data
  // connections, its certificate signed by `ca`.
  FtpTestServer(std::string folder, const TestCa& ca, std::string user = "u", std::string password = "secret");
  bool Ready() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Root() const { return folder_ + "/root"; }  // the login folder ("/")
  std::string HostText() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string Log() const;
  void Kill() { process_.Kill(); }

 private:
  void Start(const std::string& mode, const std::string& user, const std::string& password,
             const std::vector<std::string>& tls);
  std::string folder_;
  int port_ = 0;
  ServerProcess process_;
};

class SshTestServer {
 public:
  explicit SshTestServer(std::string folder);
  bool Ready() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string HostText() const { return "127.0.0.1:" + std::to_string(port_); }
  std::string ClientKey() const { return folder_ + "/client_key"; }  // authorised
  std::string OtherKey() const { return folder_ + "/other_key"; }    // not authorised
  // The known_hosts line for this server's key, and one with a wrong key.
  std::string KnownHostsLine() const;
  std::string WrongKnownHostsLine() const;
  std::string User() const;  // this process's user
  std::string LoginFolder() const;  // that user's home, where relative SFTP paths start
  std::string Files() const { return folder_ + "/files"; }  // absolute, readable

 private:
  std::string folder_;
  int port_ = 0;
  ServerProcess process_;
};

class Pop3TestServer {
 public:
  // With `tls`, POP3S only (TLS from the first byte, "ssl:" host texts).
  explicit Pop3TestServer(std::string folder, std::string user = "mailuser", std::string password = "secret",
                          const TestCa* tls = nullptr);
  bool Ready() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string HostText() const { return (tls_ ? "ssl:127.0.0.1:" : "127.0.0.1:") + std::to_string(port_); }
  // Drops one mail (its full text) into the mailbox.
  void Deliver(const std::string& message);
  int MailCount() const;  // mails in the mailbox (new and seen)
  std::string Log() const;

 private:
  std::string folder_;
  std::string user_;
  bool tls_ = false;
  int port_ = 0;
  int delivered_ = 0;
  ServerProcess process_;
};

// A POP3 mailbox of two mails: mail 1 never ends (its LIST size is
// `listedSize`, which a lying server keeps small), mail 2 is a short mail
// with the attachment "small.pdf". Any login is taken.
class EndlessPop3Server {
 public:
  EndlessPop3Server(std::string folder, unsigned long long listedSize);
  bool Ready() const { return port_ > 0; }
  std::string HostText() const { return "127.0.0.1:" + std::to_string(port_); }
  void Kill() { process_.Kill(); }
  // The commands received, one a line ("RETR 1", "DELE 2", "QUIT").
  std::string Log() const;

 private:
  std::string folder_;
  int port_ = 0;
  ServerProcess process_;
};

class SmtpTestServer {
 public:
  // Recipients whose address holds "refused" get a 550 reply. Logins must
  // be `user` / `password` when the client logs in. With `tls`, STARTTLS is
  // offered and required before anything else ("tls:" host texts).
  explicit SmtpTestServer(std::string folder, std::string user = "smtpuser", std::string password = "secret",
                          const TestCa* tls = nullptr);
  bool Ready() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string HostText() const { return (tls_ ? "tls:127.0.0.1:" : "127.0.0.1:") + std::to_string(port_); }
  struct Message {
    std::vector<std::string> recipients;
    std::string data;
  };
  std::vector<Message> Messages() const;
  // The SMTP commands the server received, for checks on what was sent.
  std::string Log() const;

 private:
  std::string folder_;
  bool tls_ = false;
  int port_ = 0;
  ServerProcess process_;
};

// A tiny HTTP server: "/slow" sends its body slowly, "/cut..." ends its body
// early (it announces more than it sends), "/moved" answers 301,
// "/endless" sends a body without end, "/endless-404" a 404 page without
// end, every other path 200 with the file of that name under `folder`/docs.
// Given a TestCa (or a certificate and key of the test's own), it speaks
// HTTPS only.
class HttpTestServer {
 public:
  explicit HttpTestServer(std::string folder);
  HttpTestServer(std::string folder, const TestCa& ca);
  HttpTestServer(std::string folder, const std::string& certFile, const std::string& keyFile);
  bool Ready() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Url(const std::string& path) const {
    return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
  }
  std::string Docs() const { return folder_ + "/docs"; }
  void Kill() { process_.Kill(); }

 private:
  std::string folder_;
  bool tls_ = false;
  int port_ = 0;
  ServerProcess process_;
};

}  // namespace tkr::test
