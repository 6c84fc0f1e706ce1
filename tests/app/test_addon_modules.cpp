// Add-on plug-ins as the program loads and calls them, with real modules
// written in C: what loads and what is refused, the working folder kept, the
// processing module's answer, and the Custom hooks of a real print pass.
// This program has its own folder with an "Addons" folder beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QItemSelectionModel>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "printengine/methods/addon_module.h"
#include "printengine/methods/addon_setup.h"
#include "filelist/color_list_ctrl.h"
#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_parts.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/pre_processing.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "app/shell/startup_sequence.h"
#include "core/support_trace.h"
#include "core/addon_entries.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/program.h"
#include "core/settings_folder.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/core/paths.h"
#include "platform/spooler/spooler.h"
#include "tests/app/program_entry.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

using namespace tkr;
namespace fs = std::filesystem;

namespace {

std::string Module(const char* kind) { return paths::InstallFolder() + "plugins/" + kind + ".plg"; }

std::string CurrentFolder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? buf : "";
}

class AddonModules : public test::IsolatedTest {};

TEST_F(AddonModules, AModuleWithOnlyTwoEntriesLoadsAndLacksTheRest) {
  AddonModule pdf("PDF");
  ASSERT_TRUE(pdf.Loaded()) << pdf.LoadError();
  auto* isFileType = pdf.EntryAs<TkrAddonIsFileType>("IsFileType");
  auto* printFile = pdf.EntryAs<TkrAddonPrintFile>("PrintFile");
  ASSERT_NE(isFileType, nullptr);
  ASSERT_NE(printFile, nullptr);
  char name[TKR_ADDON_NAME_SIZE] = "/docs/a.pdf";
  EXPECT_NE(isFileType(name), 0);
  EXPECT_EQ(printFile(name), 42);
  for (const char* absent : {"SetParams", "GetParams", "ShowDialog", "SetRovadididi", "GetStatus", "Stop"})
    EXPECT_EQ(pdf.Entry(absent), nullptr) << absent;
}

// A module whose start-up code changes the current folder does not move the
// program's: relative names the user gave still mean the same files.
TEST_F(AddonModules, AModuleThatChangesFolderWhileLoadingLeavesTheProgramsFolder) {
  const std::string before = CurrentFolder();
  ASSERT_NE(before, "/");
  for (const char* type : {"MSG", "PST", "EML", "DOC"}) {
    SCOPED_TRACE(type);
    AddonModule module(type, Module("chdir"));
    ASSERT_TRUE(module.Loaded()) << module.LoadError();
    EXPECT_EQ(CurrentFolder(), before);
  }
  // The window builds its bridges the same way: its MSG module is this one.
  MainDialog dlg;
  EXPECT_TRUE(dlg.m_AddonMSG.Loaded());
  EXPECT_EQ(CurrentFolder(), before);
}

// A module runs with all the program's rights: only one that the user or
// root owns, in a folder the same holds, and that no one else may change,
// is loaded. A refusal is traced, not shown.
TEST_F(AddonModules, AModuleOthersOwnOrMayWriteIsRefusedAndTraced) {
  struct Case {
    const char* name;
    mode_t fileMode = 0755, folderMode = 0755;
    uid_t fileOwner = ::geteuid(), folderOwner = ::geteuid();
    bool loads = false;
    const char* why = "";
  };
  const uid_t other = 65534;
  const std::vector<Case> cases = {
      {.name = "owned and closed", .loads = true},
      {.name = "group may write the file", .fileMode = 0775, .why = "may be written by other users"},
      {.name = "anyone may write the file", .fileMode = 0757, .why = "may be written by other users"},
      {.name = "group may write the folder", .folderMode = 0775, .why = "its folder"},
      {.name = "anyone may write the folder (sticky too)", .folderMode = 01777, .why = "its folder"},
      {.name = "file of another user", .fileOwner = other, .why = "belongs to another user"},
      {.name = "folder of another user", .folderOwner = other, .why = "belongs to another user"},
  };
  std::vector<std::string> trace;
  SetSupportTrace([&](const std::string& line) { trace.push_back(line); });
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    if ((c.fileOwner != ::geteuid() || c.folderOwner != ::geteuid()) && ::geteuid() != 0) {
      // Only root can give a file away; as another user such a file is
      // simply one that user did not make.
      continue;
    }
    const std::string folder = env().Path("install" + std::to_string(i) + "/Addons");
    fs::create_directories(folder);
    const std::string file = folder + "/TKVAddonPDF.plg";
    fs::copy_file(Module("minimal"), file);
    ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    ASSERT_EQ(::lchown(file.c_str(), c.fileOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::lchown(folder.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);

    AddonModule module("PDF", file);
    EXPECT_EQ(module.Loaded(), c.loads);
    EXPECT_EQ(module.Entry("PrintFile") != nullptr, c.loads);
    if (!c.loads) {
      EXPECT_NE(module.LoadError().find("refused"), std::string::npos) << module.LoadError();
      EXPECT_NE(module.LoadError().find(c.why), std::string::npos) << module.LoadError();
    }
    trace.clear();
    AddonModule* one[] = {&module};
    TraceAddonLoadErrors(one);
    ASSERT_EQ(trace.size(), c.loads ? 0u : 1u);
    if (!c.loads) EXPECT_EQ(trace[0], "Add-on not loaded: " + module.LoadError() + "\r\n");
    ::chmod(folder.c_str(), 0755);
  }
  SetSupportTrace(nullptr);
  // A module that is not there is no refusal: nothing is traced.
  AddonModule absent("XML", env().Path("none/TKVAddonXML.plg"));
  EXPECT_FALSE(absent.Loaded());
  EXPECT_EQ(absent.LoadError(), "");
}

// The processing module writes the name of the document a processed file was
// made from into one buffer of 512 bytes; the program takes all of it.
TEST_F(AddonModules, TheProcessingModuleNamesTheOriginalInItsOwnBuffer) {
  test::UninstallServices();
  InstallPrintEngineServices();
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonProcessingPDF.Loaded()) << dlg.m_AddonProcessingPDF.LoadError();
  PrintEngineParts* parts = WindowEngineParts(dlg);
  ASSERT_NE(parts, nullptr);
  SpoolWaitSteps& steps = *parts;
  const std::string longName = "/docs/" + std::string(494, 'n') + ".doc";  // 504 bytes
  ::setenv("TKR_ORIG_NAME", longName.c_str(), 1);
  EXPECT_EQ(steps.GetOrigFilename(false), longName);
  // Filled to the last byte, it still ends inside the buffer.
  ::setenv("TKR_ORIG_LENGTH", "511", 1);
  EXPECT_EQ(steps.GetOrigFilename(false).size(), 511u);
  ::unsetenv("TKR_ORIG_LENGTH");
  ::setenv("TKR_ORIG_NAME", "", 1);
  EXPECT_EQ(steps.GetOrigFilename(false), "");
  // The forms module is asked through its own claim on the file.
  EXPECT_TRUE(steps.IsFormsProcessingFile("/docs/form.pdf"));
  EXPECT_FALSE(steps.IsFormsProcessingFile("/docs/form.txt"));
  ::unsetenv("TKR_ORIG_NAME");
  test::UninstallServices();
}

TEST(HeartBeat, ThePeriodIsBoundedAndNoneBelowOneMinute) {
  const std::vector<std::pair<int, std::optional<long long>>> cases = {
      {-5, std::nullopt}, {0, std::nullopt}, {1, 60000LL}, {2, 120000LL},
      {1440, 86400000LL}, {36000, 86400000LL}, {2147483647, 86400000LL}};
  for (const auto& [minutes, period] : cases) EXPECT_EQ(HeartBeatPeriodMs(minutes), period) << minutes;
}

// The print pass calls the Custom module at its start, for every row it takes
// up, and at its end, in that order, in both the single- and the multi-process
// mode.
class CustomHooks : public test::IsolatedTest {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue());
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    g_SettingsPath = env().Settings();
    fs::create_directories(env().Settings());
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    probe = env().Path("custom.rec");
    ::setenv("TKR_PROBE_OUT", probe.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("TKR_PROBE_OUT");
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
    g_SettingsPath.clear();
  }
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    if (!fs::exists(probe)) return out;
    std::string text = test::ReadFile(probe), item;
    for (char ch : text) {
      if (ch == '\x1e') {
        out.push_back(item);
        item.clear();
      } else {
        item += ch;
      }
    }
    return out;
  }

  test::PrivateCups cups{env()};
  std::string probe;
};

// Pre-processing hands a row with processing parameters to the processing
// module, only in the process that prints the row; a module that does not
// know a command fails the row with its own text.
TEST_F(CustomHooks, PreProcessingRunsTheProcessingModuleWhereTheRowPrints) {
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonProcessingPDF.Loaded()) << dlg.m_AddonProcessingPDF.LoadError();
  const std::string doc = env().Path("form \"q\" $(x).pdf");
  test::WriteFile(doc, "%PDF-1.4\n");
  InsertColumns columns;
  columns.processingParameters = "-stamp";
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(doc, 1, columns), 0);
  auto processing = [&] {
    std::vector<std::string> out;
    for (const std::string& r : Records())
      if (r.rfind("SetParams", 0) == 0 || r.rfind("PrintFileItem", 0) == 0) out.push_back(r);
    return out;
  };
  PrintRunState& run = dlg.m_PrintRun;
  run.printFilename = doc;
  run.processingParams = "-stamp";
  g_bError = 0;

  g_multiThreadingDisable = 0;  // the main process of a multi-process pass
  EXPECT_EQ(PreProcessDocument(dlg, run, 0), 0);
  EXPECT_TRUE(processing().empty());
  EXPECT_EQ(dlg.m_pFileList->GetItemText(0, col::kStatus), "Processing");

  g_multiThreadingDisable = 1;
  ::setenv("TKR_PROCESS_RESULT", "7", 1);
  EXPECT_EQ(PreProcessDocument(dlg, run, 0), 7);
  EXPECT_EQ(processing(), (std::vector<std::string>{"SetParams -stamp", "PrintFileItem " + doc}));
  EXPECT_EQ(g_bError, 0);

  ::setenv("TKR_PROCESS_RESULT", "-2", 1);
  EXPECT_EQ(PreProcessDocument(dlg, run, 0), 2);
  EXPECT_EQ(g_bError, 1);
  EXPECT_EQ(g_bErrorCode, 2);
  EXPECT_EQ(run.RowErrorText, "Problem with processing parameters, command not found.");
  ::unsetenv("TKR_PROCESS_RESULT");
  g_bError = 0;
  g_bErrorCode = 0;
}

TEST_F(CustomHooks, ThePassCallsStartRowsAndEndInOrder) {
  const std::string pdf = test::ReadFile(test::SourceDir() + "/samples/batch/01-welcome.pdf");
  for (int single : {1, 0}) {
    SCOPED_TRACE(single ? "single process" : "print workers");
    fs::remove(probe);
    const std::string docs = env().Work() + "/docs" + std::to_string(single) + "/";
    fs::create_directories(docs);
    const std::vector<std::string> names = {"-odd \"q\" $(touch x).pdf", "back\\slash.pdf", "line\nbreak.pdf"};
    size_t jobsBefore = cups.Listener().Jobs().size();
    {
      MainDialog dlg;
      ASSERT_TRUE(dlg.m_AddonCustom.Loaded()) << dlg.m_AddonCustom.LoadError();
      dlg.m_GeneralSetup.multiThreadingDisabled = single;
      // This program's folder holds the test modules, not the PDF print
      // library: the rows go to the queue as they are.
      dlg.m_PdfPrintSettings.dontUseInternalPrinting = 1;
      for (const std::string& name : names) {
        test::WriteFile(docs + name, pdf);
        ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(docs + name, 1, InsertColumns{}), 0) << name;
      }
      dlg.m_pPrintEngineServices->ManualPrint();
      ASSERT_TRUE(cups.Listener().WaitForJobs(jobsBefore + names.size()));
      for (int row = 0; row < static_cast<int>(names.size()); ++row)
        EXPECT_EQ(dlg.m_pFileList->GetItemText(row, col::kStatus), "Done") << names[row];
    }
    std::vector<std::string> expected = {"CustomPrint"};
    for (const std::string& name : names) expected.push_back("CustomProc " + docs + name);
    expected.push_back("CustomEnd");
    EXPECT_EQ(Records(), expected);
    EXPECT_FALSE(fs::exists(env().Work() + "/x"));
  }
}

// After the processing module the row prints what its Filename cell names
// then (the module may have put its output there), but the merged file of
// "print as one" stays what prints: its row goes with it afterwards. A page
// count not known yet is taken from the file that prints, in the layout
// PAGEMASK asks for.
TEST_F(CustomHooks, AfterProcessingTheRowPrintsItsFilenameButAMergedFileStays) {
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonProcessingPDF.Loaded()) << dlg.m_AddonProcessingPDF.LoadError();
  const std::string one = test::ReadFile(test::SourceDir() + "/samples/batch/01-welcome.pdf");
  const std::string two = test::ReadFile(test::SourceDir() + "/samples/batch/02-two-pages.pdf");
  const std::string original = env().Path("form \"q\" $(x).pdf");
  const std::string merged = env().Work() + "/TKRMerged_17000000001.pdf";
  const std::string processed = env().Path("-processed\\form\nout.pdf");
  test::WriteFile(original, two);
  test::WriteFile(merged, two);
  test::WriteFile(processed, one);
  InsertColumns columns;
  columns.processingParameters = "-stamp";
  ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(original, 1, columns), 0);
  ColorListCtrl& list = *dlg.m_pFileList;
  PrintRunState& run = dlg.m_PrintRun;
  run.processingParams = "-stamp";
  g_bError = 0;
  g_multiThreadingDisable = 1;
  struct Case {
    bool mergedRow;
    int pageMask;
    std::string prints, pages;
  };
  const Case cases[] = {{false, 0, processed, "1"}, {false, 1, processed, "00001"},
                        {true, 0, merged, "2"},      {true, 1, merged, "00002"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mergedRow ? "merged" : "own") + " file, PAGEMASK " + std::to_string(c.pageMask));
    dlg.m_GeneralSetup.pageMask = c.pageMask;
    run.printFilename = c.mergedRow ? merged : original;
    run.ConvertedToPdf = 0;
    list.SetItemText(0, col::kFilename, processed);  // what the module made, named in the row
    list.SetItemText(0, col::kPages, std::string(rowtext::kUnknownPages));
    EXPECT_EQ(PreProcessDocument(dlg, run, 0), 0);
    EXPECT_EQ(run.printFilename, c.prints);
    EXPECT_EQ(list.GetItemText(0, col::kPages), c.pages);
  }
  g_multiThreadingDisable = 0;
}

// "Special Custom Addon Sort" orders the list by the key the Custom module
// writes, and the module finds the row's file name in the key buffer it is
// given (this module keys a name by its letters read backwards).
TEST_F(CustomHooks, TheCustomSortKeysEveryRowFromItsFileName) {
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonCustom.Loaded()) << dlg.m_AddonCustom.LoadError();
  const std::string docs = env().Work() + "/sort/";
  fs::create_directories(docs);
  for (const char* name : {"a \"q\"-3.pdf", "-b $(x)-1.pdf", "c\\d-2.pdf"}) {
    test::WriteFile(docs + name, "%PDF-1.4\n");
    ASSERT_GE(dlg.m_pFileListServices->InsertItemsIntoList(docs + name, 1, InsertColumns{}), 0) << name;
  }
  fs::remove(probe);
  ASSERT_TRUE(dlg.m_Commands.Run(33052));
  std::vector<std::string> order;
  for (int row = 0; row < dlg.m_pFileList->GetItemCount(); ++row)
    order.push_back(dlg.m_pFileList->GetItemText(row, col::kFilename).substr(docs.size()));
  EXPECT_EQ(order, (std::vector<std::string>{"-b $(x)-1.pdf", "c\\d-2.pdf", "a \"q\"-3.pdf"}));
  const std::vector<std::string> records = Records();
  EXPECT_EQ(std::count(records.begin(), records.end(), "CustomSort key holds the file name"), 3)
      << ::testing::PrintToString(records);
}

// The CloseApp module is asked, with the print worker's program and window
// title, whether a print worker runs, and ends the word processor when a
// document it still holds is to be moved; without the module nothing is
// asked.
TEST_F(CustomHooks, TheCloseAppModuleIsAskedAboutPrintWorkersAndTheWordProcessor) {
  MainDialog dlg;
  ASSERT_TRUE(dlg.m_AddonCloseApp.Loaded()) << dlg.m_AddonCloseApp.LoadError();
  const std::string asked = env().Path("closeapp.rec");
  ::setenv("TKR_CLOSEAPP_OUT", asked.c_str(), 1);
  FileMoverSteps& steps = *WindowEngineParts(dlg);
  EXPECT_EQ(steps.EndWordProcessor(), 999);
  EXPECT_EQ(CloseAppProgramRuns(dlg.m_AddonCloseApp, kPrintWorkerProgram, kPrintWorkerTitle), false);
  ::setenv("TKR_PRINT_WORKER_FOUND", "1", 1);
  EXPECT_EQ(CloseAppProgramRuns(dlg.m_AddonCloseApp, kPrintWorkerProgram, kPrintWorkerTitle), true);
  ::unsetenv("TKR_PRINT_WORKER_FOUND");
  ::unsetenv("TKR_CLOSEAPP_OUT");
  EXPECT_EQ(test::ReadFile(asked),
            "PrintFile WINWORD.EXE|Microsoft Word\x1e"
            "PrintFileItem TKVPrintThread|0|TKV Print Thread\x1e"
            "PrintFileItem TKVPrintThread|0|TKV Print Thread\x1e");
  AddonModule none("CloseApp", env().Path("none/TKVAddonCloseApp.plg"));
  EXPECT_EQ(CloseAppProgramRuns(none, kPrintWorkerProgram, kPrintWorkerTitle), std::nullopt);
  EXPECT_EQ(CloseAppEndProgram(none, "WINWORD.EXE", "Microsoft Word"), std::nullopt);
}

// The assembled program, installed with the Custom module in its own
// "Addons" folder, so that its print workers load the module too: the run's
// start and end are called once each, by the process that runs the run,
// whether the rows print there or in four print workers.
TEST_F(CustomHooks, TheProgramCallsRunStartAndEndOnceAlsoWithPrintWorkers) {
  const std::string install = env().Path("install");
  fs::create_directories(install + "/Addons");
  const std::string bin = test::BinaryDir() + "/bin/";
  // A hard link, so that the program (and every worker it starts) takes the
  // install folder for its own; the other files it finds there are links.
  for (const auto& e : fs::directory_iterator(bin)) {
    const std::string name = e.path().filename().string();
    if (name == "TarnwickRovadididi") fs::create_hard_link(e.path(), install + "/" + name);
    else if (name != "Addons") fs::create_symlink(e.path(), install + "/" + name);
  }
  fs::copy_file(paths::InstallFolder() + "Addons/TKVAddonCustom.plg", install + "/Addons/TKVAddonCustom.plg");
  const std::string settings = env().Root() + "/config/TarnwickRovadididi/";
  fs::create_directories(settings);
  const std::string docs = env().Path("docs");
  fs::create_directories(docs);
  fs::create_directories(env().Path("elsewhere"));

  struct Mode {
    const char* name;
    const char* generalSetup;
  };
  for (const Mode& mode : {Mode{"in one process", "RUVODEVOZEDARORORUVIDEDIROZAZOZ\r\n"},
                           Mode{"with four print workers", "ROVADIDIDITHREADS;4\r\n"}}) {
    SCOPED_TRACE(mode.name);
    test::WriteFile(settings + "general_setup.ini", mode.generalSetup);
    fs::remove(probe);
    const std::string tag = mode.generalSetup[0] == 'R' && mode.generalSetup[1] == 'U' ? "one" : "workers";
    std::vector<std::string> argv = {install + "/TarnwickRovadididi", "-F", "-Prawq"};
    const std::vector<std::string> names = {"-a 'q' $(touch x) " + tag + ".ps", "b\\\"c\"\nd " + tag + ".ps",
                                            "e " + tag + ".ps"};
    for (const std::string& name : names) {
      test::WriteFile(docs + "/" + name, "%!PS-Adobe-3.0\n%%Pages: 1\nshowpage\n%%EOF\n");
      if (tag == "workers") test::MakeWorkerSized(docs + "/" + name);
      argv.push_back(docs + "/" + name);
    }
    argv.insert(argv.end(), {"-p", "-q"});
    const std::size_t before = cups.Listener().Jobs().size();
    test::ProgramOptions o;
    o.timeout = std::chrono::seconds(300);
    o.mergeErrors = true;
    fs::current_path(env().Path("elsewhere"));
    test::ProgramRun run = test::RunProgram(argv, o);
    ASSERT_FALSE(run.timedOut) << "the program did not end by itself";
    EXPECT_EQ(run.exitCode, 1) << run.out;  // every row printed
    ASSERT_TRUE(cups.Listener().WaitForJobs(before + names.size()));

    const std::vector<std::string> records = Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "CustomPrint"), 1) << testing::PrintToString(records);
    EXPECT_EQ(std::count(records.begin(), records.end(), "CustomEnd"), 1) << testing::PrintToString(records);
    // Each row's file is given to the add-on once, by the main program,
    // never again by the worker that prints it.
    for (const std::string& name : names)
      EXPECT_EQ(std::count(records.begin(), records.end(), "CustomProc " + docs + "/" + name), 1) << name;
  }
  EXPECT_FALSE(fs::exists(env().Path("elsewhere/x")));
}

// The eDrawings module is told the paper of the printer in force; with no
// printer it is told -1 for each value, never a paper that is not there.
TEST_F(CustomHooks, TheDrawingModuleGetsThePrintersPaperValues) {
  MainDialog dlg;
  PrintEngineParts* parts = WindowEngineParts(dlg);
  ASSERT_NE(parts, nullptr);
  PrintMethodHost& host = *parts;
  DevModeChoice withPrinter = host.CurrentDevMode();
  EXPECT_GE(withPrinter.paperSize, 0);  // a raw queue names no paper
  EXPECT_TRUE(withPrinter.orientation == 1 || withPrinter.orientation == 2) << withPrinter.orientation;
  EXPECT_GE(withPrinter.paperSource, 0);

  test::UninstallServices();
  InstallPrintEngineServices();
  MainDialog bare;
  PrintMethodHost& bareHost = *WindowEngineParts(bare);
  DevModeChoice none = bareHost.CurrentDevMode();
  EXPECT_EQ(none.paperSize, -1);
  EXPECT_EQ(none.paperSource, -1);
  EXPECT_EQ(none.orientation, -1);
}

}  // namespace

namespace {

// The setup commands on a list, with recording modules of six types.
class AddonSetupCommands : public test::IsolatedTest {
 protected:
  AddonSetupCommands() {
    for (const char* type : {"HTML", "XML", "PDF", "DOC", "MSG", "eDrawings"})
      modules.emplace_back(std::make_unique<AddonModule>(type, paths::InstallFolder() + "plugins/setup_" + type + ".plg"));
    list.setColumnCount(col::kColumnCount);
    probe = env().Path("setup.rec");
    ::setenv("TKR_PROBE_OUT", probe.c_str(), 1);
  }
  ~AddonSetupCommands() override { ::unsetenv("TKR_PROBE_OUT"); }

  AddonSetup Setup(const std::string& settings = "") {
    AddonSetupHost h;
    h.module = [this](const std::string& type) -> AddonModule* {
      for (auto& m : modules)
        if (m->Type() == type) return m.get();
      return nullptr;
    };
    h.settingsFolder = [settings] { return settings; };
    h.printerPaper = [](int& a, int& b, int& c) { a = b = c = -1; };
    h.message = [this](const std::string& t) { messages.push_back(t); };
    h.ask = [this](const std::string& q, const std::string& c) {
      messages.push_back(c + ": " + q);
      return true;
    };
    h.setClipboard = [this](const std::string& t) { clipboard = t; };
    h.openDefaultAddonDialog = [this] { ++defaultDialogs; };
    return AddonSetup(list, std::move(h));
  }
  void Rows(const std::vector<std::pair<std::string, std::string>>& rows, const std::vector<int>& highlighted) {
    list.DeleteAllItems();
    for (const auto& [name, params] : rows) {
      int r = list.InsertItem(list.rowCount(), "Yes");
      list.SetItemText(r, col::kFilename, name);
      list.SetItemText(r, col::kAddonParameters, params);
    }
    list.clearSelection();
    for (int r : highlighted)
      list.selectionModel()->select(list.model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  std::vector<std::string> Records() {
    std::vector<std::string> out;
    if (!fs::exists(probe)) return out;
    std::string item;
    for (char ch : test::ReadFile(probe)) {
      if (ch == '\x1e') {
        out.push_back(item);
        item.clear();
      } else {
        item += ch;
      }
    }
    fs::remove(probe);
    return out;
  }
  std::vector<std::string> Cells() {
    std::vector<std::string> out;
    for (int r = 0; r < list.rowCount(); ++r) out.push_back(list.GetItemText(r, col::kAddonParameters));
    return out;
  }

  std::vector<std::unique_ptr<AddonModule>> modules;
  ColorListCtrl list;
  std::string probe, clipboard;
  std::vector<std::string> messages;
  int defaultDialogs = 0;
};

TEST_F(AddonSetupCommands, AddonSetupAsksTheFirstRowsDialogOnceAndFillsEveryHighlightedRow) {
  for (auto& m : modules) ASSERT_TRUE(m->Loaded()) << m->Type() << " " << m->LoadError();
  const std::string settings = env().Settings();
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> rows;
    std::vector<int> highlighted;
    std::string settings;
    std::vector<std::string> records;
    std::vector<std::string> cells;
    int messages = 0;
  };
  const std::vector<Case> cases = {
      {"two HTML rows: one dialog primed with the first row's text",
       {{"/d/a.html", "one"}, {"/d/b.html", "two"}}, {0, 1}, "",
       {"HTML SetParams one", "HTML SetRovadididi 1", "HTML ShowDialog", "HTML GetParams", "HTML SetRovadididi 1",
        "HTML GetParams"},
       {"dialog:one", "dialog:one"}},
      {"PDF then XML: only the PDF dialog; XML gets its module's current text",
       {{"/d/a.pdf", "p"}, {"/d/b.xml", "x"}}, {0, 1}, "",
       {"PDF SetParams p", "PDF SetRovadididi 1", "PDF ShowDialog /d/a.pdf", "PDF GetParams", "XML SetRovadididi 1",
        "XML GetParams"},
       {"dialog:p", "current-XML"}},
      {"a row no module claims ends the command there",
       {{"/d/a.pdf", "p"}, {"/d/notes.txt", "t"}, {"/d/c.pdf", "c"}}, {0, 1, 2}, "",
       {"PDF SetParams p", "PDF SetRovadididi 1", "PDF ShowDialog /d/a.pdf", "PDF GetParams"},
       {"dialog:p", "t", "c"}, 1},
      {"DOC after the first row: no SetRovadididi; HTML there gets it",
       {{"/d/a.xml", ""}, {"/d/b.doc", ""}, {"/d/c.html", ""}}, {0, 1, 2}, "",
       {"XML SetRovadididi 1", "XML ShowDialog", "XML GetParams", "DOC GetParams", "HTML SetRovadididi 1",
        "HTML GetParams"},
       {"dialog:current-XML", "current-DOC", "dialog:one"}},
      {"MSG without a settings folder: the cell as it is", {{"/d/m.msg", ""}}, {0}, "",
       {"MSG SetRovadididi 1", "MSG ShowDialog", "MSG GetParams"}, {"dialog:current-MSG"}},
      {"MSG with an empty cell: the settings folder's Temp/MSG/", {{"/d/m.msg", ""}}, {0}, settings,
       {"MSG SetParams -Z" + settings + "Temp/MSG/", "MSG SetRovadididi 1", "MSG ShowDialog", "MSG GetParams"},
       {"dialog:-Z" + settings + "Temp/MSG/"}},
      {"MSG -ZTemp\\MSG with more options, either separator", {{"/d/m.msg", "-ZTemp\\MSG\\|-a -ZTemp/MSG"}}, {0},
       settings,
       {"MSG SetParams -Z" + settings + "Temp/MSG/\\|-a -Z" + settings + "Temp/MSG/", "MSG SetRovadididi 1",
        "MSG ShowDialog", "MSG GetParams"},
       {"dialog:-Z" + settings + "Temp/MSG/\\|-a -Z" + settings + "Temp/MSG/"}},
      {"eDrawings: the printer suffix on a cell, none on an empty one", {{"/d/a.easm", "q"}, {"/d/b.easm", ""}},
       {0, 1}, "",
       {"eDrawings SetParams q|-^-1|-*-1|-O-1", "eDrawings SetRovadididi 1", "eDrawings ShowDialog",
        "eDrawings GetParams", "eDrawings SetRovadididi 1", "eDrawings GetParams"},
       {"dialog:q|-^-1|-*-1|-O-1", "dialog:q|-^-1|-*-1|-O-1"}},
      {"nothing highlighted: nothing happens", {{"/d/a.pdf", "p"}}, {}, "", {}, {"p"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rows(c.rows, c.highlighted);
    messages.clear();
    Setup(c.settings).OnAddonSetup();
    EXPECT_EQ(Records(), c.records);
    EXPECT_EQ(Cells(), c.cells);
    ASSERT_EQ(static_cast<int>(messages.size()), c.messages);
    if (c.messages)
      EXPECT_TRUE(messages[0].starts_with("No Addon Setup available for this file type in file: /d/notes.txt\r\n\r\n"));
  }
  EXPECT_TRUE(fs::is_directory(settings + "Temp/MSG"));
}

TEST_F(AddonSetupCommands, ClearCopySelectAllAndClearAll) {
  Rows({{"/d/a.pdf", "p1"}, {"/d/b.xml", "x"}, {"/d/c.pdf", "p2"}, {"/d/d.txt", "t"}}, {1});
  AddonSetup setup = Setup();
  setup.SelectAllAddonFiles("PDF");
  EXPECT_TRUE(list.IsRowSelected(0) && list.IsRowSelected(1) && list.IsRowSelected(2));
  EXPECT_FALSE(list.IsRowSelected(3));
  setup.OnCopyAddonParameters();
  EXPECT_EQ(clipboard, "p1");
  EXPECT_EQ(defaultDialogs, 1);
  setup.ClearAllAddonParameters("PDF");
  EXPECT_EQ(Cells(), (std::vector<std::string>{"", "x", "", "t"}));
  setup.ClearAllAddonParameters("FAX");  // no such module: nothing cleared, still said
  EXPECT_EQ(messages.back(), "All cleared");
  setup.SelectAllAddonFiles("FAX");  // no such module: nothing selected, and that is said
  EXPECT_FALSE(list.IsRowSelected(3));
  EXPECT_EQ(messages.back(), "The FAX add-on is not installed, so no file was selected.");
  Rows({{"/d/a.pdf", "p1"}, {"/d/b.xml", "x"}, {"/d/d.txt", "t"}}, {1, 2});
  setup.OnClearAddonParameters();
  EXPECT_EQ(Cells(), (std::vector<std::string>{"p1", "", ""}));
  EXPECT_EQ(messages.back(), "All cleared");
}

// The window runs the commands by their ids; the clipboard path to the
// default dialog asks for the settings lock like the menu command.
TEST_F(AddonSetupCommands, TheWindowRegistersEveryCommand) {
  MainDialog dlg;
  for (int id : {32835, 32900, 32854, 32886, 32845, 32846, 32847, 32848, 32838, 32836, 32997, 32896, 33167, 33168,
                 33033, 33034})
    EXPECT_TRUE(dlg.m_Commands.HasHandler(id)) << id;
}

}  // namespace
