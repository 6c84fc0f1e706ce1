#pragma once
// The shell's print verbs on Linux: an association table (extension and verb
// to a command template, kept in the registry store so that the program's own
// association writes take effect) and a launcher that carries a verb out.
//
// Templates are split into tokens the way Windows splits a command line
// (blanks outside double quotes), and only then are the file and printer put
// into their tokens, so a file name is never parsed by anything: whatever
// characters it holds, it reaches the program as one argument. Programs are
// started from an argument vector, never through a shell. The first token
// names the program, or one of two built-in handlers:
//   @spooler  submit the file to the print server (printer: "print" the
//             user's default destination, "printto" the first argument),
//             named by its file title
//   @script   run the file itself, only when it is a regular file with its
//             execute bit set (its "#!" line chooses the interpreter, a file
//             without one runs with /bin/sh), it and its folder belong to
//             this user or root and no one else may write them, and never
//             when it came from a monitored folder, a download, an archive
//             or a mail
// In a program's tokens "%1" is the file, "%p" the printer and a token "%*"
// the request's arguments. Arguments are passed as they are: they are never
// split or parsed again.
//
// Results follow the Windows convention the print pass judges: above 32 the
// verb was carried out; 2 the file or program was not found, 5 access was
// refused, 31 no association for the type, 29 the program or the print
// server failed.
#include <chrono>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/process.h"

namespace tkr {

namespace registry {
class RegistryStore;
}
namespace spooler {
class Spooler;
}

inline constexpr int kShellStarted = 42;
inline constexpr int kShellFileNotFound = 2;
inline constexpr int kShellAccessDenied = 5;
inline constexpr int kShellFailed = 29;
inline constexpr int kShellNoAssociation = 31;

inline constexpr const char* kSpoolerHandler = "@spooler";
inline constexpr const char* kScriptHandler = "@script";

class ShellAssociations {
 public:
  // Without a store only the built-in defaults apply.
  explicit ShellAssociations(registry::RegistryStore* store = nullptr);

  // The command template of `verb` for the extension (with or without its
  // dot, any letter case): the stored one, else the default; "" when none.
  std::string Command(std::string_view extension, std::string_view verb);
  static std::string DefaultCommand(std::string_view extension, std::string_view verb);
  bool SetCommand(std::string_view extension, std::string_view verb, const std::string& command);
  // The registry key that holds a verb's command (its unnamed value).
  static std::string CommandKey(std::string_view extension, std::string_view verb);

 private:
  registry::RegistryStore* store_;
};

struct ShellRequest {
  std::string verb;        // "print", "printto" or "open"
  std::string file;        // the document, or the program to run
  std::vector<std::string> arguments;  // the parameters, one argument each
  std::string folder;      // working folder of a started program; empty: ours
  bool wait = false;       // run the program to its end
  bool fromOutside = false;  // the file came from a monitored folder, a download, an archive or a mail
  std::string printer;       // "print": the queue to print on; empty: the user's default
  int priority = -1;         // "print" to the spooler: the job's priority, 1 to 99
};

struct ShellOutcome {
  int result = 0;      // see the constants above
  int exitCode = 0;    // a waited-for program's exit code
  std::string error;   // why it failed, in the program's words
};

class ShellLauncher {
 public:
  ShellLauncher(ShellAssociations& associations, spooler::Spooler& spooler,
                std::chrono::seconds timeLimit = std::chrono::minutes(10));
  ~ShellLauncher();
  ShellLauncher(const ShellLauncher&) = delete;
  ShellLauncher& operator=(const ShellLauncher&) = delete;

  // Carries out the verb. `whileWaiting` runs between the checks of a
  // waited-for program (the caller lets its window work there).
  ShellOutcome Execute(const ShellRequest& request, const std::function<void()>& whileWaiting = {});

  // Whether the verb sends a file of this type to the print server as it is
  // (the built-in spooler handler), starting no program.
  bool SubmitsToSpooler(const std::string& file, std::string_view verb);

  // Splits a command-line text at blanks outside double quotes; the quotes
  // are removed.
  static std::vector<std::string> SplitCommandLine(std::string_view text);
  // The absolute path of a program: as given when it holds a "/", else found
  // in PATH; "" when there is none.
  static std::string FindProgram(const std::string& name);

  // Programs started without waiting that still run.
  size_t RunningCount();
  // Ends the programs this launcher started without waiting that still run
  // `program` (an absolute path); never a process started by anyone else.
  // How many were ended.
  size_t EndStarted(const std::string& program);

  // The program of the verb's command for the extension when it is another
  // program (not the print server or a script handler) that can be run; ""
  // otherwise.
  static std::string AssociatedProgram(ShellAssociations& associations, std::string_view extension,
                                       std::string_view verb);

 private:
  ShellOutcome RunProgram(std::vector<std::string> argv, const ShellRequest& request,
                          const std::function<void()>& whileWaiting);
  ShellOutcome RunScript(const std::string& file, const ShellRequest& request,
                         const std::function<void()>& whileWaiting);
  ShellOutcome Submit(const std::string& file, const std::string& printer, int priority);
  void Reap();

  struct Started {
    process::Child child;
    std::chrono::steady_clock::time_point since;
    std::string program;
  };
  ShellAssociations& associations_;
  spooler::Spooler& spooler_;
  std::chrono::seconds timeLimit_;
  std::list<Started> running_;
};

}  // namespace tkr
