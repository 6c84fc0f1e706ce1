// Protected secrets and the masking of every sink.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "core/support_trace.h"
#include "platform/secrets/secrets.h"
#include "platform/ui/message_box.h"
#include "tests/support/isolated_env.h"
#include "tests/support/other_user.h"

namespace tkr::secrets {
namespace {

using test::IsolatedTest;

class Secrets : public IsolatedTest {};

TEST_F(Secrets, RoundTripWithAPrivateKeyFile) {
  auto stored = ProtectSecret("pdf open pw");
  ASSERT_TRUE(stored) << stored.error;
  EXPECT_TRUE(IsProtected(stored.value));
  EXPECT_EQ(stored.value.find_first_of(";\r\n"), std::string::npos);
  EXPECT_NE(stored.value, ProtectSecret("pdf open pw").value);  // a fresh nonce each time
  EXPECT_EQ(UnprotectSecret(stored.value).value, "pdf open pw");
  struct stat st {};
  ASSERT_EQ(lstat(KeyFilePath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
}

TEST_F(Secrets, PlainValuesFromOlderFilesAreAccepted) {
  auto r = UnprotectSecret("oldplain");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value, "oldplain");
  EXPECT_EQ(ProtectSecret("").value, "");
}

TEST_F(Secrets, TamperedValueOrLostKeyFailsClearly) {
  std::string stored = ProtectSecret("abc").value;
  std::string tampered = stored;
  // A character inside the text, not near the end: the last base64 digits may
  // carry padding bits that decoding drops.
  tampered[8] = tampered[8] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(UnprotectSecret(tampered));
  EXPECT_FALSE(UnprotectSecret("ENC1:not base64!"));
  ASSERT_EQ(remove(KeyFilePath().c_str()), 0);
  auto lost = UnprotectSecret(stored);
  EXPECT_FALSE(lost);
  EXPECT_EQ(lost.value, "");
  EXPECT_NE(lost.error.find("missing"), std::string::npos);
}

TEST_F(Secrets, KeyFileReadableByOthersIsRefused) {
  ASSERT_TRUE(ProtectSecret("x1"));
  chmod(KeyFilePath().c_str(), 0644);
  auto r = ProtectSecret("x2");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("other users"), std::string::npos);
}

TEST_F(Secrets, MaskingHidesSecretsAndAddressPasswords) {
  ASSERT_TRUE(UnprotectSecret(ProtectSecret("hunter22").value));
  struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"login with hunter22 failed", "login with ******** failed"},
      {"DL;ftp://bob:pa:ss@host/dir/f.pdf", "DL;ftp://bob:********@host/dir/f.pdf"},
      {"sftp://u:p@127.0.0.1:2222/x and ftp://h/y", "sftp://u:********@127.0.0.1:2222/x and ftp://h/y"},
      {"ftp://anonymous@host/", "ftp://anonymous@host/"},
      {"http://host/a@b", "http://host/a@b"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskSecrets(c.in), c.out) << c.in;
  // File names in logs: only an address's password is hidden.
  EXPECT_EQ(MaskAddressPasswords("/in/hunter22.pdf DL;ftp://bob:pw@host/a.pdf"),
            "/in/hunter22.pdf DL;ftp://bob:********@host/a.pdf");
}

TEST_F(Secrets, AddressPasswordsAreMaskedWhateverCharactersTheyHold) {
  // The password runs from the first ":" after "://" to the last "@" of the
  // address, so no character in it may end it early.
  struct {
    const char* password;
  } cases[] = {
      {"two words"}, {"a/b/c"},   {"it's"},      {"say \"hi\""}, {"<x>"},  {"tab\there"},
      {"p@ss@"},     {"pa:ss:"},  {"p\xC3\xA4ss\xE2\x82\xAC"}, {"/ \t\"'<>@:"}, {"end@"},
  };
  for (const auto& c : cases) {
    std::string in = "DL;ftp://bob:" + std::string(c.password) + "@files.example/dir/f.pdf failed";
    EXPECT_EQ(MaskAddressPasswords(in), "DL;ftp://bob:********@files.example/dir/f.pdf failed") << c.password;
    EXPECT_EQ(MaskSecrets(in), "DL;ftp://bob:********@files.example/dir/f.pdf failed") << c.password;
  }
  // A user name may hold "@"; an address without a password, and a path
  // whose ":" comes after a "/", are left alone.
  EXPECT_EQ(MaskAddressPasswords("ftp://me@mail.example:se cret@host/x"), "ftp://me@mail.example:********@host/x");
  EXPECT_EQ(MaskAddressPasswords("ftp://host/a:b@c"), "ftp://host/a:b@c");
  EXPECT_EQ(MaskAddressPasswords("line one ftp://u:p w\r\nnext line a:b@c"), "line one ftp://u:p w\r\nnext line a:b@c");
  EXPECT_EQ(MaskAddressPasswords("ftp://u:x y@h1/a\nsftp://v:z/w@h2/b"),
            "ftp://u:********@h1/a\nsftp://v:********@h2/b");
}

TEST_F(Secrets, SilentMessagesAndTraceLinesAreMasked) {
  ASSERT_TRUE(UnprotectSecret(ProtectSecret("S3cret-Value").value));
  const std::string text = "Login with S3cret-Value to ftp://bob:pa ss/<x>@host/f failed";
  const std::string masked = "Login with ******** to ftp://bob:********@host/f failed";
  ui::SetSilent(true);

  std::vector<std::string> sunk;
  ui::SetLogSink([&](const std::string& line) { sunk.push_back(line); });
  ui::ShowMessage(text);
  ui::SetLogSink({});
  ASSERT_EQ(sunk.size(), 1u);
  EXPECT_NE(sunk[0].find(masked), std::string::npos) << sunk[0];

  // Without a sink the message goes to stderr (the service's journal).
  std::string errPath = env().Path("stderr.txt");
  fflush(stderr);
  int saved = dup(2);
  int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  dup2(fd, 2);
  close(fd);
  ui::ShowMessage(ui::MessageRequest{text, "Caption with S3cret-Value", ui::Buttons::Ok, ui::Icon::Warning});
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string written = test::ReadFile(errPath);
  EXPECT_NE(written.find(masked), std::string::npos) << written;
  EXPECT_EQ(written.find("S3cret"), std::string::npos) << written;
  ui::SetSilent(false);

  std::string traced;
  SetSupportTrace([&](const std::string& line) { traced += line; });
  SupportTrace(text + "\r\n");
  SetSupportTrace({});
  EXPECT_EQ(traced, masked + "\r\n");
}

// The key file is opened without blocking: a FIFO at its path is refused at
// once instead of hanging the load until someone writes to it.
TEST_F(Secrets, FifoAtTheKeyPathFailsPromptly) {
  std::string stored = ProtectSecret("fifo-pw").value;
  ASSERT_FALSE(stored.empty());
  ASSERT_EQ(remove(KeyFilePath().c_str()), 0);
  ASSERT_EQ(mkfifo(KeyFilePath().c_str(), 0600), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    alarm(20);  // a hanging read must not hang the test run
    auto r = UnprotectSecret(stored);
    auto p = ProtectSecret("other");
    _exit(!r && !r.error.empty() && !p && !p.error.empty() ? 0 : 1);
  }
  int status = 0;
  auto start = std::chrono::steady_clock::now();
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "reading a FIFO key path hangs";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A stored value that cannot be read keeps its key from being replaced: a
// new key would orphan every other value protected with the old one.
TEST_F(Secrets, NoNewKeyIsMadeWhileAStoredValueCannotBeRead) {
  std::string stored = ProtectSecret("first").value;
  ASSERT_FALSE(stored.empty());
  std::string moved = env().Path("moved.key");
  ASSERT_EQ(rename(KeyFilePath().c_str(), moved.c_str()), 0);
  EXPECT_FALSE(UnprotectSecret(stored));
  auto fresh = ProtectSecret("second");
  EXPECT_FALSE(fresh);
  EXPECT_NE(fresh.error.find("secret.key"), std::string::npos) << fresh.error;
  EXPECT_FALSE(std::filesystem::exists(KeyFilePath()));
  ASSERT_EQ(rename(moved.c_str(), KeyFilePath().c_str()), 0);
  EXPECT_EQ(UnprotectSecret(stored).value, "first");
  EXPECT_TRUE(ProtectSecret("second"));
}

// The key's folder is checked at every load, not only when the key is made.
TEST_F(Secrets, KeyInAFolderOthersCanWriteIsRefused) {
  std::string stored = ProtectSecret("pw").value;
  ASSERT_FALSE(stored.empty());
  std::string folder = std::filesystem::path(KeyFilePath()).parent_path().string();
  ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
  auto r = UnprotectSecret(stored);
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("writable by other users"), std::string::npos) << r.error;
  EXPECT_FALSE(ProtectSecret("x"));
  ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(UnprotectSecret(stored).value, "pw");
}

}  // namespace
}  // namespace tkr::secrets
