/*
 * Puts path text into one form and finds the folders the program works in. The text helpers take
 * both slash and backslash as separators and never touch the file system. The folder functions
 * read the environment, the process's own link and the password database. The private work folder
 * passes through all of it: a base is chosen, joined by the text helpers, created if absent and
 * checked for type, owner and write bits before its name is returned.
 */
#include "platform/core/paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tkr::paths {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string ToSlashes(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

static std::size_t LastSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}

// Keeps the trailing separator, so folder and file name parts can be put together again:
// "in\a.pdf" gives "in/" and "a.pdf". A bare name gives an empty folder, not ".".
std::string FolderPart(std::string_view path) {
  auto pos = LastSeparator(path);
  if (pos == std::string_view::npos) return {};
  return ToSlashes(path.substr(0, pos + 1));
}

std::string FileNamePart(std::string_view path) {
  auto pos = LastSeparator(path);
  if (pos == std::string_view::npos) return std::string(path);
  return std::string(path.substr(pos + 1));
}

bool EndsWithSeparator(std::string_view path) {
  return !path.empty() && IsSeparator(path.back());
}

// An empty folder stays empty, as adding a slash would turn a relative path into the root.
// Repeated slashes are folded only at the end: "a//" becomes "a/".
std::string WithTrailingSeparator(std::string_view folder) {
  std::string out = ToSlashes(folder);
  if (out.empty()) return out;
  while (out.size() > 1 && out.back() == '/' && out[out.size() - 2] == '/') out.pop_back();
  if (out.back() != '/') out.push_back('/');
  return out;
}

// Leading separators of `name` are dropped, so "a" and "/b" give "a/b"; with an empty folder they
// stay and the result is "/b".
std::string Join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return ToSlashes(name);
  std::string out = WithTrailingSeparator(folder);
  std::string_view rest = name;
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  out += ToSlashes(rest);
  return out;
}

std::string TrimTrailingBlanks(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return std::string(text.substr(0, end));
}

// Blanks go first, so that "/ " is also seen as the root and gives the empty option. Another
// folder keeps its trailing slash if it has one.
std::string NormalizeFolderOption(std::string_view folder) {
  std::string out = ToSlashes(TrimTrailingBlanks(folder));
  if (out.empty() || out == "/") return {};
  return out;
}

// Compares whole components in either case: "/a/Temp/b" matches, "/a/temp1" does not.
bool HasTempComponent(std::string_view path) {
  std::string p = ToSlashes(path);
  std::size_t start = 0;
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string_view comp(p.data() + start, end - start);
    if (comp.size() == 4 && std::tolower(static_cast<unsigned char>(comp[0])) == 't' &&
        std::tolower(static_cast<unsigned char>(comp[1])) == 'e' &&
        std::tolower(static_cast<unsigned char>(comp[2])) == 'm' &&
        std::tolower(static_cast<unsigned char>(comp[3])) == 'p')
      return true;
    // After the last component this is one past the size, which ends the loop; a path ending in a
    // slash gets one more pass with an empty component.
    start = end + 1;
  }
  return false;
}

std::string InstallFolder() {
  // Read once: the folder a process was started from stays its install
  // folder, and a print run asks for it for every row.
  static const std::string folder = [] {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // The fallback ends in a slash too, because callers append a file name directly.
    if (ec) return std::string("./");
    return WithTrailingSeparator(exe.parent_path().string());
  }();
  return folder;
}

namespace {

// Works on facts already read with lstat; with those of stat the link test could never match. Mode
// 0755 passes, 0775 is refused for its group write bit. An empty result means the folder is
// acceptable.
std::string CheckPrivateFolderFacts(const std::string& folder, const struct stat& st) {
  if (S_ISLNK(st.st_mode)) return folder + " is a symbolic link";
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != geteuid()) return folder + " belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return folder + " is writable by other users";
  return {};
}

}  // namespace

std::string CheckPrivateFolder(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0) return "cannot read " + folder + ": " + std::strerror(errno);
  return CheckPrivateFolderFacts(folder, st);
}

// Trailing slashes must go before the lstat, since "link/" would be resolved to the link's target
// and pass as a folder. An existing folder is only checked, its mode never changed.
std::string EnsurePrivateFolder(const std::string& folder) {
  std::string f = folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  struct stat st {};
  // The look that finds the folder is the one checked: one lstat a use.
  if (lstat(f.c_str(), &st) == 0) return CheckPrivateFolderFacts(f, st);
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(f).parent_path();
  // The error is not looked at here: if the parents could not be made, the mkdir below fails and
  // reports why. Only the last folder gets mode 0700; the parents get the default mode.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // EEXIST means somebody made the folder after the lstat above, perhaps another user, so it is
  // checked like any other found folder.
  if (mkdir(f.c_str(), 0700) != 0 && errno != EEXIST) return "cannot create " + f + ": " + std::strerror(errno);
  return CheckPrivateFolder(f);
}

// Only builds the name, without a trailing slash, and neither creates nor checks the folder.
// Variables set to nothing count as unset.
std::string UserDataFolder() {
  const char* x = std::getenv("XDG_DATA_HOME");
  if (x && *x) return WithTrailingSeparator(x) + "TarnwickRovadididi";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/TarnwickRovadididi";
}

namespace {

// The user's home folder: $HOME, else the password database's entry (a
// service or cron job may run without HOME). Empty when neither is known.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // The entry lies in storage that later look-ups may overwrite; returning a string copies it out
  // at once.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
  return {};
}

// $XDG_CACHE_HOME, else ~/.cache; only an absolute path counts.
std::string UserCacheFolder() {
  if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x == '/') return x;
  std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/.cache";
}

}  // namespace

// Throws rather than falling back to a less private place. The check runs on every call, so a
// folder removed meanwhile is made again and one whose owner or mode has changed is refused.
std::string PrivateWorkFolder() {
  std::string base;
  if (const char* rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt) {
    base = WithTrailingSeparator(rt) + "TarnwickRovadididi";
  } else {
    // Never a predictable name in a shared folder such as /tmp: another user
    // could make it first. The user's own cache folder cannot be taken.
    std::string cache = UserCacheFolder();
    if (cache.empty())
      throw std::runtime_error(
          "The private work folder is not safe to use: neither XDG_RUNTIME_DIR nor a home folder is known");
    base = WithTrailingSeparator(cache) + "TarnwickRovadididi";
  }
  std::string why = EnsurePrivateFolder(base);
  if (!why.empty()) throw std::runtime_error("The private work folder is not safe to use: " + why);
  return base + "/";
}

}  // namespace tkr::paths
