#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "platform/core/atomic_file.h"
#include "platform/core/input_file.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"
#include "tests/support/run_program.h"

using tkr::test::IsolatedTest;

class AtomicFile : public IsolatedTest {};

TEST_F(AtomicFile, ReplacesContentAndKeepsMode) {
  std::string path = env().Path("settings/a.ini");
  tkr::test::WriteFile(path, "old\r\n");
  chmod(path.c_str(), 0600);
  ASSERT_TRUE(tkr::WriteFileAtomic(path, "new\r\n"));
  EXPECT_EQ(tkr::test::ReadFile(path), "new\r\n");
  struct stat st {};
  stat(path.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(AtomicFile, FailureLeavesOldFileIdentical) {
  std::string dir = env().Path("ro");
  std::filesystem::create_directories(dir);
  tkr::test::WriteFile(dir + "/a.ini", "old\r\n");
  chmod(env().Root().c_str(), 0755);
  tkr::test::ChownTree(dir);
  chmod(dir.c_str(), 0555);
  int rc = tkr::test::RunAsOtherUser([&] {
    auto r = tkr::WriteFileAtomic(dir + "/a.ini", "new");
    return (!r.ok && !r.error.empty()) ? 0 : 1;
  });
  chmod(dir.c_str(), 0700);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(tkr::test::ReadFile(dir + "/a.ini"), "old\r\n");
}

TEST_F(AtomicFile, MissingFolderIsAnError) {
  auto r = tkr::WriteFileAtomic(env().Path("nope/a.ini"), "x");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("nope"), std::string::npos);
}

TEST_F(AtomicFile, APrivateRewriteNarrowsAWiderOldMode) {
  struct Case {
    mode_t old;
    unsigned asked;
    mode_t result;
  } cases[] = {
      {0644, 0600, 0600},  // a secrets file left readable by others is closed
      {0640, 0600, 0600},
      {0400, 0600, 0400},  // never wider than it was
      {0600, 0644, 0600},  // an ordinary file keeps its mode
      {0664, 0644, 0664},
  };
  std::string path = env().Path("settings/secret.ini");
  for (const Case& c : cases) {
    tkr::test::WriteFile(path, "old\r\n");
    ASSERT_EQ(chmod(path.c_str(), c.old), 0);
    ASSERT_TRUE(tkr::WriteFileAtomic(path, "new\r\n", c.asked));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.result) << std::oct << "old " << c.old << " asked " << c.asked;
    EXPECT_EQ(tkr::test::ReadFile(path), "new\r\n");
  }
}

TEST_F(AtomicFile, AChildStartedDuringTheWriteInheritsNothing) {
  std::string path = env().Settings() + "general_setup.ini";
  tkr::test::WriteFile(path, "old\r\n");
  const auto before = tkr::test::InheritedDescriptors();
  std::set<std::string> during;
  auto written = tkr::ReplaceFileAtomic(path, [&](int fd) {
    during = tkr::test::InheritedDescriptors();
    return tkr::WriteAll(fd, "new\r\n") ? std::string() : std::string("write failed");
  });
  ASSERT_TRUE(written) << written.error;
  EXPECT_EQ(during, before);
}

// A read that is under way (the writer of a FIFO holds it open) must not reach
// a child started meanwhile.
TEST_F(AtomicFile, AChildStartedDuringAReadInheritsNothing) {
  struct Reader {
    const char* what;
    std::function<std::string(const std::string&)> read;
  } readers[] = {
      {"whole file", [](const std::string& p) {
         std::string bytes;
         return tkr::ReadWholeFile(p, bytes) ? bytes : std::string("failed");
       }},
      {"stream", [](const std::string& p) {
         tkr::InputFile in(p);
         std::string line, all;
         while (std::getline(in, line)) all += line + "\n";
         return in.bad() ? std::string("failed") : all;
       }},
  };
  // Sanitizer runtimes check a type the first time they meet it by writing
  // memory into a short-lived pipe of their own, made without close-on-exec.
  // Reading an ordinary file once first means the read below meets only types
  // already checked, so the child sees the reader's descriptors alone.
  std::string plain = env().Path("plain.txt");
  tkr::test::WriteFile(plain, "line 1\nline 2\n");
  for (const Reader& r : readers) ASSERT_EQ(r.read(plain), "line 1\nline 2\n") << r.what;

  const auto before = tkr::test::InheritedDescriptors();
  for (const Reader& r : readers) {
    std::string fifo = env().Path(std::string("fifo-") + (r.what[0] == 'w' ? "w" : "s"));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = r.read(fifo); });
    int w = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);  // returns once the reader has it open
    ASSERT_GE(w, 0);
    EXPECT_EQ(tkr::test::InheritedDescriptors(), before) << r.what;
    ASSERT_TRUE(tkr::WriteAll(w, "line 1\nline 2\n"));
    ::close(w);
    reader.join();
    EXPECT_EQ(got, "line 1\nline 2\n") << r.what;
  }
}

TEST(InputFiles, OpenFailureAndReadErrorShowAsWithAFileStream) {
  tkr::test::IsolatedEnv env;
  errno = 0;
  tkr::InputFile missing(env.Path("nothing.ini"));
  EXPECT_FALSE(missing);
  EXPECT_EQ(errno, ENOENT);
  // Reading a folder fails at the first read: the stream turns bad.
  tkr::InputFile folder(env.Work());
  ASSERT_TRUE(folder);
  std::string line;
  EXPECT_FALSE(std::getline(folder, line));
  EXPECT_TRUE(folder.bad());
}
