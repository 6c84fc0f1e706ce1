// The PDF, FDF and XFDF print associations: the command the dialog writes for
// a chosen reader, where it stands, what Close and a cancelled choice leave,
// the lock in front of the commands, and a PDF printed through the stored
// command reaching a recording program as separate arguments.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/shell/main_dialog.h"
#include "app/shell/window_lock.h"
#include "printers/dialogs/pdf_print_association_dialog.h"
#include "settings/settings_lock.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "platform/registry/registry_store.h"
#include "platform/spooler/spooler.h"
#include "printengine/methods/shell_launcher.h"
#include "tests/app/modal_answers.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"

using namespace tkr;
using registry::Hive;
using registry::RegistryStore;

namespace {

std::string StoredCommand(RegistryStore& store, const std::string& ext, const std::string& verb = "print") {
  for (const auto& v : store.Values(Hive::CurrentUser, ShellAssociations::CommandKey(ext, verb)))
    if (v.name.empty()) return v.data;
  return {};
}

TEST(PdfAssociationRules, CommandKeysMapToTheirExtensions) {
  struct Case {
    const char* key;
    const char* extension;  // nullptr: not a known class
    const char* verb;
  } cases[] = {
      {kPdfPrintKey, ".pdf", "print"},
      {kFdfPrintKey, ".fdf", "print"},
      {kXfdfPrintKey, ".xfdf", "print"},
      {"AcroExch.Document.11\\shell\\Print\\command", ".pdf", "print"},
      {"acroexch.document.9\\shell\\print\\command", ".pdf", "print"},
      {"AcroExch.Document.12\\shell\\print\\command", nullptr, nullptr},
      {"txtfile\\shell\\print\\command", nullptr, nullptr},
      {"AcroExch.Document\\shell\\print", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::string ext, verb;
    ASSERT_EQ(AssociationOfKey(c.key, ext, verb), c.extension != nullptr) << c.key;
    if (!c.extension) continue;
    EXPECT_EQ(ext, c.extension) << c.key;
    EXPECT_EQ(verb, c.verb) << c.key;
  }
}

TEST(PdfAssociationRules, ReaderCommandQuotesThePathAndRefusesPathsThatWouldSplit) {
  std::string problem;
  EXPECT_EQ(ReaderPrintCommand("/opt/Adobe Reader/AcroRd32.exe", problem),
            "\"/opt/Adobe Reader/AcroRd32.exe\" /p /h \"%1\"");
  EXPECT_EQ(ShellLauncher::SplitCommandLine(ReaderPrintCommand("/o p/$(x) -a/AcroRd32.exe", problem)),
            (std::vector<std::string>{"/o p/$(x) -a/AcroRd32.exe", "/p", "/h", "%1"}));
  const std::string longest(kMaxPrintCommand - 13, 'a');
  EXPECT_EQ(ReaderPrintCommand(longest, problem).size(), kMaxPrintCommand);
  for (const std::string& bad : {std::string("/opt/a\" /evil \"b"), std::string("/opt/a\nb"), longest + "a"}) {
    problem.clear();
    EXPECT_EQ(ReaderPrintCommand(bad, problem), "") << bad;
    EXPECT_FALSE(problem.empty()) << bad;
  }
}

class PdfAssociation : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_SettingsPath = env().Settings();
    std::filesystem::create_directories(env().Settings());
    ui::SetResponder([this](const ui::MessageRequest& r) {
      messages.push_back(r.text);
      return ui::Answer::Ok;
    });
    test::InstallRecordingServices(log, built);
    g_multiThreadingDisable = 1;
    window = std::make_unique<MainDialog>();
    // The recording "reader": writes each argument it gets, NUL-ended.
    readerFolder = env().Path("Adobe \"Reader\" $(x)");
    std::filesystem::create_directories(readerFolder);
    reader = readerFolder + "/AcroRd32.exe";
    test::WriteFile(reader, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$0.args\"\n");
    chmod(reader.c_str(), 0755);
  }
  void TearDown() override {
    window.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_SettingsPath.clear();
    g_multiThreadingDisable = 0;
  }
  // Answers the reader's file box with `file` ("" cancels it).
  static void ChooseInBox(QDialog& d, const std::string& file) {
    auto* box = qobject_cast<QFileDialog*>(&d);
    ASSERT_NE(box, nullptr);
    if (file.empty()) {
      box->reject();
      return;
    }
    box->selectFile(QString::fromStdString(file));
    static_cast<QDialog*>(box)->accept();
  }
  // Clicks after the answer has returned, so a box the click opens is
  // answered in turn.
  static void Click(QDialog& d, int id) {
    auto* b = d.findChild<QPushButton*>(QString("control%1").arg(id));
    ASSERT_NE(b, nullptr) << id;
    QTimer::singleShot(0, b, [b] { b->click(); });
  }

  std::vector<std::string> messages;
  test::CallLog log;
  test::RecordingSubsystems built;
  std::unique_ptr<MainDialog> window;
  std::string readerFolder, reader;
};

TEST_F(PdfAssociation, SetupWritesThePdfCommandUnderEveryClassAndAPdfPrintsThroughItAsArguments) {
  // A reader's quote in its folder name is refused by the rules; this folder
  // holds one, so first a plain folder.
  const std::string plainFolder = env().Path("Adobe Reader $(x) -v");
  std::filesystem::create_directories(plainFolder);
  const std::string plainReader = plainFolder + "/AcroRd32.exe";
  std::filesystem::copy_file(reader, plainReader);
  chmod(plainReader.c_str(), 0755);
  {
    test::ModalAnswers answers;
    answers.Then([](QDialog& d) { Click(d, 1050); });  // the association dialog: Setup
    answers.Then([&](QDialog& d) { ChooseInBox(d, plainReader); });
    EXPECT_TRUE(window->m_Commands.Run(32811));
    EXPECT_EQ(answers.Unexpected(), 0);
    ASSERT_EQ(answers.Seen().size(), 2u);
    EXPECT_EQ(answers.Seen()[0], "Setup PDF Print Association");
  }
  EXPECT_EQ(messages, std::vector<std::string>{kAssociationDoneText});
  RegistryStore store;
  const std::string expected = "\"" + plainReader + "\" /p /h \"%1\"";
  EXPECT_EQ(StoredCommand(store, ".pdf"), expected);
  EXPECT_EQ(StoredCommand(store, ".fdf"), "");
  EXPECT_EQ(StoredCommand(store, ".xfdf"), "");

  // The shell's print verb starts the reader with the file as one argument.
  const std::string pdf = env().Path("-a \"b\" $(touch x)\nc.pdf");
  test::WriteFile(pdf, "%PDF-1.4\n%%EOF\n");
  ShellAssociations associations(&store);
  ShellLauncher launcher(associations, spooler::SystemSpooler());
  ShellRequest request;
  request.verb = "print";
  request.file = pdf;
  request.wait = true;
  ShellOutcome outcome = launcher.Execute(request);
  ASSERT_GT(outcome.result, 32) << outcome.error;
  const std::string args = test::ReadFile(plainReader + ".args");
  EXPECT_EQ(args, std::string("/p\0/h\0", 6) + pdf + std::string("\0", 1));
  EXPECT_FALSE(std::filesystem::exists(env().Work() + "/x"));
}

TEST_F(PdfAssociation, FdfAndXfdfWriteOnlyTheirOwnClass) {
  const std::string plainReader = env().Path("AcroRd32.exe");
  std::filesystem::copy_file(reader, plainReader);
  for (auto [id, ext] : {std::pair{32831, ".fdf"}, std::pair{32887, ".xfdf"}}) {
    test::ModalAnswers answers;
    answers.Then([](QDialog& d) { Click(d, 1050); });
    answers.Then([&](QDialog& d) { ChooseInBox(d, plainReader); });
    EXPECT_TRUE(window->m_Commands.Run(id));
    RegistryStore store;
    EXPECT_EQ(StoredCommand(store, ext), "\"" + plainReader + "\" /p /h \"%1\"") << id;
  }
  RegistryStore store;
  EXPECT_EQ(StoredCommand(store, ".pdf"), "");
}

TEST_F(PdfAssociation, CloseACancelledChoiceOrARefusedPathLeaveTheTableAlone) {
  RegistryStore store;
  ASSERT_TRUE(ShellAssociations(&store).SetCommand(".pdf", "print", "old %1"));
  {
    test::ModalAnswers answers;
    answers.Then([](QDialog& d) { Click(d, 1050); });
    answers.Then([](QDialog& d) { ChooseInBox(d, ""); });  // cancelled: the dialog stays open
    answers.Then([&](QDialog& d) { Click(d, 1050); });
    answers.Then([&](QDialog& d) { ChooseInBox(d, reader); });  // its folder holds a quote: refused
    answers.Then([](QDialog& d) { Click(d, 1001); });          // then Close
    EXPECT_TRUE(window->m_Commands.Run(32811));
    EXPECT_EQ(answers.Unexpected(), 0);
    EXPECT_EQ(answers.Seen().size(), 5u);
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("double quote"), std::string::npos) << messages[0];
  EXPECT_EQ(StoredCommand(store, ".pdf"), "old %1");
  EXPECT_FALSE(store.KeyExists(Hive::CurrentUser, ShellAssociations::CommandKey(".fdf", "print")));
}

TEST_F(PdfAssociation, ACommandThatCannotBeStoredIsNotAnnouncedAsDone) {
  // A store path whose folder is a file: nothing can be written.
  test::WriteFile(env().Path("blocker"), "");
  RegistryStore broken(env().Path("blocker/registry.sqlite"));
  PdfPrintAssociationDialog dialog(broken, nullptr, [&](QWidget*) { return std::string("/opt/AcroRd32.exe"); });
  dialog.SetKeyPath(kPdfPrintKey);
  dialog.OnSetup();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("could not be saved"), std::string::npos) << messages[0];
  EXPECT_EQ(dialog.result(), 0);
}

TEST_F(PdfAssociation, EachCommandAsksForTheAdobeReaderLock) {
  PasswordProtect& lock = WindowLock(*window);
  lock.m_Lock.question = "Colour?";
  lock.m_Lock.SetAnswer("Green");
  lock.m_Lock.SetFlag(kLockAdobeReader, true);
  for (int id : {32811, 32831, 32887}) {
    SCOPED_TRACE(id);
    test::ModalAnswers answers;
    answers.Then([](QDialog& d) { d.done(0); });  // the password prompt, cancelled
    EXPECT_TRUE(window->m_Commands.Run(id));
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_NE(answers.Seen()[0], "Setup PDF Print Association");
    EXPECT_EQ(answers.Unexpected(), 0);
  }
}

}  // namespace
