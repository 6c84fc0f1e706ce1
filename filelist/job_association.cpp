/*
 * Registers a MIME type for "*.job" files with the desktop and makes the given program its default
 * handler, for one data folder. The text builders produce a MIME package and a desktop entry,
 * which are written first and then picked up by two external tools. Failures travel as text, where
 * an empty string means success, and the first one ends the setup.
 */
#include "filelist/job_association.h"

#include <cstdlib>
#include <filesystem>

#include "platform/core/atomic_file.h"
#include "platform/core/paths.h"
#include "platform/process/process.h"

namespace tkr {

namespace fs = std::filesystem;

// The two passes must keep this order, since the second also doubles the backslashes that the
// first adds: a$b becomes "a\$b" and then "a\\$b". A percent sign is doubled because a single one
// starts a field code.
std::string DesktopExecArgument(const std::string& argument) {
  // First the quoting of the Exec rules, then the escapes of a string value.
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string value;
  for (char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      case '%': value += "%%"; break;
      default: value += c;
    }
  }
  return value;
}

// %f is appended outside the quoting helper, which would turn it into a literal %%f instead of the
// opened file's path.
std::string JobDesktopEntry(const std::string& program, const std::string& folder) {
  // The working folder follows "-i" in the same argument: an argument of its
  // own would be read as a file to add.
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Tarnwick Rovadididi\n"
         "Comment=Print the documents of a batch file\n"
         "Exec=" + DesktopExecArgument(program) + " " + DesktopExecArgument("-i" + folder) + " %f\n"
         "MimeType=" + std::string(kJobMimeType) + ";\n"
         "NoDisplay=true\n"
         "Terminal=false\n";
}

// The type comes from the same constant as in the desktop entry; if the two differed, the handler
// would not be found for these files.
std::string JobMimePackage() {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
         "  <mime-type type=\"" + std::string(kJobMimeType) + "\">\n"
         "    <comment>Tarnwick Rovadididi batch file</comment>\n"
         "    <glob pattern=\"*.job\"/>\n"
         "  </mime-type>\n"
         "</mime-info>\n";
}

// An empty variable counts as unset. Without a usable HOME the result is relative:
// "./.local/share".
std::string XdgDataHome() {
  const char* x = std::getenv("XDG_DATA_HOME");
  if (x && *x) return x;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share";
}

namespace {

// The argument vector carries its own program name first, as argv[0]. Failure to start, a nonzero
// exit and any other ending each give a different text.
std::string Run(const std::string& program, std::vector<std::string> argv) {
  process::Child child;
  std::string why;
  if (!child.Start({program, std::move(argv), {}, {}}, &why)) return program + ": " + why;
  process::Status st = child.Wait();
  if (st.state == process::State::Exited && st.exitCode == 0) return "";
  return program + (st.state == process::State::Exited ? " ended with status " + std::to_string(st.exitCode)
                                                       : " " + st.detail);
}

std::string Write(const std::string& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) return fs::path(path).parent_path().string() + ": " + ec.message();
  WriteResult r = WriteFileAtomic(path, text, 0644);
  return r ? "" : path + ": " + r.error;
}

}  // namespace

// Both files must be in place before the tools run: the database update reads the package, and the
// default refers to the desktop file by name. A later failure leaves the files already written
// where they are.
std::string SetupJobAssociation(const std::string& program, const std::string& dataHome,
                                const JobAssociationTools& tools) {
  std::string folder = fs::path(program).parent_path().string();
  const std::string mime = dataHome + "/mime";
  if (std::string why = Write(mime + "/packages/tarnwick-rovadididi-job.xml", JobMimePackage()); !why.empty())
    return why;
  if (std::string why = Write(dataHome + "/applications/" + kJobDesktopFile, JobDesktopEntry(program, folder));
      !why.empty())
    return why;
  if (std::string why = Run(tools.updateMimeDatabase, {"update-mime-database", mime}); !why.empty()) return why;
  return Run(tools.xdgMime, {"xdg-mime", "default", kJobDesktopFile, kJobMimeType});
}

}  // namespace tkr
