/*
 * Loads and saves the jobX parameter file and runs the mail and FTP downloads it describes. The
 * file holds "EMAIL;" and "FTP;" lines whose meaning comes from their position among lines of the
 * same prefix, so loading and saving must keep the same order. Passwords are stored protected and
 * are unprotected on loading. RunJobxFile loads the fields, turns them into source settings and
 * lets both sources fill the Temp folder, which it hands back as the folder to scan.
 */
#include "monitor/remote/jobx_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/core/ascii_case.h"
#include "platform/core/folder_empty.h"
#include "core/settings_folder.h"
#include "platform/net/mail_transport.h"
#include "platform/secrets/secrets.h"

namespace tkr::monitor {

namespace {

// The webmail provider whose POP3 service needs implicit TLS.
constexpr const char* kProviderHosts[] = {"pop.gmail.com", "pop.googlemail.com"};

// Text that is no number, the empty one included, gives 0. Other numbers are kept as they are, and
// the settings builders test for non-zero.
int Flag(const std::string& v) { return std::atoi(v.c_str()); }

// A stored password: unprotected, or kept aside when it cannot be.
void TakePassword(const std::string& stored, std::string& plain, std::string& undecryptable, JobxLoad& load) {
  secrets::SecretResult r = secrets::UnprotectSecret(stored);
  if (r) {
    plain = r.value;
    undecryptable.clear();
  } else {
    plain.clear();
    // The stored form is kept so that a later save can write it back unchanged. The load itself
    // still counts as ok; only its error text tells of the problem.
    undecryptable = stored;
    load.error = "A stored password could not be unprotected: " + r.error;
  }
}

// A newly entered password wins. Only when none was entered is the form that could not be
// unprotected written back, so saving on a machine that cannot read it does not lose it.
bool StoredPassword(const std::string& plain, const std::string& undecryptable, std::string& out,
                    std::string& error) {
  if (plain.empty() && !undecryptable.empty()) {
    out = undecryptable;
    return true;
  }
  secrets::SecretResult r = secrets::ProtectSecret(plain);
  if (!r) {
    error = "the password cannot be stored protected: " + r.error;
    return false;
  }
  out = r.value;
  return true;
}

}  // namespace

// Fields without a line in the file keep the value the caller passed in, so start from a fresh
// structure unless that is wanted.
JobxLoad LoadJobxParameters(const std::string& path, MonitorPopFtp& f) {
  JobxLoad load;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    load.error = "Can't read jobX parameters file.";
    return load;
  }
  load.ok = true;
  // The two prefixes are counted apart, so their lines may be mixed without shifting each other.
  int m = 0, n = 0;
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("EMAIL;")) {
      std::string v = line.substr(6);
      // The count rises for empty values too: "EMAIL;" alone still takes its place, and the next
      // line keeps its meaning. Lines past the eighth are ignored.
      switch (++m) {
        case 1: f.email = v; break;
        case 2: f.pop3Server = v; break;
        case 3: f.pop3Login = v; break;
        case 4: TakePassword(v, f.pop3Password, f.undecryptablePop3Password, load); break;
        case 5: f.pop3Threshold = v; break;
        case 6: f.printMessage = Flag(v); break;
        case 7: f.messageText = Flag(v); break;
        case 8: f.subjectFilter = v; break;
        default: break;
      }
    } else if (line.starts_with("FTP;")) {
      std::string v = line.substr(4);
      // Positions match the list in SaveJobxParameters. A new field belongs at the end of both, or
      // existing files would be read into the wrong fields.
      switch (++n) {
        case 1: f.ftpAddress = v; break;
        case 2: f.ftpLogin = v; break;
        case 3: TakePassword(v, f.ftpPassword, f.undecryptableFtpPassword, load); break;
        case 4: f.ftpDirectory = v; break;
        case 5: f.ftpThreshold = v; break;
        case 6: f.keepStructure = Flag(v); break;
        case 7: f.subFolders = Flag(v); break;
        case 8: f.checkLog = Flag(v); break;
        case 9: f.removeFile = Flag(v); break;
        case 10: f.fileType = v; break;
        case 11: f.sftp = Flag(v); break;
        case 12: f.pemFile = v; break;
        default: break;
      }
    }
  }
  return load;
}

WriteResult SaveJobxParameters(const std::string& path, const MonitorPopFtp& f) {
  std::string text, error;
  // A line break inside a value would add a line or cut the value short, so it becomes a blank:
  // "a", newline, "b" is saved as "a b".
  auto line = [&](const char* prefix, const std::string& v) {
    std::string clean = v;
    std::replace(clean.begin(), clean.end(), '\r', ' ');
    std::replace(clean.begin(), clean.end(), '\n', ' ');
    text += prefix + clean + "\r\n";
  };
  // Without a server the whole block is left out, so the other mail fields are not saved either.
  // The FTP block below depends on its address in the same way.
  if (!f.pop3Server.empty()) {
    std::string stored;
    if (!StoredPassword(f.pop3Password, f.undecryptablePop3Password, stored, error)) return {false, error};
    for (const std::string& v : {f.email, f.pop3Server, f.pop3Login, stored, f.pop3Threshold,
                                 std::to_string(f.printMessage), std::to_string(f.messageText), f.subjectFilter})
      line("EMAIL;", v);
  }
  if (!f.ftpAddress.empty()) {
    std::string stored;
    // Returning here leaves the file on disk as it was, since nothing is written until all the
    // text is put together.
    if (!StoredPassword(f.ftpPassword, f.undecryptableFtpPassword, stored, error)) return {false, error};
    for (const std::string& v :
         {f.ftpAddress, f.ftpLogin, stored, f.ftpDirectory, f.ftpThreshold, std::to_string(f.keepStructure),
          std::to_string(f.subFolders), std::to_string(f.checkLog), std::to_string(f.removeFile), f.fileType,
          std::to_string(f.sftp), f.pemFile})
      line("FTP;", v);
  }
  // Readable and writable by the owner only, because the file carries logins and stored passwords.
  return WriteFileAtomic(path, text, 0600);
}

std::string CleanFtpAddress(std::string address) {
  for (auto pos = address.find("ftp://"); pos != std::string::npos; pos = address.find("ftp://", pos)) {
    if (pos > 0 && (address[pos - 1] == 's' || address[pos - 1] == 'S')) {
      // "sftp://" is not ours to remove; step over it.
      pos += 6;
      continue;
    }
    // The position stays where it is, so a second prefix that moves up into the gap is found next.
    address.erase(pos, 6);
  }
  return address;
}

bool IsWebmailProviderServer(const std::string& serverText) {
  std::string lower = AsciiLower(serverText);
  for (const char* h : kProviderHosts)
    if (lower.find(h) != std::string::npos) return true;
  return false;
}

// Fills in only what the provider needs: plain becomes implicit TLS and a port of 0 becomes 995.
// Another security mode or a port already set is kept, and other servers pass through as parsed.
net::MailServer Pop3Server(const std::string& serverText) {
  net::MailServer server = net::ParseMailServer(serverText);
  if (IsWebmailProviderServer(serverText)) {
    if (server.security == net::Security::kPlain) server.security = net::Security::kImplicit;
    if (server.port == 0) server.port = 995;
  }
  return server;
}

// Returns 0 when the mailbox could be listed, 2 when the listing failed and 3 when an exception
// was thrown; error is set for the last two. The message numbers are not used.
int TestPop3Connection(const MonitorPopFtp& f, std::string& error) {
  try {
    net::Pop3Session session({Pop3Server(f.pop3Server), f.pop3Login, f.pop3Password});
    std::vector<int> numbers;
    net::Outcome out = session.List(numbers);
    if (!out) {
      error = out.error;
      return 2;
    }
    return 0;
  } catch (const std::exception& e) {
    error = secrets::MaskSecrets(e.what());
    return 3;
  }
}

Pop3SourceSettings Pop3SettingsOf(const MonitorPopFtp& f, const std::string& target) {
  Pop3SourceSettings s;
  s.address = f.email;
  s.server = f.pop3Server;
  s.login = f.pop3Login;
  s.password = f.pop3Password;
  s.threshold = std::atoi(f.pop3Threshold.c_str());
  s.saveMessage = f.printMessage != 0;
  s.saveTextBody = f.messageText != 0;
  s.subjectFilter = f.subjectFilter;
  s.target = target;
  return s;
}

// The known-hosts path and the pattern callback keep their defaults, so the scan uses known_hosts
// in the settings folder and filters by containment alone.
FtpSourceSettings FtpSettingsOf(const MonitorPopFtp& f, const std::string& target) {
  FtpSourceSettings s;
  s.host = f.ftpAddress;
  s.login = f.ftpLogin;
  s.password = f.ftpPassword;
  s.remoteFolder = f.ftpDirectory;
  s.target = target;
  s.keepStructure = f.keepStructure != 0;
  // An empty or non-numeric threshold gives 0, which means no limit for the FTP scan.
  s.threshold = std::atoi(f.ftpThreshold.c_str());
  s.subFolders = f.subFolders != 0;
  s.checkLog = f.checkLog != 0;
  s.removeFile = f.removeFile != 0;
  s.fileType = f.fileType;
  s.sftp = f.sftp != 0;
  s.keyFile = f.pemFile;
  return s;
}

void EmptyJobxTempFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // A "Temp" that is a link is not followed: only the settings folder's own
  // Temp is emptied.
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // A link, a plain file of that name or a folder that cannot be opened ends here with nothing
  // removed.
  if (fd < 0) return;
  // Best effort: what cannot go now is tried again at the next run.
  EmptyOpenFolder(fd, FolderEmptying{.subFolders = true, .removeSubFolders = false, .stopAtFirstError = false});
  ::close(fd);
}

JobxLoad RunJobxFile(const std::string& path, MonitorPopFtp& fields, std::shared_ptr<SourceHost> host) {
  JobxLoad load = LoadJobxParameters(path, fields);
  if (!load) return load;
  const std::string temp = SettingsFile("Temp");
  bool emptied = false;
  // All three fields are needed. A password that could not be unprotected was left empty by the
  // load, so the mail source is then skipped while FTP may still run.
  if (!fields.pop3Server.empty() && !fields.pop3Login.empty() && !fields.pop3Password.empty()) {
    EmptyJobxTempFolder(temp);
    emptied = true;
    Pop3SourceSettings pop = Pop3SettingsOf(fields, temp);
    pop.createTarget = true;
    RunPop3Download(host, pop, true);
    load.scanFolder = temp;
  }
  if (!fields.ftpAddress.empty()) {
    // Temp is emptied once, before the first source that runs. Doing it again here would delete
    // what the mail download has just put there.
    if (!emptied) EmptyJobxTempFolder(temp);
    RunFtpScan(host, FtpSettingsOf(fields, temp), true);
    load.scanFolder = temp;
  }
  return load;
}

}  // namespace tkr::monitor
