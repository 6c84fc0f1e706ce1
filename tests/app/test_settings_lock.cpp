// The settings lock: which areas ask, how the answer is kept in
// "password.ini", the "Password Protect Settings" dialog and the guard's
// prompt with a person's answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <optional>
#include <string>
#include <vector>

#include "core/argument_table.h"
#include "app/shell/main_dialog.h"
#include "settings/dialogs/hyperlink.h"
#include "app/shell/window_lock.h"
#include "settings/settings_lock.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "platform/secrets/secrets.h"
#include "tests/app/modal_answers.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
using namespace tkr::test;

namespace {

class Lock : public IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    ui::SetResponder([this](const ui::MessageRequest& r) {
      shown_.push_back(r.text);
      return ui::Answer::Ok;
    });
  }
  void TearDown() override {
    ui::SetResponder({});
    g_SettingsPath.clear();
    g_NoConfigs = 0;
  }
  std::string File() { return env().Settings() + "password.ini"; }
  std::vector<std::string> shown_;
};

// Types `text` into the prompt and presses OK; nullopt presses Cancel. The
// link's state as the prompt came up is kept.
ModalAnswers::Answer Type(std::optional<std::string> text, std::vector<bool>* linkShown = nullptr) {
  return [text, linkShown](QDialog& d) {
    auto& prompt = dynamic_cast<PasswordPrompt&>(d);
    if (linkShown) linkShown->push_back(prompt.m_linkForgotten->isVisible());
    EXPECT_EQ(prompt.m_editAnswer->text(), "") << "the prompt kept an earlier answer";
    EXPECT_EQ(prompt.m_editAnswer->echoMode(), QLineEdit::Password);
    if (!text) {
      prompt.done(0);
      return;
    }
    prompt.m_editAnswer->setText(QString::fromStdString(*text));
    prompt.OnOK();
  };
}

}  // namespace

TEST_F(Lock, WhichAreasAskFollowsTheAnswerAndTheFlags) {
  struct Case {
    const char* name;
    std::string answer;
    std::vector<int> flags;
    int lockedAreas;
    int askService, askPdfPrint, askGeneral;  // IsAreaLocked of three areas
  } cases[] = {
      {"no answer locks nothing", "", {kLockAll, kLockService}, 0, 0, 0, 0},
      {"everything", "blue", {kLockAll}, 1, 1, 1, 1},
      {"everything beats single areas", "blue", {kLockAll, kLockService}, 1, 1, 1, 1},
      {"one area", "blue", {kLockService}, kLockService, kLockService, 0, 0},
      {"two areas", "blue", {kLockService, kLockPdfPrint}, kLockService | kLockPdfPrint, kLockService,
       kLockPdfPrint, 0},
      {"an answer and no area", "blue", {}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SettingsLock lock(File());
    ASSERT_TRUE(lock.SetAnswer(c.answer));
    for (int bit : c.flags) lock.SetFlag(bit, true);
    EXPECT_EQ(lock.GetLockedAreas(), c.lockedAreas) << c.name;
    EXPECT_EQ(lock.IsAreaLocked(kLockService), c.askService) << c.name;
    EXPECT_EQ(lock.IsAreaLocked(kLockPdfPrint), c.askPdfPrint) << c.name;
    EXPECT_EQ(lock.IsAreaLocked(kLockGeneral), c.askGeneral) << c.name;
  }
}

TEST_F(Lock, TheAnswerIsStoredAsAHashAndReadBackWithoutLetterCase) {
  SettingsLock lock(File());
  lock.question = "What's your pet's name?";
  ASSERT_TRUE(lock.SetAnswer("Rex the Dog"));
  lock.SetFlag(kLockPdfPrint, true);
  lock.SetFlag(kLockGeneral, true);
  ASSERT_EQ(lock.Save(), "");

  std::string text = ReadFile(File());
  EXPECT_EQ(text.find("Rex"), std::string::npos) << "the answer is readable in the file: " << text;
  EXPECT_EQ(text.rfind("QUESTION;What's your pet's name?\r\nANSWER;", 0), 0u) << text;
  // The flags follow in the table's order, whatever order they were set in.
  EXPECT_NE(text.find("\r\nSETGENERAL\r\nPDFPRINTSETTINGS\r\n"), std::string::npos) << text;
  std::string answerLine = text.substr(text.find("ANSWER;") + 7);
  answerLine = answerLine.substr(0, answerLine.find("\r\n"));
  EXPECT_EQ(answerLine.find(';'), std::string::npos);
  struct stat st{};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  SettingsLock again(File());
  again.Load();
  EXPECT_EQ(again.question, "What's your pet's name?");
  EXPECT_EQ(again.GetLockedAreas(), kLockGeneral | kLockPdfPrint);
  for (const char* typed : {"Rex the Dog", "rex THE dog"}) EXPECT_TRUE(again.IsAnswerCorrect(typed)) << typed;
  for (const char* typed : {"Rex", "Rex the Dog ", "Rexthe Dog", ""}) EXPECT_FALSE(again.IsAnswerCorrect(typed)) << typed;
  // The same answer saved again gets a new salt.
  SettingsLock other(env().Path("other.ini"));
  other.SetAnswer("Rex the Dog");
  EXPECT_NE(other.StoredAnswer(), again.StoredAnswer());
}

TEST_F(Lock, ReadingTakesOlderAndOddFilesAsTheyWereMeant) {
  struct Case {
    const char* name;
    std::string text;
    std::string question;
    int lockedAreas;
    const char* rightAnswer;
  } cases[] = {
      {"plain answer of an older file, keys in another order",
       "SETMONITOR\nANSWER;Secret\nQUESTION;Who?\nNOSUCHKEY\n", "Who?", kLockMonitor, "sEcReT"},
      {"a key in lower case is not one", "QUESTION;q\r\nANSWER;x\r\nsetall\r\nNTSERVICE\r\n", "q", kLockService,
       "x"},
      {"a question holding ';' reads up to it", "QUESTION;a;b\r\nANSWER;x\r\nSETALL\r\n", "a", 1, "x"},
      {"an empty answer locks nothing", "QUESTION;q\r\nANSWER;\r\nSETALL\r\n", "q", 0, nullptr},
      {"a key without a value empties it", "QUESTION\r\nANSWER;x\r\nSETGENERAL\r\n", "", kLockGeneral, "x"},
      {"a line past 254 characters goes on as the next line",
       "QUESTION;q\r\nANSWER;x\r\n" + std::string(254, ' ') + "SETPRINTER\r\n", "q", kLockPrinter, "x"},
  };
  for (const Case& c : cases) {
    WriteFile(File(), c.text);
    SettingsLock lock(File());
    lock.question = "kept?";
    lock.Load();
    EXPECT_EQ(lock.question, c.question) << c.name;
    EXPECT_EQ(lock.GetLockedAreas(), c.lockedAreas) << c.name;
    if (c.rightAnswer) {
      EXPECT_TRUE(lock.IsAnswerCorrect(c.rightAnswer)) << c.name;
      EXPECT_FALSE(lock.IsAnswerCorrect("wrong")) << c.name;
    }
  }

  // An answer an older file kept in plain text is stored as a hash next time.
  WriteFile(File(), "QUESTION;q\nANSWER;Secret\nSETALL\n");
  SettingsLock plain(File());
  plain.Load();
  ASSERT_EQ(plain.Save(), "");
  EXPECT_EQ(ReadFile(File()).find("Secret"), std::string::npos);
  SettingsLock reread(File());
  reread.Load();
  EXPECT_TRUE(reread.IsAnswerCorrect("secret"));

  // One in the protected secret form is read too.
  auto protectedForm = secrets::ProtectSecret("Moon");
  ASSERT_TRUE(protectedForm) << protectedForm.error;
  WriteFile(File(), "QUESTION;q\nANSWER;" + protectedForm.value + "\nSETALL\n");
  SettingsLock enc(File());
  enc.Load();
  EXPECT_EQ(enc.AnswerError(), "");
  EXPECT_TRUE(enc.IsAnswerCorrect("moon"));
}

TEST_F(Lock, AnAnswerThatCannotBeReadKeepsEverythingLocked) {
  // Protected with a key that is gone: the lock must not open for anyone.
  auto protectedForm = secrets::ProtectSecret("Moon");
  ASSERT_TRUE(protectedForm);
  ASSERT_EQ(::unlink(secrets::KeyFilePath().c_str()), 0);
  const std::string text = "QUESTION;q\r\nANSWER;" + protectedForm.value + "\r\nSETALL\r\n";
  WriteFile(File(), text);
  SettingsLock lock(File());
  lock.Load();
  EXPECT_NE(lock.AnswerError(), "");
  EXPECT_EQ(lock.GetLockedAreas(), 1);
  EXPECT_FALSE(lock.IsAnswerCorrect("Moon"));
  EXPECT_FALSE(lock.IsAnswerCorrect(""));
  // Saved again, the stored value goes back as it was.
  ASSERT_EQ(lock.Save(), "");
  EXPECT_EQ(ReadFile(File()), text);
}

TEST_F(Lock, AFileThatCannotBeWrittenKeepsItsOldContent) {
  SettingsLock missing(env().Path("no-such-folder/password.ini"));
  missing.Load();
  EXPECT_EQ(missing.GetLockedAreas(), 0);
  missing.SetAnswer("x");
  missing.SetFlag(kLockAll, true);
  EXPECT_NE(missing.Save(), "") << "a failed save was not reported";
  EXPECT_EQ(missing.GetLockedAreas(), 1) << "the lock in memory was lost";

  // While settings writes are off the file keeps its old content.
  WriteFile(File(), "QUESTION;old\r\nANSWER;\r\n");
  SettingsLock lock(File());
  lock.SetAnswer("x");
  g_NoConfigs = 1;
  EXPECT_EQ(lock.Save(), "");
  EXPECT_EQ(ReadFile(File()), "QUESTION;old\r\nANSWER;\r\n");
}

// ---------------------------------------------------------------- dialog 230

TEST_F(Lock, TheProtectDialogEditsAndSavesTheLock) {
  PasswordProtect dialog(nullptr, File());
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.m_comboQuestion->currentText(), "What's your favorite gadget?");
  EXPECT_EQ(dialog.m_editAnswer->echoMode(), QLineEdit::Password);

  // "All settings below" switches every area, on and off.
  dialog.m_checkAreas[0]->setChecked(true);
  dialog.OnAllSettings();
  for (int i = 1; i < kLockAreaCount; ++i) EXPECT_TRUE(dialog.m_checkAreas[i]->isChecked()) << i;
  dialog.m_checkAreas[0]->setChecked(false);
  dialog.OnAllSettings();
  for (int i = 1; i < kLockAreaCount; ++i) EXPECT_FALSE(dialog.m_checkAreas[i]->isChecked()) << i;

  dialog.m_comboQuestion->setCurrentText("My own question?");
  dialog.m_editAnswer->setText("Green");
  dialog.m_checkAreas[10]->setChecked(true);  // "NT Service Setup"
  dialog.OnOK();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.IsAreaLocked(kLockService), kLockService);
  EXPECT_TRUE(dialog.IsAnswerCorrect("green"));
  SettingsLock saved(File());
  saved.Load();
  EXPECT_EQ(saved.question, "My own question?");
  EXPECT_EQ(saved.GetLockedAreas(), kLockService);
  EXPECT_TRUE(saved.IsAnswerCorrect("GREEN"));

  // Opened again, the answer field is empty; left so, the answer stays.
  dialog.OnInitDialog();
  EXPECT_EQ(dialog.m_editAnswer->text(), "");
  EXPECT_TRUE(dialog.m_checkAreas[10]->isChecked());
  dialog.m_checkAreas[20]->setChecked(true);
  dialog.OnOK();
  EXPECT_TRUE(dialog.IsAnswerCorrect("green"));
  EXPECT_EQ(dialog.GetLockedAreas(), kLockService | kLockPdfPrint);
  EXPECT_TRUE(shown_.empty());

  // A file that cannot be written is reported; the new lock holds anyway.
  PasswordProtect unwritable(nullptr, env().Path("no-such-folder/password.ini"));
  unwritable.OnInitDialog();
  unwritable.m_editAnswer->setText("x");
  unwritable.m_checkAreas[0]->setChecked(true);
  unwritable.OnOK();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(unwritable.GetLockedAreas(), 1);
}

// ---------------------------------------------------------------- the guard

TEST_F(Lock, TheGuardAsksUntilTheAnswerIsRightOrCancelled) {
  PasswordProtect lock(nullptr, File());
  lock.m_Lock.question = "Colour?";
  lock.m_Lock.SetAnswer("Green");
  lock.m_Lock.SetFlag(kLockService, true);
  PasswordPrompt prompt;

  {  // An area that is not locked runs without a prompt.
    ModalAnswers answers;
    EXPECT_TRUE(CheckSettingsLock(lock, prompt, kLockGeneral));
    EXPECT_TRUE(answers.Seen().empty());
  }
  {  // The right answer, in other letter case, at once.
    ModalAnswers answers;
    std::vector<bool> link;
    answers.Then(Type("GREEN", &link));
    EXPECT_TRUE(CheckSettingsLock(lock, prompt, kLockService));
    EXPECT_EQ(answers.Seen(), std::vector<std::string>{"Password required!"});
    EXPECT_EQ(prompt.m_labelQuestion->text(), "Colour?");
    EXPECT_EQ(link, std::vector<bool>{false});
  }
  {  // Wrong, wrong, then Cancel: the link shows from the second prompt on.
    ModalAnswers answers;
    std::vector<bool> link;
    answers.Then(Type("Red", &link));
    answers.Then(Type("", &link));
    answers.Then(Type(std::nullopt, &link));
    EXPECT_FALSE(CheckSettingsLock(lock, prompt, kLockService));
    EXPECT_EQ(link, (std::vector<bool>{false, true, true}));
  }
  {  // Every later prompt of the process shows the link from the start.
    ModalAnswers answers;
    std::vector<bool> link;
    answers.Then(Type("green", &link));
    EXPECT_TRUE(CheckSettingsLock(lock, prompt, kLockService));
    EXPECT_EQ(link, std::vector<bool>{true});
  }
  {  // The lock's own command asks whenever anything is locked.
    ModalAnswers answers;
    answers.Then(Type(std::nullopt));
    EXPECT_FALSE(CheckSettingsLock(lock, prompt, kLockAnyArea));
  }
  {  // Escape does not close the prompt.
    ModalAnswers answers;
    answers.Then([](QDialog& d) {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(&d, &escape);
      EXPECT_TRUE(d.isVisible()) << "Escape closed the prompt";
    });
    answers.Then(Type("green"));
    EXPECT_TRUE(CheckSettingsLock(lock, prompt, kLockService));
  }
  {  // With everything locked, every area asks; with no answer, none does.
    lock.m_Lock.SetFlag(kLockAll, true);
    ModalAnswers answers;
    answers.Then(Type(std::nullopt));
    EXPECT_FALSE(CheckSettingsLock(lock, prompt, kLockPdfPrint));
    lock.m_Lock.SetAnswer("");
    EXPECT_TRUE(CheckSettingsLock(lock, prompt, kLockPdfPrint));
    EXPECT_TRUE(CheckSettingsLock(lock, prompt, kLockAnyArea));
    EXPECT_EQ(answers.Seen().size(), 1u);
  }
}

TEST_F(Lock, TheWindowReadsTheLockAtItsStart) {
  g_SettingsPath.clear();
  const std::string folder = env().Root() + "/config/TarnwickRovadididi/";
  SettingsLock written(folder + "password.ini");
  ASSERT_TRUE(written.SetAnswer("Green"));
  written.SetFlag(kLockService, true);
  WriteFile(folder + "general_setup.ini", "");
  ASSERT_EQ(written.Save(), "");
  AllocateArgumentTable();
  AppendArgument("TarnwickRovadididi ");
  {
    MainDialog window;
    window.OnInitDialog();
    EXPECT_EQ(g_SettingsPath, folder);
    EXPECT_EQ(WindowLock(window).GetLockedAreas(), kLockService);
    EXPECT_TRUE(WindowLock(window).IsAnswerCorrect("green"));
  }
  FreeArgumentTable();
}
