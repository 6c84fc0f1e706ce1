#include "tests/support/loopback_servers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/isolated_env.h"
#include "tests/support/run_program.h"

namespace fs = std::filesystem;

namespace tkr::test {

namespace {

// execv does not search PATH, so programs are named by their full path throughout.
constexpr const char* kPython = "/usr/bin/python3";

// A file that is missing or cannot be opened gives an empty string, not an error. The polling
// below and the Log() methods rely on that, since they may read before the server has written
// anything.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Waits for a server script to write its port into `file`.
int WaitForPortFile(const std::string& file, int seconds = 30) {
  // The steady clock keeps the limit right when the system time is changed during a run.
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    std::string text = Slurp(file);
    // The closing newline marks a complete number: "40123\n" gives 40123, while "401" is polled
    // again. The scripts also write to a ".tmp" name and rename it, so the file appears in one
    // step, after the server socket is bound.
    if (!text.empty() && text.back() == '\n') return std::atoi(text.c_str());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Zero means that the time ran out. The process itself is not watched, so a script that dies at
  // once still costs the full wait.
  return 0;
}

// Lets unprivileged server processes (dovecot's mail user) through the
// test's private folders.
void OpenAncestors(const std::string& folder) {
  // Walks from the folder up to, but not including, the root. A folder gets the execute bit for
  // others if it belongs to this user and lacks it: 0700 becomes 0701, which lets other users pass
  // through without listing it. The mask 07777 keeps the setgid and sticky bits as they were.
  for (fs::path p = fs::path(folder); !p.empty() && p != p.root_path(); p = p.parent_path()) {
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && st.st_uid == getuid() && !(st.st_mode & S_IXOTH))
      ::chmod(p.c_str(), (st.st_mode & 07777) | S_IXOTH);
  }
}

// Arguments: port file, root folder, user, password, mode, and for "tls" also certificate and key.
// CutFS is the base of the other file systems, so a name such as "cut500-a.pdf" breaks off after
// 500 bytes in any mode. use_sendfile is off because sendfile would copy from the real file and
// bypass the read() of Cut and Endless. Endless hands out 5041 * 13 = 65533 bytes per read with a
// 5 ms pause, about 13 MB a second at most. Port 0 lets the system choose, and the port file tells
// the result.
const char* kFtpScript = R"PY(
import sys, os, re, time
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.servers import FTPServer
portfile, root, user, pw, mode = sys.argv[1:6]
auth = DummyAuthorizer()
auth.add_user(user, pw, root, perm="elradfmwMT")
Base = FTPHandler
if mode == "tls":
    from pyftpdlib.handlers import TLS_FTPHandler
    Base = TLS_FTPHandler
    Base.certfile, Base.keyfile = sys.argv[6:8]
    Base.tls_control_required = True
    Base.tls_data_required = True
    from pyftpdlib.handlers import TLS_DTPHandler
    class SecureData(TLS_DTPHandler):
        # curl starts TLS on a data connection before it sends the transfer
        # command; pyftpdlib takes such early bytes for a hang-up.
        def readable(self):
            return True if self._ssl_accepting else TLS_DTPHandler.readable(self)
    Base.dtp_handler = SecureData
class Endless:
    # A file without end, paced so that a client that never stops fills
    # its memory or disk slowly enough to be caught.
    def __init__(self, name):
        self.name = name
        self.closed = False
    def read(self, n=65536):
        time.sleep(0.005)
        return b"%PDF-endless\n" * (65536 // 13)
    def close(self):
        self.closed = True
class Handler(Base):
    auth_failed_timeout = 0
    use_sendfile = False
    def ftp_SIZE(self, path):
        if mode == "endless" and os.path.basename(path).startswith("endless"):
            self.respond("502 The size of this file is not known.")
        else:
            Base.ftp_SIZE(self, path)
    def ftp_PASV(self, line):
        if mode == "nopassive":
            self.respond("502 Passive mode refused.")
        else:
            Base.ftp_PASV(self, line)
    def ftp_EPSV(self, line):
        if mode == "nopassive":
            self.respond("502 Passive mode refused.")
        else:
            Base.ftp_EPSV(self, line)
Handler.authorizer = auth
class Cut:
    # The first n bytes of a file; then the read fails, which makes the
    # server close the data connection and answer 426, as a server whose
    # link broke off in the middle of the transfer does.
    def __init__(self, real, n):
        self.real, self.left, self.closed = real, n, False
        self.name = real.name
    def read(self, n=65536):
        if self.left <= 0:
            raise IOError("transfer cut")
        data = self.real.read(min(n, self.left))
        self.left -= len(data)
        return data
    def close(self):
        self.closed = True
        self.real.close()
class CutFS(AbstractedFS):
    # Any mode: a file whose name is "cut<N>-..." is cut after N bytes.
    def open(self, filename, mode_):
        f = AbstractedFS.open(self, filename, mode_)
        m = re.match(r"cut([0-9]+)-", os.path.basename(filename))
        return Cut(f, int(m.group(1))) if m and "r" in mode_ else f
Handler.abstracted_fs = CutFS
class EndlessFS(CutFS):
    def open(self, filename, mode_):
        if os.path.basename(filename).startswith("endless") and "r" in mode_:
            return Endless(filename)
        return CutFS.open(self, filename, mode_)
if mode == "endless":
    Handler.abstracted_fs = EndlessFS
class EvilFS(CutFS):
    # A hostile server: its listing names files outside the folder listed.
    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        for line in CutFS.format_mlsx(self, basedir, listing, perms, facts, ignore_err):
            yield line
        for name in ("../evil.pdf", "/etc/x.pdf", "..", "sub/../../up.pdf"):
            yield ("type=file;size=5; %s\r\n" % name).encode("utf8")
if mode == "evil":
    Handler.abstracted_fs = EvilFS
if mode == "throttled":
    dtp = ThrottledDTPHandler
    dtp.read_limit = 20000
    dtp.write_limit = 20000
    Handler.dtp_handler = dtp
server = FTPServer(("127.0.0.1", 0), Handler)
with open(portfile + ".tmp", "w") as f:
    f.write("%d\n" % server.socket.getsockname()[1])
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
)PY";

// Arguments: message folder, port, user, password, port file, and optionally certificate and key,
// which make STARTTLS compulsory. A recipient containing "refused" gets a 550 while the others of
// the same mail are kept. A stored file holds the accepted recipients, joined by commas, on its
// first line and the untouched message after it; Messages() depends on this layout. The rename to
// ".eml" comes last so that a reader does not meet a half-written message.
const char* kSmtpScript = R"PY(
import sys, os, time, signal
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult
folder, port, user, pw, portfile = sys.argv[1:6]
tls = {}
if len(sys.argv) > 7:
    import ssl
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(sys.argv[6], sys.argv[7])
    tls = dict(tls_context=context, require_starttls=True)
count = [0]
class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "refused" in address:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"
    async def handle_DATA(self, server, session, envelope):
        count[0] += 1
        path = os.path.join(folder, "msg-%04d" % count[0])
        with open(path + ".tmp", "wb") as f:
            f.write((",".join(envelope.rcpt_tos) + "\n").encode())
            f.write(envelope.original_content)
        os.rename(path + ".tmp", path + ".eml")
        return "250 OK"
def authenticator(server, session, envelope, mechanism, auth_data):
    ok = auth_data.login == user.encode() and auth_data.password == pw.encode()
    return AuthResult(success=ok, handled=False)
c = Controller(Handler(), hostname="127.0.0.1", port=int(port), authenticator=authenticator,
               auth_require_tls=bool(tls), **tls)
c.start()
with open(portfile + ".tmp", "w") as f:
    f.write("%s\n" % port)
os.rename(portfile + ".tmp", portfile)
signal.signal(signal.SIGTERM, lambda *a: (c.stop(), os._exit(0)))
while True:
    time.sleep(3600)
)PY";

// Arguments: document folder, port file, and optionally certificate and key for TLS. Some paths
// misbehave on purpose: "/cut..." announces 102400 bytes and sends 8 * 512 = 4096, "/slow" sends
// 200 blocks of 1 KiB 20 ms apart and so takes at least 4 seconds, and "/endless" has no length
// and no end. Other paths are reduced to their last part and looked up in the document folder.
// HTTPServer handles one request at a time, so a client that holds on to "/endless" keeps all
// others waiting.
const char* kHttpScript = R"PY(
import sys, os, time
from http.server import HTTPServer, BaseHTTPRequestHandler
docs, portfile = sys.argv[1:3]
class Handler(BaseHTTPRequestHandler):
    def log_message(self, *a):
        pass
    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/moved":
            self.send_response(301)
            self.send_header("Location", "/a.pdf")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path in ("/endless", "/endless-404"):
            self.send_response(200 if path == "/endless" else 404)
            self.send_header("Connection", "close")
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"%PDF-endless\n" * (65536 // 13))
                    self.wfile.flush()
                    time.sleep(0.005)
            except Exception:
                pass
            self.close_connection = True
            return
        if path.startswith("/cut"):
            # A transfer cut in the middle: fewer bytes than announced.
            self.send_response(200)
            self.send_header("Content-Length", str(100 * 1024))
            self.end_headers()
            self.wfile.write(b"%PDF-cut" * 512)
            self.wfile.flush()
            self.close_connection = True
            return
        if path == "/slow":
            self.send_response(200)
            self.send_header("Content-Length", str(200 * 1024))
            self.end_headers()
            try:
                for i in range(200):
                    self.wfile.write(b"x" * 1024)
                    self.wfile.flush()
                    time.sleep(0.02)
            except Exception:
                pass
            return
        full = os.path.join(docs, os.path.basename(path))
        if not os.path.isfile(full):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        data = open(full, "rb").read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
server = HTTPServer(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4:
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(portfile + ".tmp", "w") as f:
    f.write("%d\n" % server.server_address[1])
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
)PY";

// Arguments: port file, command log, and the size to announce for message 1. The mailbox has two
// messages: "RETR 2" sends the small one properly, and any other RETR sends lines until the client
// hangs up, whatever size was listed. USER and PASS succeed with any values, and DELE is answered
// but removes nothing, so STAT keeps reporting two. Each command line goes to the log before it is
// answered, so a test that has seen the answer can find the command there.
const char* kEndlessPop3Script = R"PY(
import sys, os, time, socketserver
portfile, logfile, listed = sys.argv[1], sys.argv[2], int(sys.argv[3])
SMALL = (b"From: a@example.com\r\nTo: b@example.com\r\nSubject: small\r\nMIME-Version: 1.0\r\n"
         b"Content-Type: multipart/mixed; boundary=XX\r\n\r\n--XX\r\nContent-Type: text/plain\r\n\r\n"
         b"hello\r\n--XX\r\nContent-Type: application/pdf\r\n"
         b"Content-Disposition: attachment; filename=small.pdf\r\n\r\n%PDF-1.4 small\r\n--XX--\r\n")
class Handler(socketserver.StreamRequestHandler):
    def send(self, text):
        self.wfile.write(text)
        self.wfile.flush()
    def handle(self):
        self.send(b"+OK ready\r\n")
        while True:
            line = self.rfile.readline()
            if not line:
                return
            command = line.decode("latin-1").strip()
            with open(logfile, "a") as log:
                log.write(command + "\n")
            verb = command.split(" ")[0].upper()
            if verb == "CAPA":
                self.send(b"+OK\r\nUSER\r\nUIDL\r\n.\r\n")
            elif verb in ("USER", "PASS", "NOOP", "DELE", "RSET"):
                self.send(b"+OK\r\n")
            elif verb == "STAT":
                self.send(b"+OK 2 %d\r\n" % (listed + len(SMALL)))
            elif verb == "LIST":
                self.send(b"+OK 2 messages\r\n1 %d\r\n2 %d\r\n.\r\n" % (listed, len(SMALL)))
            elif verb == "RETR" and command.endswith(" 2"):
                self.send(b"+OK\r\n" + SMALL + b".\r\n")
            elif verb == "RETR":
                self.send(b"+OK\r\nFrom: a@example.com\r\nSubject: endless\r\n\r\n")
                try:
                    while True:
                        self.wfile.write(b"endless endless endless endless endless\r\n" * 1600)
                        self.wfile.flush()
                        time.sleep(0.005)
                except Exception:
                    return
            elif verb == "QUIT":
                self.send(b"+OK bye\r\n")
                return
            else:
                self.send(b"-ERR unknown\r\n")
class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True
server = Server(("127.0.0.1", 0), Handler)
with open(portfile + ".tmp", "w") as f:
    f.write("%d\n" % server.server_address[1])
os.rename(portfile + ".tmp", portfile)
server.serve_forever()
)PY";

}  // namespace

// --- TLS -----------------------------------------------------------------------

TestCa::TestCa(std::string folder) : folder_(std::move(folder)) {
  fs::create_directories(folder_);
  // openssl's -newkey takes "ec:" plus a parameter file, which is why the curve is written to
  // params.pem first.
  const std::string ec = "ec:" + folder_ + "/params.pem";
  // Reports a failed step and returns false, which stops the && chain below; later steps need the
  // files of the earlier ones.
  auto run = [&](const std::vector<std::string>& argv) {
    ProgramRun r = RunProgram(argv);
    if (r.exitCode != 0) ADD_FAILURE() << "openssl failed: " << r.err;
    return r.exitCode == 0;
  };
  WriteFile(folder_ + "/server.ext",
            "subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=critical,CA:FALSE\n"
            "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
  // The order is curve parameters, self-signed CA, server key with its request, then the request
  // signed by the CA. The last part of the folder name goes into the CA's subject, so CAs made in
  // "ca1" and "ca2" have different names and cannot be taken for one another. ready_ is true when
  // all four steps succeeded.
  ready_ =
      run({"/usr/bin/openssl", "ecparam", "-name", "prime256v1", "-out", folder_ + "/params.pem"}) &&
      run({"/usr/bin/openssl", "req", "-x509", "-newkey", ec, "-nodes", "-keyout", folder_ + "/ca.key", "-out",
           CaFile(), "-days", "2", "-subj", "/CN=Test CA " + fs::path(folder_).filename().string(), "-addext",
           "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"}) &&
      run({"/usr/bin/openssl", "req", "-newkey", ec, "-nodes", "-keyout", ServerKey(), "-out",
           folder_ + "/server.csr", "-subj", "/CN=127.0.0.1"}) &&
      run({"/usr/bin/openssl", "x509", "-req", "-in", folder_ + "/server.csr", "-CA", CaFile(), "-CAkey",
           folder_ + "/ca.key", "-CAcreateserial", "-out", ServerCert(), "-days", "2", "-extfile",
           folder_ + "/server.ext"});
  // Servers that drop their rights (dovecot) still read them.
  OpenAncestors(folder_);
  // openssl may write keys readable by the owner alone. The CA's own key is left as it is, because
  // the servers need just these three files.
  for (const std::string& f : {CaFile(), ServerCert(), ServerKey()}) ::chmod(f.c_str(), 0644);
}

// Remembers the former value so that the destructor can bring it back. Objects whose lifetimes
// overlap must end in reverse order, or an older value comes back too early. The environment
// belongs to the whole process: programs started meanwhile inherit the setting.
CaTrust::CaTrust(const std::string& caFile) {
  if (const char* old = std::getenv("CURL_CA_BUNDLE")) {
    had_ = true;
    // Copied into a string here, because the setenv below may invalidate the pointer that getenv
    // returned.
    old_ = old;
  }
  ::setenv("CURL_CA_BUNDLE", caFile.c_str(), 1);
}

// had_ keeps "was not set" apart from "was set to an empty value", which old_ alone could not
// tell.
CaTrust::~CaTrust() {
  if (had_)
    ::setenv("CURL_CA_BUNDLE", old_.c_str(), 1);
  else
    ::unsetenv("CURL_CA_BUNDLE");
}

// Starts argv[0], which must be a full path, as the leader of its own process group with its
// output appended to logFile. True means that the fork worked, not that the program runs: a failed
// execv ends the child with 127, and callers notice it when the port does not come up.
bool ServerProcess::Start(const std::vector<std::string>& argv, const std::string& logFile) {
  // One object holds one process; an earlier one is ended first, or its pid would be lost and the
  // server left running.
  Stop();
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The group lets Stop() and Kill() reach helper processes too, by signalling the negative pid.
    setpgid(0, 0);
    // Appending keeps the output of earlier attempts in the same log, so a failure message shows
    // all of them.
    int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      dup2(fd, 2);
    }
    int devnull = ::open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    // Descriptors inherited from the test program would otherwise stay open in the server. A pipe
    // or socket the test closes would then not reach its end for the other side.
    for (int i = 3; i < 1024; ++i) ::close(i);
    std::vector<char*> args;
    // execv wants non-const pointers but does not change the strings; they live in argv, which
    // outlasts the call.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    // _exit skips the exit handlers and buffered output copied from the test program, which exit()
    // would run and print a second time.
    _exit(127);
  }
  // Done in the parent as well as in the child, because either may run first. Without it a Stop()
  // right after Start() could signal a group that does not exist yet. Once the child has made the
  // group itself, a failure here does no harm.
  setpgid(pid, pid);
  pid_ = pid;
  return true;
}

// Asks with SIGTERM and allows 300 waits of 10 ms, about 3 seconds, before SIGKILL. It also reaps
// the process, so no zombie is left, and does nothing when no process is held.
void ServerProcess::Stop() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  for (int i = 0; i < 300; ++i) {
    // WNOHANG makes waitpid return 0 while the server still runs and its pid once it has ended.
    // The group can outlive its leader, hence the second signal for the helpers.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      ::kill(-pid_, SIGKILL);  // helpers left in the group
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid_, SIGKILL);
  // This may block, since SIGKILL cannot be ignored and the process is bound to end.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Ends the server without the grace of Stop(): it cannot say goodbye to its clients or run its own
// SIGTERM handling. The wait also ensures that the process is gone on return.
void ServerProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// Returns a port that was unused at the time of the call, or 0 if bind failed. Nothing reserves it
// after the close, so another process can take it before the server binds; callers therefore try
// up to three times with a new port.
int FreeLoopbackPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // With port 0 the system picks a free one at bind, and getsockname then tells which.
  addr.sin_port = 0;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// For servers that write no port file. A successful connect is closed at once, so the server sees
// one session without any data, which may show up in its log.
bool WaitForPort(int port, int seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // A fresh socket for each attempt, because the state of a socket after a failed connect is not
    // portable.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// --- FTP ---------------------------------------------------------------------

FtpTestServer::FtpTestServer(std::string folder, Mode mode, std::string user, std::string password)
    : folder_(std::move(folder)) {
  // The words must match those the script compares with. "normal" matches no branch there and so
  // leaves the plain server; "tls" comes from the other constructor, which has the certificate
  // paths to go with it.
  const char* modeText = mode == Mode::kNoPassive   ? "nopassive"
                         : mode == Mode::kThrottled ? "throttled"
                         : mode == Mode::kEvilNames ? "evil"
                         : mode == Mode::kEndless   ? "endless"
                                                    : "normal";
  Start(modeText, user, password, {});
}

FtpTestServer::FtpTestServer(std::string folder, const TestCa& ca, std::string user, std::string password)
    : folder_(std::move(folder)) {
  Start("tls", user, password, {ca.ServerCert(), ca.ServerKey()});
}

void FtpTestServer::Start(const std::string& mode, const std::string& user, const std::string& password,
                          const std::vector<std::string>& tls) {
  // The script gives the root folder to its user table, and pyftpdlib refuses a home folder that
  // does not exist, so it has to be made before the start.
  fs::create_directories(Root());
  WriteFile(folder_ + "/ftpd.py", kFtpScript);
  std::string portFile = folder_ + "/port";
  // The order is fixed by sys.argv in the script: certificate and key follow the mode, as
  // arguments 6 and 7.
  std::vector<std::string> argv{kPython, folder_ + "/ftpd.py", portFile, Root(), user, password, mode};
  argv.insert(argv.end(), tls.begin(), tls.end());
  process_.Start(argv, folder_ + "/ftpd.log");
  port_ = WaitForPortFile(portFile);
  if (port_ <= 0) ADD_FAILURE() << "the FTP server did not start: " << Log();
}

std::string FtpTestServer::Log() const { return Slurp(folder_ + "/ftpd.log"); }

// --- SSH ---------------------------------------------------------------------

SshTestServer::SshTestServer(std::string folder) : folder_(std::move(folder)) {
  fs::create_directories(Files());
  // sshd started as root will not run without this folder, which the system's service start
  // usually provides.
  fs::create_directories("/run/sshd");
  // The file must not exist yet, since ssh-keygen asks before it overwrites a key.
  auto keygen = [&](const std::string& file) {
    ProgramRun run = RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", file});
    if (run.exitCode != 0) ADD_FAILURE() << "ssh-keygen failed: " << run.err;
  };
  keygen(folder_ + "/host_key");
  keygen(folder_ + "/wrong_host_key");
  keygen(ClientKey());
  keygen(OtherKey());
  // Just the client key is entered here. OtherKey() is an equally valid key that the server does
  // not know, for logins that must fail.
  WriteFile(folder_ + "/authorized_keys", Slurp(ClientKey() + ".pub"));
  ::chmod((folder_ + "/authorized_keys").c_str(), 0600);
  for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
    int port = FreeLoopbackPort();
    // StrictModes is off because sshd would otherwise check the owner and mode of the folders
    // above authorized_keys and might ignore the file. "prohibit-password" lets root in by key,
    // which matters when the tests run as root. MaxStartups is high so that many connections
    // opened at once are not dropped before login.
    std::ostringstream conf;
    conf << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << folder_ << "/host_key\nPidFile " << folder_
         << "/sshd.pid\nAuthorizedKeysFile " << folder_ << "/authorized_keys\nUsePAM no\nStrictModes no\n"
         << "PasswordAuthentication yes\nKbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
         << "Subsystem sftp internal-sftp\nMaxStartups 100\n";
    WriteFile(folder_ + "/sshd_config", conf.str());
    // -D keeps sshd in the foreground; as a daemon it would fork away and the pid held by process_
    // would be the wrong one. -e sends its messages to stderr and thus into sshd.log.
    process_.Start({"/usr/sbin/sshd", "-D", "-e", "-f", folder_ + "/sshd_config"}, folder_ + "/sshd.log");
    if (WaitForPort(port, 10)) {
      port_ = port;
    } else {
      process_.Stop();
    }
  }
  if (port_ == 0) ADD_FAILURE() << "sshd did not start: " << Slurp(folder_ + "/sshd.log");
}

std::string SshTestServer::KnownHostsLine() const {
  std::istringstream pub(Slurp(folder_ + "/host_key.pub"));
  std::string type, key;
  pub >> type >> key;
  return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + key + "\n";
}

// Same address and key type but a key the server does not hold, so a client that trusts this line
// sees a changed host key.
std::string SshTestServer::WrongKnownHostsLine() const {
  std::istringstream pub(Slurp(folder_ + "/wrong_host_key.pub"));
  std::string type, key;
  pub >> type >> key;
  return "[127.0.0.1]:" + std::to_string(port_) + " " + type + " " + key + "\n";
}

// The account is the one running the tests, since an sshd without root rights cannot switch to
// another user.
std::string SshTestServer::User() const {
  struct passwd* pw = getpwuid(getuid());
  return pw ? pw->pw_name : "root";
}

// Taken from the user database like sshd does it, not from HOME, which the isolated environment
// points elsewhere.
std::string SshTestServer::LoginFolder() const {
  struct passwd* pw = getpwuid(getuid());
  return pw ? pw->pw_dir : "/";
}

// --- POP3 --------------------------------------------------------------------

Pop3TestServer::Pop3TestServer(std::string folder, std::string user, std::string password, const TestCa* tls)
    : folder_(std::move(folder)), user_(std::move(user)), tls_(tls != nullptr) {
  for (const char* sub : {"run", "state", "mail"}) fs::create_directories(folder_ + "/" + sub);
  // A maildir with its three standard subfolders. The path must agree with "/mail/%u" in the
  // config, where dovecot puts the login name for %u.
  std::string box = folder_ + "/mail/" + user_;
  for (const char* sub : {"new", "cur", "tmp"}) fs::create_directories(box + "/" + sub);
  OpenAncestors(folder_);
  struct passwd* nobody = getpwnam("nobody");
  // The static userdb makes dovecot handle mail as nobody, who must be able to move and delete
  // files here. Giving files to another user takes root rights, so without them the constructor
  // reports failures.
  if (nobody) {
    for (const std::string& p : {folder_ + "/mail", box, box + "/new", box + "/cur", box + "/tmp"})
      if (::chown(p.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) ADD_FAILURE() << "chown " << p;
  }
  WriteFile(folder_ + "/passwd", user_ + ":{PLAIN}" + password + "\n");
  for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
    int port = FreeLoopbackPort();
    std::ostringstream conf;
    // Port 0 switches a dovecot listener off. With TLS the pop3 listener gets 0 and pop3s the
    // port, without it the other way round, so one of the two is open. The imap, submission and
    // sieve listeners are off too, so they cannot clash with standard ports in use. The "<" before
    // a path makes dovecot read the value from that file, and auth_failure_delay = 0 spares tests
    // with a wrong password the usual pause.
    conf << "base_dir = " << folder_ << "/run\nstate_dir = " << folder_ << "/state\n"
         << "log_path = " << folder_ << "/dovecot.log\n"
         << "protocols = pop3\nlisten = 127.0.0.1\n"
         << (tls ? "ssl = required\nssl_cert = <" + tls->ServerCert() + "\nssl_key = <" + tls->ServerKey() +
                       "\ndisable_plaintext_auth = yes\n"
                 : std::string("ssl = no\ndisable_plaintext_auth = no\n"))
         << "auth_failure_delay = 0\nmail_location = maildir:" << folder_ << "/mail/%u\n"
         << "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN " << folder_ << "/passwd\n}\n"
         << "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home=" << folder_ << "/mail/%u\n}\n"
         << "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " << (tls ? 0 : port)
         << "\n  }\n  inet_listener pop3s {\n    address = 127.0.0.1\n    port = " << (tls ? port : 0)
         << "\n    ssl = yes\n  }\n}\n"
         << "service imap-login {\n  inet_listener imap {\n    port = 0\n  }\n  inet_listener imaps {\n"
         << "    port = 0\n  }\n}\n"
         << "service submission-login {\n  inet_listener submission {\n    port = 0\n  }\n}\n"
         << "service managesieve-login {\n  inet_listener sieve {\n    port = 0\n  }\n}\n";
    WriteFile(folder_ + "/dovecot.conf", conf.str());
    // -F keeps dovecot in the foreground, so that the pid held by process_ stays the master's and
    // Stop() reaches it.
    process_.Start({"/usr/sbin/dovecot", "-F", "-c", folder_ + "/dovecot.conf"}, folder_ + "/dovecot.out");
    if (WaitForPort(port, 15)) {
      port_ = port;
    } else {
      process_.Stop();
    }
  }
  if (port_ == 0)
    ADD_FAILURE() << "dovecot did not start: " << Slurp(folder_ + "/dovecot.out") << Log();
}

void Pop3TestServer::Deliver(const std::string& message) {
  std::string box = folder_ + "/mail/" + user_;
  // The counter goes into the file name, so names differ within one server object: the first mail
  // of process 4242 is "1700000001.M1P4242.test".
  ++delivered_;
  char name[64];
  std::snprintf(name, sizeof name, "%d.M%dP%d.test", 1700000000 + delivered_, delivered_, getpid());
  // Maildir delivery: write in tmp, hand the file to nobody, then rename it into new. The rename
  // is one step within a file system, so dovecot cannot pick up a message that is incomplete or
  // not yet readable for it.
  std::string tmp = box + "/tmp/" + name;
  WriteFile(tmp, message);
  struct passwd* nobody = getpwnam("nobody");
  if (nobody && ::chown(tmp.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) ADD_FAILURE() << "chown " << tmp;
  fs::rename(tmp, box + "/new/" + name);
}

// Counts both folders because dovecot moves a message from new to cur once it has seen it.
// Messages the client deleted are gone from both, which lets a test check the deletion.
int Pop3TestServer::MailCount() const {
  std::string box = folder_ + "/mail/" + user_;
  int n = 0;
  for (const char* sub : {"/new", "/cur"})
    for (const auto& e : fs::directory_iterator(box + sub))
      if (e.is_regular_file()) ++n;
  return n;
}

std::string Pop3TestServer::Log() const { return Slurp(folder_ + "/dovecot.log"); }

// --- SMTP --------------------------------------------------------------------

SmtpTestServer::SmtpTestServer(std::string folder, std::string user, std::string password, const TestCa* tls)
    : folder_(std::move(folder)), tls_(tls != nullptr) {
  fs::create_directories(folder_ + "/messages");
  WriteFile(folder_ + "/smtpd.py", kSmtpScript);
  for (int attempt = 0; attempt < 3 && port_ == 0; ++attempt) {
    // Unlike the FTP and HTTP scripts this one is told its port, so the port may be taken by the
    // time it binds, hence the loop.
    int port = FreeLoopbackPort();
    std::string portFile = folder_ + "/port";
    // A port file left by an earlier attempt would make the wait below succeed before the new
    // server is up.
    fs::remove(portFile);
    std::vector<std::string> argv{kPython, folder_ + "/smtpd.py", folder_ + "/messages", std::to_string(port),
                                  user, password, portFile};
    if (tls) {
      // The script takes two further arguments as the sign to demand TLS, so they are passed
      // together or not at all.
      argv.push_back(tls->ServerCert());
      argv.push_back(tls->ServerKey());
    }
    process_.Start(argv, folder_ + "/smtpd.log");
    if (WaitForPortFile(portFile, 20) > 0)
      port_ = port;
    else
      process_.Stop();
  }
  if (port_ == 0) ADD_FAILURE() << "the SMTP server did not start: " << Log();
}

// Reads the messages anew from disk on each call, so a test can poll it while mail is still coming
// in.
std::vector<SmtpTestServer::Message> SmtpTestServer::Messages() const {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder_ + "/messages"))
    if (e.path().extension() == ".eml") files.push_back(e.path());
  // A directory is listed in no particular order. The script numbers its files with four digits,
  // so sorting by name gives the order of arrival up to msg-9999.
  std::sort(files.begin(), files.end());
  std::vector<Message> out;
  for (const auto& f : files) {
    std::string text = Slurp(f);
    Message m;
    auto nl = text.find('\n');
    std::istringstream rcpt(text.substr(0, nl));
    std::string r;
    while (std::getline(rcpt, r, ',')) m.recipients.push_back(r);
    m.data = text.substr(nl + 1);
    out.push_back(m);
  }
  return out;
}

std::string SmtpTestServer::Log() const { return Slurp(folder_ + "/smtpd.log"); }

// --- Endless POP3 --------------------------------------------------------------

EndlessPop3Server::EndlessPop3Server(std::string folder, unsigned long long listedSize)
    : folder_(std::move(folder)) {
  fs::create_directories(folder_);
  WriteFile(folder_ + "/pop3.py", kEndlessPop3Script);
  std::string portFile = folder_ + "/port";
  // Two logs are kept apart: the script writes the client's commands to commands.log, and its own
  // output, such as a Python error, goes to pop3.log.
  process_.Start({kPython, folder_ + "/pop3.py", portFile, folder_ + "/commands.log", std::to_string(listedSize)},
                 folder_ + "/pop3.log");
  port_ = WaitForPortFile(portFile);
  if (port_ <= 0) ADD_FAILURE() << "the endless POP3 server did not start: " << Slurp(folder_ + "/pop3.log");
}

// Returns the client's commands, not the server's output, and is empty until the first command
// arrives.
std::string EndlessPop3Server::Log() const { return Slurp(folder_ + "/commands.log"); }

// --- HTTP --------------------------------------------------------------------

HttpTestServer::HttpTestServer(std::string folder) : HttpTestServer(std::move(folder), "", "") {}

HttpTestServer::HttpTestServer(std::string folder, const TestCa& ca)
    : HttpTestServer(std::move(folder), ca.ServerCert(), ca.ServerKey()) {}

// Both public constructors end here. Whether TLS is used follows from the certificate path, and
// the key path must come with it.
HttpTestServer::HttpTestServer(std::string folder, const std::string& certFile, const std::string& keyFile)
    : folder_(std::move(folder)), tls_(!certFile.empty()) {
  // The document folder may be filled after the start as well, because the script looks a file up
  // at each request.
  fs::create_directories(Docs());
  WriteFile(folder_ + "/httpd.py", kHttpScript);
  std::string portFile = folder_ + "/port";
  // The optional certificate and key come after the port file, where the script expects them as
  // arguments 3 and 4.
  std::vector<std::string> argv = {kPython, folder_ + "/httpd.py", Docs(), portFile};
  if (tls_) {
    argv.push_back(certFile);
    argv.push_back(keyFile);
  }
  process_.Start(argv, folder_ + "/httpd.log");
  port_ = WaitForPortFile(portFile);
  if (port_ <= 0) ADD_FAILURE() << "the HTTP server did not start: " << Slurp(folder_ + "/httpd.log");
}

}  // namespace tkr::test
