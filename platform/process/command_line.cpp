/*
 * Turns command texts into argument vectors and decides whether and how a script file is started.
 * ScriptArgv first checks the file type and execute bits, then asks ScriptTrustProblem about owner
 * and write access, and only after both reads the first bytes to choose between running the file
 * itself and handing it to /bin/sh. A refusal is an empty vector.
 */
#include "platform/process/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core/regular_file.h"

namespace tkr::process {

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> tokens;
  std::string token;
  bool inQuotes = false, inToken = false;
  for (char c : text) {
    if (c == '"') {
      inQuotes = !inQuotes;
      // A quote by itself starts a token, so "" yields an empty argument, while a"b c"d stays one
      // token, ab cd.
      inToken = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (inToken) tokens.push_back(token);
      token.clear();
      inToken = false;
    } else {
      token.push_back(c);
      inToken = true;
    }
  }
  if (inToken) tokens.push_back(token);
  return tokens;
}

std::string ScriptTrustProblem(const std::string& file) {
  char* real = ::realpath(file.c_str(), nullptr);
  if (!real) return "The script \"" + file + "\" is not run: it cannot be found (" + std::strerror(errno) + ").";
  const std::string path = real;
  std::free(real);
  // For "/run.sh" the last slash is at 0; the minimum length of 1 keeps the folder "/" instead of
  // an empty text.
  const std::string folder = path.substr(0, std::max<std::size_t>(path.rfind('/'), 1));
  struct stat st{}, dir{};
  if (::stat(path.c_str(), &st) != 0 || ::stat(folder.c_str(), &dir) != 0)
    return "The script \"" + file + "\" is not run: " + std::strerror(errno) + ".";
  if (!OwnedByUsAlone(st) || !OwnedByUsAlone(dir))
    return "The script \"" + file +
           "\" is not run: it and its folder must belong to this user (or root) and no one else may write them.";
  return {};
}

std::vector<std::string> ScriptArgv(const std::string& file, std::string* why) {
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return std::vector<std::string>{};
  };
  struct stat st{};
  if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR) == 0 ||
      ::access(file.c_str(), X_OK) != 0)
    return refuse("The script \"" + file + "\" is not run: only a regular file with its execute bit set runs.");
  if (std::string problem = ScriptTrustProblem(file); !problem.empty()) return refuse(problem);
  int fd = OpenRegularFile(file);
  if (fd < 0) return refuse("The script \"" + file + "\" cannot be read.");
  char head[4] = {0, 0, 0, 0};
  ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  bool shebang = got >= 2 && head[0] == '#' && head[1] == '!';
  // The literal is split after \x7f because "E" is a hex digit and would join the escape. A file
  // shorter than four bytes cannot match.
  bool binary = got == 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0;
  if (shebang || binary) return {file};
  return {"/bin/sh", file};
}

}  // namespace tkr::process
