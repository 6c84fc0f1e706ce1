/*
 * Carries out a shell verb on a file. ShellAssociations turns extension and verb into a command
 * template, from the registry store or else the built-in defaults. Execute checks the file, splits
 * the template and then hands over to the print server, a script or a program. Programs not waited
 * for are kept in running_, which Reap tidies whenever Execute, RunningCount or EndStarted is
 * called; no timer does it. Failures come back as a result code with a text.
 */
#include "printengine/methods/shell_launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/core/ascii_case.h"
#include "platform/core/paths.h"
#include "platform/core/regular_file.h"
#include "platform/process/command_line.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "printengine/methods/job_priority.h"

namespace tkr {
namespace {

// Brings "PDF", ".PDF" and "pdf" to the one form ".pdf" that the type lists and registry keys use;
// an empty extension stays empty.
std::string DottedExtension(std::string_view extension) {
  std::string ext = AsciiLower(extension);
  if (!ext.empty() && ext.front() != '.') ext.insert(ext.begin(), '.');
  return ext;
}

// The extension of a file name, lower case, with its dot; "" when none.
std::string ExtensionOf(const std::string& file) {
  std::string name = paths::FileNamePart(file);
  auto dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension: ".profile" gives "", while "a.tar.GZ"
  // gives ".gz".
  if (dot == std::string::npos || dot == 0) return {};
  return AsciiLower(name.substr(dot));
}

// Entries must be lower case with their dot, as In compares exactly. Keep the array size equal to
// the number of entries: a larger size adds empty entries, which would match a file without an
// extension.
constexpr std::array<std::string_view, 17> kSpoolerTypes = {
    ".pdf", ".ps", ".eps", ".txt", ".text", ".png", ".jpg", ".jpeg", ".jpe",
    ".gif", ".bmp", ".tif", ".tiff", ".pnm", ".ppm", ".pgm", ".pbm"};
constexpr std::array<std::string_view, 22> kOfficeTypes = {
    ".doc", ".docx", ".docm", ".dot", ".dotx", ".odt", ".ott", ".rtf", ".wps", ".xls", ".xlsx",
    ".xlsm", ".xlt", ".ods", ".ots", ".ppt", ".pptx", ".pps", ".ppsx", ".odp", ".otp", ".odg"};
constexpr std::array<std::string_view, 5> kScriptTypes = {".bat", ".vbs", ".sh", ".cmd", ".command"};

template <size_t N>
bool In(const std::array<std::string_view, N>& list, const std::string& ext) {
  return std::find(list.begin(), list.end(), ext) != list.end();
}

bool IsAddress(const std::string& file) { return file.find("://") != std::string::npos; }

// A file name as an argument: absolute, so that a name beginning "-" can never
// be taken for an option.
std::string AbsoluteFile(const std::string& file) {
  if (file.empty() || file.front() == '/' || IsAddress(file)) return file;
  char cwd[4096];
  // Even without a known working folder, the "./" keeps a leading "-" from standing first.
  if (!getcwd(cwd, sizeof cwd)) return "./" + file;
  return paths::Join(cwd, file);
}

// One pass over a template token, so nothing put in is looked at again.
std::string Expand(const std::string& token, const std::string& file, const std::string& printer) {
  std::string out;
  for (size_t i = 0; i < token.size(); ++i) {
    // With the file "/a/%p.pdf", the token "in=%1" becomes "in=/a/%p.pdf": the "%p" from the file
    // name is not replaced. A "%" before any other character is copied as it is.
    if (token[i] == '%' && i + 1 < token.size() && (token[i + 1] == '1' || token[i + 1] == 'p')) {
      out += token[i + 1] == '1' ? file : printer;
      ++i;
    } else {
      out.push_back(token[i]);
    }
  }
  return out;
}

}  // namespace

// ----- associations

ShellAssociations::ShellAssociations(registry::RegistryStore* store) : store_(store) {}

// "PDF" with "Print" gives "Software\Classes\.pdf\shell\print\command".
std::string ShellAssociations::CommandKey(std::string_view extension, std::string_view verb) {
  return "Software\\Classes\\" + DottedExtension(extension) + "\\shell\\" + AsciiLower(verb) + "\\command";
}

// "open" has a default for every extension, "print" and "printto" only for the listed types, and
// other verbs have none: ".docx" prints through soffice, ".sh" gives "" for "print".
std::string ShellAssociations::DefaultCommand(std::string_view extension, std::string_view verb) {
  std::string ext = DottedExtension(extension);
  std::string v = AsciiLower(verb);
  if (v == "open") return In(kScriptTypes, ext) ? kScriptHandler : "xdg-open %1";
  if (v != "print" && v != "printto") return {};
  if (In(kSpoolerTypes, ext)) return kSpoolerHandler;
  if (In(kOfficeTypes, ext)) return "soffice --headless --pt %p %1";
  return {};
}

std::string ShellAssociations::Command(std::string_view extension, std::string_view verb) {
  if (store_ && store_->Ok()) {
    // Only the unnamed value counts, and an empty one is passed over, so the default applies
    // again.
    for (const registry::RegistryValue& value :
         store_->Values(registry::Hive::CurrentUser, CommandKey(extension, verb)))
      if (value.name.empty() && !value.data.empty()) return value.data;
  }
  return DefaultCommand(extension, verb);
}

bool ShellAssociations::SetCommand(std::string_view extension, std::string_view verb, const std::string& command) {
  if (!store_ || !store_->Ok()) return false;
  std::string key = CommandKey(extension, verb);
  return store_->CreateKey(registry::Hive::CurrentUser, key) &&
         store_->SetValue(registry::Hive::CurrentUser, key, "", command);
}

// ----- launcher

ShellLauncher::ShellLauncher(ShellAssociations& associations, spooler::Spooler& spooler,
                             std::chrono::seconds timeLimit)
    : associations_(associations), spooler_(spooler), timeLimit_(timeLimit) {}

// Programs still running are left to run: they may be printing.
ShellLauncher::~ShellLauncher() = default;

std::vector<std::string> ShellLauncher::SplitCommandLine(std::string_view text) {
  return process::SplitCommandLine(text);
}

// A name with a "/" is returned without looking whether it exists; Execute and RunProgram test the
// result themselves.
std::string ShellLauncher::FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return AbsoluteFile(name);
  const char* path = std::getenv("PATH");
  std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (!dirs.empty()) {
    auto colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    if (dir.empty() || dir.front() != '/') continue;  // never the working folder
    std::string candidate = paths::Join(dir, name);
    struct stat st{};
    // The regular-file test is needed because a folder can pass the X_OK test too.
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}

size_t ShellLauncher::RunningCount() {
  Reap();
  return running_.size();
}

// `program` is compared with the path FindProgram gave at the start, so pass that same form, as
// AssociatedProgram returns it. An empty text matches nothing. Reaping first keeps programs that
// already ended out of the count.
size_t ShellLauncher::EndStarted(const std::string& program) {
  Reap();
  size_t ended = 0;
  for (auto it = running_.begin(); it != running_.end();) {
    if (!program.empty() && it->program == program) {
      if (it->child.End(process::kCrashedExitCode)) ++ended;
      it->child.Wait();
      it = running_.erase(it);
    } else {
      ++it;
    }
  }
  return ended;
}

std::string ShellLauncher::AssociatedProgram(ShellAssociations& associations, std::string_view extension,
                                             std::string_view verb) {
  const std::string command = associations.Command(extension, verb);
  if (command.empty()) return {};
  const std::vector<std::string> tokens = SplitCommandLine(command);
  if (tokens.empty() || tokens.front() == kSpoolerHandler || tokens.front() == kScriptHandler) return {};
  return FindProgram(tokens.front());
}

// A program past the time limit is told to end but stays in the list; a later call drops it once
// Poll no longer reports it running. Between calls a program can therefore outlive the limit.
void ShellLauncher::Reap() {
  for (auto it = running_.begin(); it != running_.end();) {
    if (it->child.Poll().state != process::State::Running) {
      it = running_.erase(it);
    } else {
      if (std::chrono::steady_clock::now() - it->since > timeLimit_) it->child.End(process::kCrashedExitCode);
      ++it;
    }
  }
}

bool ShellLauncher::SubmitsToSpooler(const std::string& file, std::string_view verb) {
  const std::vector<std::string> tokens = SplitCommandLine(associations_.Command(ExtensionOf(file), AsciiLower(verb)));
  return !tokens.empty() && tokens.front() == kSpoolerHandler;
}

// The order of the checks decides the result: a missing file gives 2 even when its type has no
// association, which would give 31.
ShellOutcome ShellLauncher::Execute(const ShellRequest& request, const std::function<void()>& whileWaiting) {
  Reap();
  std::string verb = AsciiLower(request.verb);
  const std::string& file = request.file;
  if (file.empty()) return {kShellFileNotFound, 0, "No file name was given."};

  std::string command = associations_.Command(ExtensionOf(file), verb);
  // "open" of a program (a file without an extension that may be run) starts
  // it; a document is never run, whatever its mode bits say.
  if (verb == "open" && ExtensionOf(file).empty() && !IsAddress(file) && !request.fromOutside) {
    // A bare name is looked up in PATH. A program found here gets the request's arguments
    // directly, without template or document checks; otherwise the file goes on as a document.
    std::string program = FindProgram(file);
    struct stat st{};
    if (!program.empty() && ::stat(program.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(program.c_str(), X_OK) == 0) {
      std::vector<std::string> argv{program};
      argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
      return RunProgram(std::move(argv), request, whileWaiting);
    }
    if (file.find('/') == std::string::npos && ::access(file.c_str(), F_OK) != 0)
      return {kShellFileNotFound, 0, "The program \"" + file + "\" was not found."};
  }

  std::string absolute = AbsoluteFile(file);
  if (!IsAddress(file)) {
    struct stat st{};
    if (::stat(absolute.c_str(), &st) != 0) return {kShellFileNotFound, 0, "The file \"" + file + "\" was not found."};
    if (::access(absolute.c_str(), R_OK) != 0)
      return {kShellAccessDenied, 0, "The file \"" + file + "\" cannot be read."};
    // The file must still be the one that was found: not a link another
    // user put in its place, not another file where a scan saw this one.
    std::string why;
    // Opened only for its checks and closed at once; Submit opens the file again for the send.
    int fd = OpenDocumentFile(absolute, nullptr, &why);
    if (fd < 0) return {kShellAccessDenied, 0, why};
    ::close(fd);
  }
  if (command.empty())
    return {kShellNoAssociation, 0, "No program is set up to " + verb + " files of the type of \"" + file + "\"."};

  std::vector<std::string> tokens = SplitCommandLine(command);
  const std::vector<std::string>& params = request.arguments;
  std::string printer;
  // "printto" takes its first argument and has no fallback to the default printer. For "open" the
  // printer stays empty, so a template with "%p" then fails below.
  if (verb == "printto") printer = params.empty() ? std::string() : params.front();
  else if (verb == "print") printer = request.printer.empty() ? spooler_.GetDefaultDestination() : request.printer;

  if (tokens.front() == kSpoolerHandler) return Submit(absolute, printer, request.priority);
  if (tokens.front() == kScriptHandler) return RunScript(absolute, request, whileWaiting);

  // Tested after the built-in handlers, as Submit makes its own printer check. A template without
  // "%p" runs with no printer known.
  if (command.find("%p") != std::string::npos && printer.empty())
    return {kShellFailed, 0, "There is no printer to print \"" + file + "\" to."};
  std::vector<std::string> argv;
  for (std::string& token : tokens) {
    // Only a token that is exactly "%*" is replaced, by one token for each argument and by nothing
    // when there are none.
    if (token == "%*") {
      argv.insert(argv.end(), params.begin(), params.end());
      continue;
    }
    argv.push_back(Expand(token, absolute, printer));
  }
  return RunProgram(std::move(argv), request, whileWaiting);
}

ShellOutcome ShellLauncher::Submit(const std::string& file, const std::string& printer, int priority) {
  if (printer.empty()) return {kShellFailed, 0, "There is no printer to print \"" + file + "\" to."};
  std::string why;
  int fd = OpenDocumentFile(file, nullptr, &why);
  if (fd < 0) return {kShellAccessDenied, 0, why};
  // Where another user may swap the folder's entries, the print server reads
  // the file opened and checked here, never the path again.
  const std::string source = FolderOthersMayWrite(file) ? "/proc/self/fd/" + std::to_string(fd) : file;
  spooler::Options options;
  AddJobPriority(options, priority);
  // The title comes from `file`, as `source` may end in a mere descriptor number.
  const int job = spooler_.SubmitFile(printer, source, paths::FileNamePart(file), options, why);
  ::close(fd);
  if (job <= 0) return {kShellFailed, 0, "The printer \"" + printer + "\" did not take \"" + file + "\": " + why};
  return {kShellStarted, 0, {}};
}

ShellOutcome ShellLauncher::RunScript(const std::string& file, const ShellRequest& request,
                                      const std::function<void()>& whileWaiting) {
  // Refused before the script is even examined, whatever its owner or mode.
  if (request.fromOutside)
    return {kShellAccessDenied, 0,
            "The script \"" + file + "\" came from a monitored folder, a download, an archive or a mail and is never run."};
  std::string why;
  std::vector<std::string> argv = process::ScriptArgv(file, &why);
  if (argv.empty()) return {kShellAccessDenied, 0, why};
  argv.insert(argv.end(), request.arguments.begin(), request.arguments.end());
  return RunProgram(std::move(argv), request, whileWaiting);
}

// Without waiting, kShellStarted says only that the program started; its exit code is never
// reported. With waiting, the call returns when the program ends or the time limit passes.
ShellOutcome ShellLauncher::RunProgram(std::vector<std::string> argv, const ShellRequest& request,
                                       const std::function<void()>& whileWaiting) {
  std::string program = FindProgram(argv.front());
  if (program.empty()) return {kShellFileNotFound, 0, "The program \"" + argv.front() + "\" was not found."};
  if (::access(program.c_str(), X_OK) != 0)
    return {kShellAccessDenied, 0, "The program \"" + program + "\" may not be run."};
  process::SpawnRequest spawn;
  spawn.executable = program;
  // argv[0] stays as the template wrote it, while `executable` holds the path found.
  spawn.argv = std::move(argv);
  spawn.workingFolder = request.folder;
  process::Child child;
  std::string why;
  if (!child.Start(spawn, &why)) return {kShellFailed, 0, "\"" + program + "\" could not be started: " + why};
  if (!request.wait) {
    running_.push_back({std::move(child), std::chrono::steady_clock::now(), program});
    return {kShellStarted, 0, {}};
  }
  auto since = std::chrono::steady_clock::now();
  for (;;) {
    process::Status status = child.Poll();
    if (status.state != process::State::Running) {
      ShellOutcome out{kShellStarted, status.exitCode, {}};
      // The result stays kShellStarted after an abnormal end, or after a nonzero exit code;
      // callers must look at `error` and `exitCode` to tell.
      if (status.state == process::State::Crashed) out.error = "\"" + program + "\" ended abnormally: " + status.detail;
      return out;
    }
    if (std::chrono::steady_clock::now() - since > timeLimit_) {
      child.End(process::kCrashedExitCode);
      // Waits for the ended child, so it is gone before the failure is returned.
      child.Wait();
      return {kShellFailed, process::kCrashedExitCode,
              "\"" + program + "\" did not end within " + std::to_string(timeLimit_.count()) +
                  " seconds and was stopped."};
    }
    // Runs on this thread about every 5 ms; time spent in the callback delays the next Poll and
    // counts towards the limit.
    if (whileWaiting) whileWaiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace tkr
