/*
 * Gives a test its own temporary folder tree and points the process at it through environment
 * variables and the working folder. The tree is made first, because the change of folder needs it
 * to exist. Destruction returns to the old folder and deletes the tree, but leaves the variables
 * set. The helpers below it locate build and source folders and read or write whole files.
 */
#include "tests/support/isolated_env.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cups/cups.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace tkr::test {

namespace fs = std::filesystem;

IsolatedEnv::IsolatedEnv() {
  std::string base = fs::temp_directory_path().string() + "/tkr-test-XXXXXX";
  // mkdtemp writes the final name over the X characters, so it needs a writable buffer that ends
  // in a zero.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  root_ = buf.data();
  for (const char* sub : {"home", "runtime", "settings", "work", "config", "data", "cache"})
    fs::create_directories(root_ + "/" + sub);
  chmod((root_ + "/runtime").c_str(), 0700);
  setenv("HOME", Home().c_str(), 1);
  setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root_ + "/cache").c_str(), 1);
  setenv("TARNWICK_REGISTRY", (root_ + "/data/registry.sqlite").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("PRINTER");
  unsetenv("LPDEST");
  // No printer of the machine's own CUPS reaches a test: a test that needs
  // printers starts its private scheduler.
  setenv("CUPS_SERVER", (root_ + "/no-cups.sock").c_str(), 1);
  // Makes CUPS drop any server it already holds, so that the variable just set counts.
  cupsSetServer(nullptr);
  std::error_code ec;
  oldCwd_ = fs::current_path(ec).string();
  fs::current_path(Work(), ec);
}

IsolatedEnv::~IsolatedEnv() {
  std::error_code ec;
  // Done before the removal, so the process is not left in a deleted folder.
  if (!oldCwd_.empty()) fs::current_path(oldCwd_, ec);
  if (!std::getenv("TKR_KEEP_TEST_FILES")) {
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = fs::recursive_directory_iterator(root_, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Links are passed over because chmod would change their target, which may lie outside the
      // tree.
      if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
    }
    fs::remove_all(root_, ec);
  }
}

std::string BinaryDir() {
  const char* d = std::getenv("TKR_TEST_BINARY_DIR");
  return d ? d : TKR_BINARY_DIR;
}

std::string SourceDir() {
  const char* d = std::getenv("TKR_TEST_SOURCE_DIR");
  return d ? d : TKR_SOURCE_DIR;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A failure leaves only this function; the calling test goes on.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
  out << bytes;
}

// A file that can't be opened reads as empty text, just like an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace tkr::test
