/*
 * Checks how paths are split, joined and normalized as plain strings, and then how the private
 * work folder is chosen and refused on a real file system. Each work folder test has its own
 * isolated environment and changes the variables or the folder before asking again. The longest
 * test also takes a busy flag and sends a message through an instance server, to show that what
 * depends on the folder still works there.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include "platform/core/paths.h"
#include "platform/ipc/instance_channel.h"
#include "platform/locks/busy_flag.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

using namespace tkr::paths;

TEST(Paths, FolderRules) {
  // The folder part keeps its trailing slash and has backslashes turned into slashes. Without a
  // separator the folder is empty, and with one at the end the name is empty.
  struct Case { const char* in; const char* folder; const char* name; } cases[] = {
      {"C:\\docs\\a.pdf", "C:/docs/", "a.pdf"},
      {"/home/u/a.pdf", "/home/u/", "a.pdf"},
      {"a.pdf", "", "a.pdf"},
      {"dir/", "dir/", ""},
      {"mixed\\dir/b.txt", "mixed/dir/", "b.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FolderPart(c.in), c.folder) << c.in;
    EXPECT_EQ(FileNamePart(c.in), c.name) << c.in;
  }
  EXPECT_EQ(Join("a", "b"), "a/b");
  // The separators on both sides of the joint become a single one, and an empty folder adds none.
  EXPECT_EQ(Join("a/", "/b"), "a/b");
  EXPECT_EQ(Join("", "b"), "b");
  EXPECT_EQ(WithTrailingSeparator("x\\y"), "x/y/");
  EXPECT_EQ(WithTrailingSeparator("x//"), "x/");
}

TEST(Paths, FolderOptionMeansWorkingFolderWhenEmptyOrBackslash) {
  EXPECT_EQ(NormalizeFolderOption(""), "");
  EXPECT_EQ(NormalizeFolderOption("\\"), "");
  EXPECT_EQ(NormalizeFolderOption("/"), "");
  // Trailing blanks are dropped, but no slash is added; a trailing separator that was given stays,
  // as the next line shows.
  EXPECT_EQ(NormalizeFolderOption("/srv/in  "), "/srv/in");
  EXPECT_EQ(NormalizeFolderOption("C:\\in\\"), "C:/in/");
}

TEST(Paths, TempIsAWholeComponent) {
  EXPECT_TRUE(HasTempComponent("/x/Temp/a.pdf"));
  EXPECT_TRUE(HasTempComponent("C:\\TEMP\\a.pdf"));
  // The name must match a whole component, in any case of letters: TEMP counts, Temporary and
  // mytemp do not.
  EXPECT_FALSE(HasTempComponent("/x/Temporary/a.pdf"));
  EXPECT_FALSE(HasTempComponent("/x/mytemp/a.pdf"));
}

TEST(Paths, PrivateWorkFolderIsRefusedWhenUnsafe) {
  tkr::test::IsolatedEnv env;
  std::string folder = PrivateWorkFolder();
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  std::string target = env.Path("elsewhere");
  std::filesystem::create_directories(target);
  // The returned name ends in a slash, which is cut off here because a path with a trailing slash
  // means the folder behind a link and not the link itself.
  std::filesystem::remove(folder.substr(0, folder.size() - 1));
  std::filesystem::create_directory_symlink(target, folder.substr(0, folder.size() - 1));
  EXPECT_THROW(PrivateWorkFolder(), std::runtime_error);

  std::filesystem::remove(folder.substr(0, folder.size() - 1));
  std::filesystem::create_directory(folder.substr(0, folder.size() - 1));
  // Set by chmod, as the mode given at creation would be cut by the umask.
  chmod(folder.c_str(), 0777);
  EXPECT_THROW(PrivateWorkFolder(), std::runtime_error);
}

namespace {

// Sets an environment variable for a scope and puts the old value back.
class ScopedVariable {
 public:
  // A null value unsets the variable. The old value is copied, since the text getenv points to may
  // change with setenv; the name is kept only as a pointer and must outlive the object.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // An empty optional means the variable was not set before, which is not the same as set to an
  // empty string.
  ~ScopedVariable() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace

// Without XDG_RUNTIME_DIR the work folder used to be a fixed name in the
// temporary folder, which another user could make first. Whatever waits
// there now, the work folder is the user's own cache one and everything that
// lives in it works.
TEST(Paths, WithoutARuntimeFolderASquattedTemporaryFolderChangesNothing) {
  namespace fs = std::filesystem;
  struct Squat {
    const char* what;
    std::function<void(const std::string& folder)> make;
    bool needsRoot;
  } squats[] = {
      {"made by another user",
       [](const std::string& f) {
         fs::create_directory(f);
         chmod(f.c_str(), 0700);
         ASSERT_EQ(chown(f.c_str(), tkr::test::kOtherUid, tkr::test::kOtherGid), 0);
       },
       true},
      {"open to everyone",
       [](const std::string& f) {
         fs::create_directory(f);
         chmod(f.c_str(), 0777);
       },
       false},
      {"a link to another folder",
       [](const std::string& f) { fs::create_directory_symlink("/", f); }, false},
  };
  for (const Squat& s : squats) {
    // Only root can give a folder to another user, so that case is left out for an ordinary one.
    if (s.needsRoot && !tkr::test::RunningAsRoot()) continue;
    tkr::test::IsolatedEnv env;
    std::string tmp = env.Path("tmp");
    fs::create_directory(tmp);
    chmod(tmp.c_str(), 01777);
    // Declared after env, so the variables are put back before the environment is torn down.
    ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
    ScopedVariable sharedTmp("TMPDIR", tmp.c_str());
    s.make(tmp + "/TarnwickRovadididi-" + std::to_string(geteuid()));

    std::string folder;
    ASSERT_NO_THROW(folder = PrivateWorkFolder()) << s.what;
    EXPECT_EQ(folder, env.Path("cache/TarnwickRovadididi/")) << s.what;
    struct stat st {};
    // lstat does not follow links, so a link in place of the folder would fail the next check.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << s.what;

    tkr::BusyFlag flag("Tarnwick Logging");
    EXPECT_TRUE(flag.TryAcquire()) << s.what << ": " << flag.Failure();
    tkr::ipc::InstanceServer server;
    std::string why;
    ASSERT_TRUE(server.Listen(&why)) << s.what << ": " << why;
    EXPECT_EQ(server.SocketPath().rfind(folder, 0), 0u) << server.SocketPath();
    // Adding one makes the reply, 42 for 41, proof that the message reached this handler and its
    // answer came back.
    server.SetHandler([](const tkr::ipc::Message& m) -> std::int64_t { return m.wParam + 1; });
    std::atomic<bool> answered{false};
    // SendTo waits for the reply in the main thread, so the server has to be served from another
    // one.
    std::thread serve([&] {
      while (!answered) {
        server.HandleReadable();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    tkr::ipc::Message m;
    m.id = tkr::ipc::InstanceMessageId();
    m.wParam = 41;
    // An EXPECT and not an ASSERT: leaving the test before join would destroy a running thread
    // object, which ends the whole program.
    EXPECT_EQ(tkr::ipc::SendTo(server.SocketPath(), m, 2000), 42) << s.what;
    answered = true;
    serve.join();
  }
}

TEST(Paths, WithoutARuntimeFolderTheCacheFolderIsChecked) {
  namespace fs = std::filesystem;
  tkr::test::IsolatedEnv env;
  ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
  ScopedVariable noCache("XDG_CACHE_HOME", nullptr);
  // ~/.cache when no cache folder is named.
  EXPECT_EQ(PrivateWorkFolder(), env.Home() + "/.cache/TarnwickRovadididi/");
  std::string folder = env.Home() + "/.cache/TarnwickRovadididi";
  fs::remove(folder);
  fs::create_directory_symlink(env.Path("elsewhere"), folder);
  EXPECT_THROW(PrivateWorkFolder(), std::runtime_error);
  fs::remove(folder);
  fs::create_directory(folder);
  // Access for the group alone is enough for a refusal.
  chmod(folder.c_str(), 0770);
  EXPECT_THROW(PrivateWorkFolder(), std::runtime_error);
}
