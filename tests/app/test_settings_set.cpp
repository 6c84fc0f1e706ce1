// The whole settings set on a real main window: backup, reset and restore of
// all 21 files through the window's commands, the restart's arguments, what a
// new start reads from the restored files, and hostile archives, which must
// change nothing at all.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "app/shell/settings_set_window.h"
#include "settings/settings_lock.h"
#include "settings/settings_set.h"
#include "core/message_box.h"
#include "core/settings_folder.h"
#include "documents/archive/zip_archive.h"
#include "platform/secrets/secrets.h"
#include "platform/process/process.h"
#include "settings/settings_file.h"
#include "tests/app/modal_answers.h"
#include "tests/documents_archive/zip_test_util.h"
#include "tests/support/isolated_env.h"

namespace fs = std::filesystem;
using namespace tkr;
using namespace tkr::test;

namespace {

// Runs backup, reset, restore and migration of the settings files through a real main window and
// compares the files byte for byte afterwards. SetUp points the settings path and the hook table
// at folders of the isolated environment, so a restart or a process exit is recorded and not
// carried out. A test sets answer_ and archive_ before it runs a command, then reads shown_,
// restartArgv_ and exitCode_. WriteWholeSet returns the reference contents that ExpectSet compares
// with later. The window is created after the hooks and the message responder are in place, and
// destroyed before they are put back.
class SettingsSetTest : public IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    paths_.settingsFolder = env().Settings();
    paths_.serviceFolder = env().Path("inst/");
    paths_.defaultsFolder = env().Path("inst/Backup/");
    fs::create_directories(paths_.defaultsFolder);
    // answer_ is read when a box is shown, not when the responder is installed, so a test can
    // change the reply between two commands. The texts stay in order, which makes shown_.back()
    // the latest one.
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown_.push_back(r.text);
      return answer_;
    });
    // The copy has to be taken before the first hook is replaced: h below refers to the live
    // table, and TearDown writes this copy back over it.
    saved_ = SettingsSetHooksInUse();
    SettingsSetHooks& h = SettingsSetHooksInUse();
    h.paths = [this] { return paths_; };
    h.chooseArchive = [this](QWidget*, const std::string&) { return archive_; };
    // Returning true reports a successful start, so the caller carries on as if the new process
    // were running.
    h.restart = [this](const std::vector<std::string>& argv, std::string&) {
      restartArgv_ = argv;
      return true;
    };
    // Unlike a real exit this returns, so the test goes on after a restore. An exitCode_ still at
    // -1 means that no exit was asked for.
    h.exitProcess = [this](int code) { exitCode_ = code; };
    window_ = std::make_unique<MainDialog>();
  }
  void TearDown() override {
    // The window goes first, while the hooks, the responder and the settings path are still the
    // test's own.
    window_.reset();
    SettingsSetHooksInUse() = saved_;
    ui::SetResponder({});
    g_SettingsPath.clear();
  }

  // Every file of the set, with real content where it matters: password.ini
  // with the answer's hash, a protected password, the runner's file beside it.
  std::map<std::string, std::string> WriteWholeSet() {
    // Written through SettingsLock so that password.ini holds a real answer hash, which the round
    // trip test loads and checks after the restore.
    SettingsLock lock;
    lock.question = "Colour?";
    lock.SetAnswer("Green");
    lock.SetFlag(kLockGeneral, true);
    EXPECT_EQ(lock.Save(), "");
    // (A process that has met an unreadable secret makes no new key: the
    // stored form stands in then.)
    const auto secret = secrets::ProtectSecret("mail-pass");
    protected_ = secret.ok ? secret.value : "ENC1:c3RhbmQtaW4=";
    WriteFile(env().Settings() + "email_setup.ini", "SMTP;mail.example\r\nEMAILPASSWORD;" + protected_ + "\r\n");
    WriteFile(env().Settings() + "setup.ini", "SOUND;1\r\nSCHEDULER\r\nSCHEDULE;Other Every Hour 30 ;a.job ;PDF ; ; ;0 ; ; ; ;2 \r\n");
    std::map<std::string, std::string> files;
    // PathOf decides which folder a file belongs in. Files written above keep their contents, the
    // rest get filler, and the map is filled from disk so that it holds the bytes really stored.
    for (const auto& entry : SettingsFileList()) {
      const std::string name(entry.source);
      const std::string path = paths_.PathOf(name);
      // The name in the first line makes each filler file different, so a restore that swapped two
      // of them would fail the comparison.
      if (!fs::exists(path)) WriteFile(path, name + "\r\nVALUE;" + std::string(300, 'x') + "\r\n");
      files[name] = ReadFile(path);
    }
    // These two are not put in the returned map; ExpectOthersUntouched looks for exactly these
    // bytes, so a change here needs the same change there.
    WriteFile(env().Settings() + "print.log", "print log line\r\n");
    WriteFile(env().Settings() + "known_hosts", "host key\n");
    return files;
  }
  // Checks only the files named in the map: an additional file in the folder goes unnoticed here,
  // which is why some tests also compare the whole tree.
  void ExpectSet(const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) EXPECT_EQ(ReadFile(paths_.PathOf(name)), bytes) << name;
  }
  void ExpectOthersUntouched() {
    EXPECT_EQ(ReadFile(env().Settings() + "print.log"), "print log line\r\n");
    EXPECT_EQ(ReadFile(env().Settings() + "known_hosts"), "host key\n");
  }
  // Runs a script with zipfile and stat already imported. A failing script marks the test as
  // failed but does not stop it. The py folder is created on the way, and one test puts its
  // archive there.
  std::string Python(const std::string& script) {
    const std::string folder = env().Path("py");
    fs::create_directories(folder);
    const auto r = RunPython(folder, "import zipfile, stat\n" + script);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
  }

  SettingsSetPaths paths_;
  std::string protected_;
  SettingsSetHooks saved_;
  std::unique_ptr<MainDialog> window_;
  std::vector<std::string> shown_;
  ui::Answer answer_ = ui::Answer::Ok;
  std::string archive_;
  std::vector<std::string> restartArgv_;
  int exitCode_ = -1;
};

// The steps depend on each other: the archive made by the backup is the one restored after the
// reset has removed the set.
TEST_F(SettingsSetTest, BackupResetAndRestoreBringEveryFileBackByteForByte) {
  const auto original = WriteWholeSet();
  ASSERT_EQ(original.size(), 21u);
  // The last part of the test takes the key away, which shows something only if this password was
  // really protected with it.
  ASSERT_EQ(protected_.rfind("ENC1:", 0), 0u);
  ASSERT_NE(protected_, "ENC1:c3RhbmQtaW4=") << "a real protected password";

  // Backup: bare names in the set's order, deflated, an archive only we may read.
  ASSERT_TRUE(window_->m_Commands.Run(kBackupSettingsCommand));
  std::vector<fs::path> archives;
  for (const auto& e : fs::directory_iterator(env().Settings() + "Backup")) archives.push_back(e.path());
  ASSERT_EQ(archives.size(), 1u) << "no temporary file is left behind";
  const std::string archive = archives[0].string();
  EXPECT_NE(archives[0].filename().string().find("TKR_Settings_"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(stat(archive.c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  {
    ZipArchiveReader zip(archive);
    ASSERT_EQ(zip.EntryCount(), 21u);
    zip.GoToFirstFile();
    // The reader's position moves in step with the list, so an entry out of order shows up as a
    // wrong name at its place.
    for (const auto& entry : SettingsFileList()) {
      std::string name;
      const ZipEntryInfo info = zip.CurrentFileInfo(&name);
      EXPECT_EQ(name, entry.source);
      EXPECT_EQ(info.compressionMethod, static_cast<uint32_t>(Z_DEFLATED));
      zip.GoToNextFile();
    }
  }
  ASSERT_FALSE(shown_.empty());
  EXPECT_EQ(shown_.back(), "Backup Complete!\r\n\r\nBackup saved to file: " + archive);
  // The key is never part of the set.
  EXPECT_EQ(ReadFile(archive).find(ReadFile(secrets::KeyFilePath())), std::string::npos);

  // Reset: the set deleted, the defaults copied in, the window ended unsaved.
  WriteFile(paths_.defaultsFolder + "general_setup.ini", "default general\r\n");
  // Only two defaults exist, so after the reset these two files hold default text while the other
  // files checked below are gone.
  WriteFile(paths_.defaultsFolder + "printlogcheck.ini", "default check\r\n");
  WriteFile(env().Settings() + "TKRNTService.ini", "old\r\n");
  // The reset has to delete these two logs as well, whereas print.log in the same folder must
  // survive it.
  WriteFile(env().Settings() + "error.log", "e\r\n");
  WriteFile(env().Settings() + "errorlog.log", "e\r\n");
  answer_ = ui::Answer::Yes;
  ASSERT_TRUE(window_->m_Commands.Run(kResetSettingsCommand));
  EXPECT_TRUE(window_->Ended());
  EXPECT_EQ(ReadFile(env().Settings() + "general_setup.ini"), "default general\r\n");
  EXPECT_EQ(ReadFile(env().Settings() + "printlogcheck.ini"), "default check\r\n");
  for (const char* gone : {"TKRNTService.ini", "email_setup.ini", "setup.ini", "error.log", "errorlog.log"})
    EXPECT_FALSE(fs::exists(env().Settings() + gone)) << gone;
  ExpectOthersUntouched();

  // Restore on a new window: every file back, the program started again on
  // this folder, this process ended, the close path kept from saving.
  window_ = std::make_unique<MainDialog>();
  // The chooseArchive hook hands this path to the restore as the file picked by the user.
  archive_ = archive;
  answer_ = ui::Answer::Ok;
  ASSERT_TRUE(window_->m_Commands.Run(kRestoreSettingsCommand));
  ExpectSet(original);
  ExpectOthersUntouched();
  EXPECT_EQ(exitCode_, 1);
  // Element 0 is not compared. The folder is joined to -V without a space, so a path containing
  // blanks would still be one argument.
  ASSERT_EQ(restartArgv_.size(), 3u);
  EXPECT_EQ(restartArgv_[1], "-F");
  EXPECT_EQ(restartArgv_[2], "-V" + env().Settings());
  EXPECT_EQ(window_->g_closing, 1);
  EXPECT_EQ(shown_.back(), "Restore complete!\r\nSettings will be loaded.");
  for (const auto& name : {"setup.ini", "password.ini"}) {
    struct stat f{};
    ASSERT_EQ(stat((env().Settings() + name).c_str(), &f), 0);
    EXPECT_EQ(f.st_mode & 0777, 0600u) << name;
  }
  // Passes when there is no Temp folder and also when there is an empty one; only leftover
  // contents fail.
  EXPECT_FALSE(fs::exists(env().Settings() + "Temp") && !fs::is_empty(env().Settings() + "Temp"));

  // What the restarted program reads: the lock's hash and the schedule.
  SettingsLock lock;
  lock.Load();
  // The answer was set as "Green", so this also shows that letter case does not matter.
  EXPECT_TRUE(lock.IsAnswerCorrect("green"));
  // The expected value is the flag itself, not true or 1.
  EXPECT_EQ(lock.IsAreaLocked(kLockGeneral), kLockGeneral);

  // Without the key the protected password is kept as stored and reported.
  fs::remove(secrets::KeyFilePath());
  const std::string mail = ReadFile(env().Settings() + "email_setup.ini");
  // 14 is the length of "EMAILPASSWORD;", so the text starts right at the stored value; the line
  // end is cut off below.
  const std::string stored = mail.substr(mail.find("EMAILPASSWORD;") + 14);
  std::string plain;
  settings::KeptSecret kept;
  const std::string stored1 = stored.substr(0, stored.find("\r\n"));
  const size_t before = shown_.size();
  // A non-empty return is the error text. The stored form goes into kept, and the writer below is
  // given it together with plain, so saving does not lose a password that cannot be read now.
  EXPECT_NE(settings::ReadSecret("email_setup.ini", stored1, plain, kept), "");
  EXPECT_EQ(kept.stored, stored1);
  settings::SettingsWriter w;
  w.Secret("EMAILPASSWORD", plain, kept);
  EXPECT_EQ(w.Bytes(), "EMAILPASSWORD;" + stored1 + "\r\n") << "written back unchanged";
  (void)before;
}

TEST_F(SettingsSetTest, HostileArchivesAreRefusedWholeNamingTheEntryAndChangeNothing) {
  const auto original = WriteWholeSet();
  const std::string dir = env().Path("zips/");
  fs::create_directories(dir);
  // Each case starts with this valid entry. A restore that wrote files while still checking would
  // leave NEW in setup.ini, and ExpectSet would catch it.
  const std::string good = "z.writestr('setup.ini', b'NEW')\n";
  // script is Python that adds entries to the open archive z; named is the text that has to appear
  // in the error.
  struct Case {
    const char* file;
    std::string script;
    const char* named;
  };
  // For the link, the upper 16 bits of external_attr carry the Unix mode and create_system 3 marks
  // the entry as made on Unix. The bomb writes 1024 blocks of 1 MiB, so 1 GiB of zeros packs into
  // a small archive and exceeds the 64 MiB named in the error.
  const std::vector<Case> cases = {
      {"dotdot.zip", good + "z.writestr('../x', b'evil')\n", "../x"},
      {"absolute.zip", good + "z.writestr(zipfile.ZipInfo('/tmp/y'), b'evil')\n", "/tmp/y"},
      {"link.zip",
       good + "i = zipfile.ZipInfo('misc.ini'); i.create_system = 3; i.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
              "z.writestr(i, b'/etc/passwd')\n",
       "misc.ini"},
      {"duplicate.zip", good + "z.writestr('general_setup.ini', b'a')\nz.writestr('general_setup.ini', b'b')\n",
       "general_setup.ini"},
      {"bomb.zip",
       good + "with z.open(zipfile.ZipInfo('general_setup.ini'), 'w') as f:\n"
              "  block = bytes(1 << 20)\n"
              "  for _ in range(1024): f.write(block)\n",
       "general_setup.ini"},
  };
  // Created before the snapshot, so that an empty Temp folder remaining after a refused restore
  // does not count as a change.
  fs::create_directories(env().Settings() + "Temp");
  const auto tree = TreeBelow(env().Root() + "/settings");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Python("z = zipfile.ZipFile('" + dir + c.file + "', 'w', zipfile.ZIP_DEFLATED)\n" + c.script + "z.close()\n");
    const RestoreResult r = RestoreSettingsSet(dir + c.file, paths_);
    EXPECT_FALSE(r.error.empty());
    EXPECT_NE(r.error.find(c.named), std::string::npos) << r.error;
    ExpectSet(original);
    ExpectOthersUntouched();
    EXPECT_EQ(TreeBelow(env().Root() + "/settings"), tree) << "nothing left behind, nothing written elsewhere";
    // Wrapping the name in std::string compares the characters; comparing the two char pointers
    // would compare addresses.
    if (std::string(c.file) == "bomb.zip") {
      EXPECT_NE(r.error.find("64 MiB"), std::string::npos) << r.error;
    }
  }
  // /tmp is shared with other programs, so a file y there is a failure only if it holds this
  // archive's bytes.
  EXPECT_FALSE(fs::exists("/tmp/y") && ReadFile("/tmp/y") == "evil");
  EXPECT_FALSE(fs::exists(env().Settings() + "../x"));
  EXPECT_FALSE(fs::exists(env().Root() + "/x"));

  // A CRC error and a cut-off archive.
  Python("z = zipfile.ZipFile('" + dir + "crc.zip', 'w', zipfile.ZIP_STORED)\n" + good +
         "z.writestr('misc.ini', b'0123456789')\nz.close()\n");
  std::string crc = ReadFile(dir + "crc.zip");
  // The archive is stored without compression, so the digits appear in it literally. Changing one
  // of them keeps every size and header valid and leaves only the checksum wrong.
  const size_t at = crc.find("0123456789");
  ASSERT_NE(at, std::string::npos);
  crc[at] = 'X';
  WriteFile(dir + "crc.zip", crc);
  RestoreResult r = RestoreSettingsSet(dir + "crc.zip", paths_);
  EXPECT_NE(r.error.find("misc.ini"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("CRC"), std::string::npos) << r.error;
  // A ZIP file has its central directory at the end, so the first half alone lacks it.
  WriteFile(dir + "cut.zip", crc.substr(0, crc.size() / 2));
  r = RestoreSettingsSet(dir + "cut.zip", paths_);
  EXPECT_FALSE(r.error.empty());
  ExpectSet(original);
  ExpectOthersUntouched();

  // Refused before any file is written while the program runs as a service
  // ("-FS") on the same settings folder.
  Python("z = zipfile.ZipFile('" + dir + "fine.zip', 'w', zipfile.ZIP_DEFLATED)\n" + good + "z.close()\n");
  ASSERT_TRUE(HoldSettingsFolder(env().Settings()));
  process::Child child;
  process::SpawnRequest service;
  service.executable = BinaryDir() + "/bin/TarnwickRovadididi";
  // The first argument repeats the program path, as is the custom for argv[0].
  service.argv = {service.executable, "-FS", "-V" + env().Settings()};
  service.workingFolder = env().Work();
  std::string why;
  ASSERT_TRUE(child.Start(service, &why)) << why;
  bool held = false;
  // Waits up to 3000 times 10 ms, about 30 seconds, and gives up early if the child has ended. The
  // sign to go on is that the probe can no longer get the folder alone.
  for (int i = 0; i < 3000 && !held && child.Poll().state == process::State::Running; ++i) {
    SettingsFolderAlone probe(env().Settings());
    held = !probe.Acquired();
    if (!held) usleep(10000);
  }
  ASSERT_TRUE(held) << "the service run never took the settings folder";
  archive_ = dir + "fine.zip";
  ASSERT_TRUE(window_->m_Commands.Run(kRestoreSettingsCommand));
  ExpectSet(original);
  // Still the initial value: the refusal came before the restart and the exit.
  EXPECT_EQ(exitCode_, -1);
  EXPECT_NE(shown_.back().find("uses the settings folder"), std::string::npos) << shown_.back();
  // The child first gets about 30 seconds to end by itself on SIGTERM, and End is used only if it
  // is still running then.
  kill(child.Pid(), SIGTERM);
  for (int i = 0; i < 3000 && child.Poll().state == process::State::Running; ++i) usleep(10000);
  if (child.Poll().state == process::State::Running) child.End(0);
  child.Wait();
  {
    // The probe has a block of its own so that it is gone before the next restore needs the
    // folder.
    SettingsFolderAlone probe(env().Settings());
    EXPECT_TRUE(probe.Acquired()) << "the hold ends with the process";
  }
  // Alone again: the same archive is restored, and a link named
  // general_setup.ini is replaced as a name, its target left alone.
  const std::string target = env().Path("elsewhere.ini");
  WriteFile(target, "not ours\r\n");
  fs::remove(env().Settings() + "general_setup.ini");
  fs::create_symlink(target, env().Settings() + "general_setup.ini");
  Python("z = zipfile.ZipFile('" + dir + "link-in-folder.zip', 'w', zipfile.ZIP_DEFLATED)\n"
         "z.writestr('general_setup.ini', b'restored\\r\\n')\nz.close()\n");
  r = RestoreSettingsSet(dir + "link-in-folder.zip", paths_);
  EXPECT_EQ(r.error, "");
  EXPECT_FALSE(fs::is_symlink(env().Settings() + "general_setup.ini"));
  EXPECT_EQ(ReadFile(env().Settings() + "general_setup.ini"), "restored\r\n");
  EXPECT_EQ(ReadFile(target), "not ours\r\n");
}

TEST_F(SettingsSetTest, MigrationCopiesTheOtherSetAndLogsUnderTheirOwnNamesThenRestartsAsAService) {
  const std::string pro = env().Path("TarnwickPro/");
  fs::create_directories(pro);
  WriteFile(pro + "general_setup.ini", "pro general\r\n");
  WriteFile(pro + "TKVNTService.ini", "pro service\r\n");
  WriteFile(pro + "tkv.log", "pro app log\r\n");
  WriteFile(pro + "print.log", "pro print\r\n");
  // Only the entry Tarnwick.exe gets a path. It lies in TarnwickRovadididi, while the files to
  // copy were written to TarnwickPro beside it.
  SettingsSetHooksInUse().appPath = [&](const std::string& entry) {
    return entry == "Tarnwick.exe" ? env().Path("TarnwickRovadididi/Tarnwick") : std::string();
  };
  ModalAnswers answers;
  // Queued before the command runs, because the dialog is modal and Run does not return until it
  // has been answered.
  answers.Then([](QDialog& d) {
    auto* logs = d.findChild<QCheckBox*>("check1344");
    // Inside the lambda a failed ASSERT leaves only the lambda, not the test.
    ASSERT_NE(logs, nullptr);
    EXPECT_TRUE(logs->isChecked());
    QTest::mouseClick(d.findChild<QPushButton*>("button1338"), Qt::LeftButton);
  });
  ASSERT_TRUE(window_->m_Commands.Run(kMigrateOptionsCommand));
  EXPECT_EQ(answers.Unexpected(), 0);
  EXPECT_EQ(ReadFile(env().Settings() + "general_setup.ini"), "pro general\r\n");
  // The service file changes its name on the way, from TKVNTService.ini to TKRNTService.ini, while
  // tkv.log below keeps its own.
  EXPECT_EQ(ReadFile(env().Settings() + "TKRNTService.ini"), "pro service\r\n");
  EXPECT_EQ(ReadFile(env().Settings() + "tkv.log"), "pro app log\r\n") << "under its own name";
  EXPECT_FALSE(fs::exists(env().Settings() + "tkr.log"));
  ASSERT_EQ(restartArgv_.size(), 4u);
  EXPECT_EQ(restartArgv_[1], "-FS");
  EXPECT_EQ(restartArgv_[2], "-W9");
  EXPECT_EQ(restartArgv_[3], "-V" + env().Settings());

  // No other installation: the message, and nothing done.
  SettingsSetHooksInUse().appPath = [](const std::string&) { return std::string(); };
  // A new window, so that m_bMigrateOnClose is not affected by the migration just run.
  auto second = std::make_unique<MainDialog>();
  second->m_Commands.Run(kMigrateOptionsCommand);
  EXPECT_EQ(shown_.back(), "No Tarnwick Pro install found to migrate from!");
  EXPECT_FALSE(second->m_bMigrateOnClose);
}

// Another copy's shared hold on the settings folder, as that copy takes it
// (a lock of its own open file description over the whole hold file).
int HoldAsAnotherCopy(const std::string& folder, short type) {
  const int fd = open((folder + ".settings-in-use").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  // The braces zero l_start, l_len and l_pid. A length of 0 means up to the end of the file,
  // however long it grows, and open file description locks require l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  // Does not wait: a conflicting lock makes it fail at once. Locks of this kind conflict between
  // two descriptions even inside one process, which is what lets a test play the second copy;
  // plain F_SETLK locks would not.
  if (fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    close(fd);
    return -1;
  }
  // The lock lasts as long as this descriptor, so the caller releases it by closing.
  return fd;
}

TEST_F(SettingsSetTest, ARefusedRestoreResetOrMigrationKeepsThisCopysHoldOnTheFolder) {
  const auto original = WriteWholeSet();
  ASSERT_TRUE(HoldSettingsFolder(env().Settings()));
  Python("z = zipfile.ZipFile('" + env().Path("py/fine.zip") + "', 'w', zipfile.ZIP_DEFLATED)\n"
         "z.writestr('misc.ini', b'restored\\r\\n')\nz.close()\n");
  archive_ = env().Path("py/fine.zip");
  answer_ = ui::Answer::Yes;
  const std::string pro = env().Path("TarnwickPro/");
  fs::create_directories(pro);
  WriteFile(pro + "general_setup.ini", "pro general\r\n");
  SettingsSetHooksInUse().appPath = [&](const std::string& entry) {
    return entry == "Tarnwick.exe" ? env().Path("TarnwickRovadididi/Tarnwick") : std::string();
  };
  for (int command : {kRestoreSettingsCommand, kResetSettingsCommand, kMigrateOptionsCommand}) {
    SCOPED_TRACE(command);
    // A read lock is shared, so it is granted beside the hold this copy already has.
    const int other = HoldAsAnotherCopy(env().Settings(), F_RDLCK);
    ASSERT_GE(other, 0);
    ModalAnswers answers;
    // Meant for the migration's dialog, the one that has this button in the migration test.
    answers.Then([](QDialog& d) { QTest::mouseClick(d.findChild<QPushButton*>("button1338"), Qt::LeftButton); });
    shown_.clear();
    ASSERT_TRUE(window_->m_Commands.Run(command));
    ASSERT_FALSE(shown_.empty());
    EXPECT_NE(shown_.back().find("uses the settings folder"), std::string::npos) << shown_.back();
    // Has to come before the write lock below, which would otherwise be refused because of this
    // descriptor and say nothing about the copy's own hold.
    close(other);
    // The refusal left this copy holding the folder: no other copy can now
    // take it alone, and this one still can.
    const int alone = HoldAsAnotherCopy(env().Settings(), F_WRLCK);
    EXPECT_LT(alone, 0) << "the refusal dropped this copy's hold";
    if (alone >= 0) close(alone);
    SettingsFolderAlone probe(env().Settings());
    EXPECT_TRUE(probe.Acquired());
  }
  EXPECT_FALSE(window_->Ended());
  EXPECT_FALSE(window_->m_bMigrateOnClose);
  EXPECT_EQ(exitCode_, -1);
  ExpectSet(original);
}

TEST_F(SettingsSetTest, EveryCommandOfTheSetAsksForTheLockOfItsAreaFirst) {
  const auto original = WriteWholeSet();
  // A reference to the window's own lock: the changes below take effect in memory, without saving
  // password.ini.
  PasswordProtect& lock = WindowLock(*window_);
  lock.m_Lock.question = "Colour?";
  lock.m_Lock.SetAnswer("Green");
  // One area covers all four commands of the loop.
  lock.m_Lock.SetFlag(kLockBackup, true);
  archive_ = env().Path("never-read.zip");
  answer_ = ui::Answer::Yes;
  for (int command : {kBackupSettingsCommand, kRestoreSettingsCommand, kResetSettingsCommand, kMigrateOptionsCommand}) {
    SCOPED_TRACE(command);
    ModalAnswers answers;
    answers.Then([](QDialog& d) { d.done(0); });  // the password prompt, cancelled
    shown_.clear();
    ASSERT_TRUE(window_->m_Commands.Run(command));
    // The list must match exactly, so a second dialog opened after the cancelled prompt would fail
    // too.
    EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Password required!"});
    // front() is evaluated only when the check fails, that is, when the list has an element.
    EXPECT_TRUE(shown_.empty()) << shown_.front();
  }
  EXPECT_FALSE(window_->Ended());
  EXPECT_FALSE(fs::exists(env().Settings() + "Backup"));
  ExpectSet(original);
}

}  // namespace
