// GeneralSetup and general_setup.ini.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "platform/secrets/secrets.h"
#include "core/message_box.h"
#include "settings/general_setup.h"
#include "settings/settings_file.h"
#include "tests/settings/settings_file_test.h"
#include "tests/support/isolated_env.h"
#include "tests/support/key_trouble.h"
#include "tests/support/other_user.h"

namespace tkr {
namespace {

using test::IsolatedTest;
using test::ReadFile;
using test::WriteFile;

class GeneralSetupFile : public test::SettingsFileTest {
 protected:
  std::string File() { return env().Settings() + "general_setup.ini"; }
  std::vector<std::string> Lines() { return settings::SplitLines(ReadFile(File()), 100000); }
  bool HasLine(const std::string& line) {
    auto lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
};

// One row per key: what the field holds by default, how a changed value is
// written, and that it reads back.
struct KeyCase {
  const char* key;
  std::function<int(GeneralSetup&)> get;  // the held value as a number (texts: compared below)
  int def;
  std::function<void(GeneralSetup&)> change;
  const char* line;  // the line written after `change`; nullptr: none
  int readBack;
};

#define FLAG(KEY, F) \
  KeyCase { KEY, [](GeneralSetup& g) { return g.F; }, 0, [](GeneralSetup& g) { g.F = 1; }, KEY, 1 }
#define INV(KEY, F) \
  KeyCase { KEY, [](GeneralSetup& g) { return g.F; }, 1, [](GeneralSetup& g) { g.F = 0; }, KEY, 0 }
#define NUM(KEY, F, DEF, V, LINE, BACK) \
  KeyCase { KEY, [](GeneralSetup& g) { return g.F; }, DEF, [](GeneralSetup& g) { g.F = V; }, LINE, BACK }

TEST_F(GeneralSetupFile, EveryKeyDefaultWriteConditionAndReadBack) {
  const KeyCase cases[] = {
      FLAG("SHOWPROMPTCONTINUEAFTERLOADINGJOBFILES", showPromptContinueAfterLoadingJobFiles),
      FLAG("USEADOBEPRINTTO", useAdobePrintTo), FLAG("NOPDFPAGES", noPdfPages),
      INV("DONTCLOSEACROBAT", closeAcrobat), INV("DONTCLOSEACROBATLIST", closeAcrobatList),
      INV("DONTCLOSEACROBATPRS", closeAcrobatPrs), FLAG("REMOVEITEM", removeItem), FLAG("PAGEMASK", pageMask),
      NUM("PAUSE1BEFORE", pause1Before, 0, 3, "PAUSE1BEFORE;3", 3),
      NUM("PAUSE1AFTER", pause1After, 0, 4, "PAUSE1AFTER;4", 4),
      NUM("CLOSEOFFICEPASSWORDBOX", closeOfficePasswordBox, 20, 0, "CLOSEOFFICEPASSWORDBOX;0", 0),
      NUM("PAUSEMOVE", pauseMove, 0, 6, "PAUSEMOVE;6", 6),
      FLAG("CLOSEACROBATEVERYFILE", closeAcrobatEveryFile),
      NUM("PRINTCHANGEDELAYALLOWANCE", printChangeDelayAllowance, 0, 15, "PRINTCHANGEDELAYALLOWANCE;15", 15),
      FLAG("SHOWPRINTERATTENTION", showPrinterAttention), FLAG("ERRORLOG", errorLog),
      FLAG("GENERATEREPORTS", generateReports), INV("NOXPPHOTO", useXpPhoto), FLAG("WAITBAT", waitBat),
      FLAG("WAITSPOOLCLEARBEFOREPRINT", waitSpoolClearBeforePrint), FLAG("QUIETMODE", quietMode),
      FLAG("WAITFORPRINTER", waitForPrinter), FLAG("NOSHAREVIOLATIONCHECK", noShareViolationCheck),
      FLAG("CLEARPRINTLOG", clearPrintLog), FLAG("CLEARERRORLOG", clearErrorLog),
      FLAG("CLEAREMAILLOG", clearEmailLog), FLAG("CLEARMOVELOG", clearMoveLog), FLAG("CLEARFTPLOG", clearFtpLog),
      FLAG("CLEARFTPERRORLOG", clearFtpErrorLog), FLAG("CLEARTKRLOG", clearTkrLog),
      FLAG("COPIESPROMPT", copiesPrompt), INV("DONTUSEINTERNALPOSTSCRIPT", useInternalPostscript),
      FLAG("USEINTERNALTIF", useInternalTif), FLAG("USEINTERNALPDF", useInternalPdf),
      FLAG("USEINTERNALSPL", useInternalSpl), FLAG("USEINTERNALZPL", useInternalZpl),
      FLAG("USEINTERNALHPGL", useInternalHpgl), FLAG("USEINTERNALEPL", useInternalEpl),
      INV("DONTUSEINTERNALPCL", useInternalPcl), FLAG("USEINTERNALTXT", useInternalTxt),
      FLAG("USERAWFILETITLE", useRawFileTitle), FLAG("CHECKPRINTERISVALID", checkPrinterIsValid),
      INV("DONTUSEINTERNALPRN", useInternalPrn), FLAG("HPCLICKOK", hpClickOk),
      FLAG("DEFAULTPRINTER", defaultPrinter), FLAG("DONTCHECKSPOOLERFORPRINT", dontCheckSpoolerForPrint),
      INV("DONTREMOVEMONITOREDLIST", removeMonitoredList), FLAG("GENERATEANDPRINTLIST", generateAndPrintList),
      NUM("EXTRAMOVERETRY", extraMoveRetry, 0, 3, "EXTRAMOVERETRY;3", 3),
      NUM("EXTRAMOVERETRY", extraMoveRetry, 0, -1, nullptr, 0),
      NUM("TIMEALLOW", timeAllow, 14000, 5000, "TIMEALLOW;5000", 5000),
      NUM("TIMEALLOW", timeAllow, 14000, 4999, nullptr, 14000),
      NUM("SOCKETPORT", socketPort, 2000, 2001, "SOCKETPORT;2001", 2001),
      NUM("SOCKETPORT", socketPort, 2000, 2000, nullptr, 2000),
      FLAG("NOSPLASH", noSplash), FLAG("LOADCOLPOS", loadColPos),
      NUM("PRINTCOPIES", printCopies, 1, 3, "PRINTCOPIES;3", 3),
      NUM("PRINTCOPIES", printCopies, 1, 0, nullptr, 1),
      NUM("PRINTCOPIESREPEAT", printCopiesRepeat, 1, 2, "PRINTCOPIESREPEAT;2", 2),
      NUM("ALWAYSMOVETO", alwaysMoveTo, 0, 1, "ALWAYSMOVETO;1", 1),
      NUM("LOGFONTSIZE", logFontSize, 7, 9, "LOGFONTSIZE;9", 9),
      NUM("PRINTPRIORITY", printPriority, 0, 99, "PRINTPRIORITY;99", 99),
      FLAG("DECREASEPRINTPRIORITY", decreasePrintPriority), FLAG("SNAPSHOTRESTORE", snapshotRestore),
      FLAG("SNAPSHOTPROMPTUSER", snapshotPromptUser), FLAG("ONERRORPRINTONEMORETIME", onErrorPrintOneMoreTime),
      FLAG("ONERRORHANGPRINTONEMORETIME", onErrorHangPrintOneMoreTime),
      NUM("HANGTIMER", hangTimer, 5, 7, "HANGTIMER;7", 7), NUM("HANGTIMER", hangTimer, 5, 1, "HANGTIMER;1", 2),
      NUM("HANGTIMER", hangTimer, 5, 0, nullptr, 5),
      FLAG("EXTRACTZIP", extractZip), FLAG("DELETEZIPFILES", deleteZipFiles),
      FLAG("DONTADDEXTRACTEDFILESTOLIST", dontAddExtractedFilesToList),
      FLAG("DONTCREATETEMPZIPSUBFOLDER", dontCreateTempZipSubfolder), FLAG("DONTRETRYPDF", dontRetryPdf),
      FLAG("ALWAYSAPPEND", alwaysAppend), FLAG("DONTPRINTPDFIFZEROCOUNT", dontPrintPdfIfZeroCount),
      FLAG("CLEANPDF", cleanPdf), FLAG("FORCEADOBEPRINTPDF", forceAdobePrintPdf),
      FLAG("DONTPRINTTODEFAULTPDF", dontPrintToDefaultPdf), FLAG("DONTUSEINTPRINTINGPDF", dontUseIntPrintingPdf),
      FLAG("DONTPDFAUTOROTATE", dontPdfAutoRotate), FLAG("ROTATEANTICLOCK", rotateAntiClock),
      FLAG("PDFRENDERER", pdfRenderer), FLAG("PDFFITTOPAPER", pdfFitToPaper),
      FLAG("DONTPDFSHRINKLARGE", dontPdfShrinkLarge), FLAG("DONTEXTRACTPORTFOLIOPDF", dontExtractPortfolioPdf),
      FLAG("RENAMEPORTFOLIO", renamePortfolio), FLAG("DOEXTRACTPDFATTACHMENTS", doExtractPdfAttachments),
      FLAG("RUVODEVOZEDARORORUVIDEDIROZAZOZ", multiThreadingDisabled),
      NUM("ROVADIDIDITHREADS", rovadididiThreads, 8, 0, "ROVADIDIDITHREADS;1", 1),
      NUM("ROVADIDIDITHREADS", rovadididiThreads, 8, 100, "ROVADIDIDITHREADS;64", 64),
      NUM("ROVADIDIDITHREADSMON", rovadididiThreadsMon, 4, 40, "ROVADIDIDITHREADSMON;32", 32),
      NUM("ROVADIDIDITHREADSMON", rovadididiThreadsMon, 4, -3, "ROVADIDIDITHREADSMON;1", 1),
  };
  for (const KeyCase& c : cases) {
    std::filesystem::remove(File());
    GeneralSetup fresh;
    EXPECT_EQ(fresh.LoadGeneralSetup(), -2);
    EXPECT_EQ(c.get(fresh), c.def) << c.key << " default";
    c.change(fresh);
    ASSERT_EQ(fresh.SaveGeneralSetup(), 0) << c.key;
    auto lines = Lines();
    bool keyLine = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l == c.key || l.rfind(std::string(c.key) + ";", 0) == 0;
    });
    if (c.line)
      EXPECT_TRUE(HasLine(c.line)) << c.key << " should write " << c.line << "\n" << ReadFile(File());
    else
      EXPECT_FALSE(keyLine) << c.key << " should not be written";
    GeneralSetup back;
    EXPECT_EQ(back.LoadGeneralSetup(), 0);
    EXPECT_EQ(c.get(back), c.readBack) << c.key << " read back";
  }
}

TEST_F(GeneralSetupFile, DefaultFileHasTheFixedOrderAndCrLf) {
  GeneralSetup g;
  ASSERT_EQ(g.LoadGeneralSetup(), -2);
  EXPECT_TRUE(g.Loaded());
  ASSERT_EQ(g.SaveGeneralSetup(), 0);
  EXPECT_EQ(ReadFile(File()),
            "CLOSEOFFICEPASSWORDBOX;20\r\nTEMPFOLDER;Temp\r\nTIMEALLOW;14000\r\nSCREEN;Default Size\r\n"
            "PRINTCOPIES;1\r\nPRINTCOPIESREPEAT;1\r\nLOGFONTSIZE;7\r\nHANGTIMER;5\r\n"
            "ROVADIDIDITHREADS;8\r\nROVADIDIDITHREADSMON;4\r\n");
  struct stat st {};
  ASSERT_EQ(stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(GeneralSetupFile, AllNinetyFourKeysReadAndWrittenInTheFixedOrder) {
  // Every key with a value that is written: a load and a save give the same
  // lines in the same order, the open password then in its protected form.
  const std::vector<std::string> lines = {
      "SHOWPROMPTCONTINUEAFTERLOADINGJOBFILES", "USEADOBEPRINTTO", "NOPDFPAGES", "DONTCLOSEACROBAT",
      "DONTCLOSEACROBATLIST", "DONTCLOSEACROBATPRS", "REMOVEITEM", "PAGEMASK", "PAUSE1BEFORE;1", "PAUSE1AFTER;2",
      "CLOSEOFFICEPASSWORDBOX;3", "PAUSEMOVE;4", "TEMPFOLDER;/srv/tmp", "CLOSEACROBATEVERYFILE",
      "PRINTCHANGEDELAYALLOWANCE;5", "SHOWPRINTERATTENTION", "ERRORLOG", "GENERATEREPORTS", "NOXPPHOTO", "WAITBAT",
      "WAITSPOOLCLEARBEFOREPRINT", "QUIETMODE", "WAITFORPRINTER", "NOSHAREVIOLATIONCHECK", "CLEARPRINTLOG",
      "CLEARERRORLOG", "CLEAREMAILLOG", "CLEARMOVELOG", "CLEARFTPLOG", "CLEARFTPERRORLOG", "CLEARTKRLOG",
      "COPIESPROMPT", "DONTUSEINTERNALPOSTSCRIPT", "USEINTERNALTIF", "USEINTERNALPDF", "USEINTERNALSPL",
      "USEINTERNALZPL", "USEINTERNALHPGL", "USEINTERNALEPL", "DONTUSEINTERNALPCL", "USEINTERNALTXT",
      "USERAWFILETITLE", "CHECKPRINTERISVALID", "DONTUSEINTERNALPRN", "HPCLICKOK", "DEFAULTPRINTER",
      "DONTCHECKSPOOLERFORPRINT", "DONTREMOVEMONITOREDLIST", "GENERATEANDPRINTLIST", "EXTRAMOVERETRY;6",
      "TIMEALLOW;7000", "SOCKETPORT;2100", "SCREEN;Last Used Size", "STARTUPRECT;10;700;-5;900", "NOSPLASH",
      "LOADCOLPOS", "PRINTCOPIES;2", "PRINTCOPIESREPEAT;3", "SETUPINI;/srv/setup.ini", "MOVETODLG;/srv/done/",
      "ALWAYSMOVETO;1", "LOGFONTSIZE;9", "PRINTPRIORITY;50", "DECREASEPRINTPRIORITY", "SNAPSHOTRESTORE",
      "SNAPSHOTPROMPTUSER", "ONERRORPRINTONEMORETIME", "ONERRORHANGPRINTONEMORETIME", "HANGTIMER;6", "EXTRACTZIP",
      "DELETEZIPFILES", "UNZIPFOLDER;/srv/unzip", "DONTADDEXTRACTEDFILESTOLIST", "DONTCREATETEMPZIPSUBFOLDER",
      "DONTRETRYPDF", "ALWAYSAPPEND", "DONTPRINTPDFIFZEROCOUNT", "CLEANPDF", "FORCEADOBEPRINTPDF",
      "DONTPRINTTODEFAULTPDF", "DONTUSEINTPRINTINGPDF", "DONTPDFAUTOROTATE", "ROTATEANTICLOCK", "PDFRENDERER",
      "PDFFITTOPAPER", "DONTPDFSHRINKLARGE", "USEOPENPASSWORD;pw one|pw2", "DONTEXTRACTPORTFOLIOPDF",
      "RENAMEPORTFOLIO", "DOEXTRACTPDFATTACHMENTS", "DONTCHECKTYPESLIST;1|1|PDF|PS|",
      "RUVODEVOZEDARORORUVIDEDIROZAZOZ", "ROVADIDIDITHREADS;16", "ROVADIDIDITHREADSMON;8"};
  ASSERT_EQ(lines.size(), 94u);
  std::string bytes;
  for (const auto& l : lines) bytes += l + "\r\n";
  WriteFile(File(), bytes);
  GeneralSetup g;
  ASSERT_EQ(g.LoadGeneralSetup(), 0);
  EXPECT_EQ(g.useOpenPassword, "pw one|pw2");
  EXPECT_EQ(g.startupRectLeft, -5);
  EXPECT_EQ(g.dontCheckTypesAll, 1);
  ASSERT_EQ(g.SaveGeneralSetup(), 0);
  std::string written = ReadFile(File());
  EXPECT_EQ(written.find("pw one"), std::string::npos);
  auto back = settings::SplitLines(written, 100000);
  ASSERT_EQ(back.size(), lines.size()) << written;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("USEOPENPASSWORD;", 0) == 0)
      EXPECT_EQ(back[i].rfind("USEOPENPASSWORD;ENC1:", 0), 0u) << back[i];
    else
      EXPECT_EQ(back[i], lines[i]);
  }
  std::size_t crlf = 0;
  for (std::size_t at = 0; (at = written.find("\r\n", at)) != std::string::npos; at += 2) ++crlf;
  EXPECT_EQ(crlf, 94u);
  EXPECT_EQ(static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n')), 94u);
}

TEST_F(GeneralSetupFile, TheNetworkLogAllowListIsKeptOnlyWhenSet) {
  GeneralSetup g;
  g.LoadGeneralSetup();
  EXPECT_EQ(g.socketAllow, "");  // empty: the loopback addresses only
  ASSERT_EQ(g.SaveGeneralSetup(), 0);
  EXPECT_EQ(ReadFile(File()).find("SOCKETALLOW"), std::string::npos);
  g.socketAllow = "10.0.0.0/24, 192.168.1.20";
  ASSERT_EQ(g.SaveGeneralSetup(), 0);
  EXPECT_TRUE(HasLine("SOCKETALLOW;10.0.0.0/24, 192.168.1.20"));
  GeneralSetup back;
  ASSERT_EQ(back.LoadGeneralSetup(), 0);
  EXPECT_EQ(back.socketAllow, "10.0.0.0/24, 192.168.1.20");
}

TEST_F(GeneralSetupFile, TextsRectAndTypeList) {
  GeneralSetup g;
  g.LoadGeneralSetup();
  g.setupIni = "/srv/monitor.ini";
  g.moveToDlg = "/srv/done/";
  g.unzipFolder = "/srv/unzip";
  g.SetDontCheckTypesList("0|1|PDF|DOC|");
  g.screen = "Maximized";
  g.startupRectTop = 5;
  ASSERT_EQ(g.SaveGeneralSetup(), 0);
  EXPECT_FALSE(HasLine("STARTUPRECT;5;0;0;0"));
  EXPECT_TRUE(HasLine("SETUPINI;/srv/monitor.ini"));
  EXPECT_TRUE(HasLine("DONTCHECKTYPESLIST;0|1|PDF|DOC|"));
  g.screen = "Last Used Size";
  g.startupRectTop = 10;
  g.startupRectBottom = 700;
  g.startupRectLeft = -0;
  g.startupRectRight = 900;
  ASSERT_EQ(g.SaveGeneralSetup(), 0);
  EXPECT_TRUE(HasLine("STARTUPRECT;10;700;0;900"));

  GeneralSetup back;
  ASSERT_EQ(back.LoadGeneralSetup(), 0);
  EXPECT_EQ(back.screen, "Last Used Size");
  EXPECT_EQ(back.startupRectBottom, 700);
  EXPECT_EQ(back.startupRectRight, 900);
  EXPECT_EQ(back.moveToDlg, "/srv/done/");
  EXPECT_EQ(back.unzipFolder, "/srv/unzip");
  EXPECT_EQ(back.dontCheckTypesAll, 0);
  EXPECT_EQ(back.dontCheckTypesOnlyListed, 1);
}

TEST_F(GeneralSetupFile, LinesWithoutValuesAndKeptValues) {
  WriteFile(File(),
            "PAUSE1AFTER\r\nPRINTCHANGEDELAYALLOWANCE;\r\nTEMPFOLDER\r\nCLOSEOFFICEPASSWORDBOX\r\n"
            "ROVADIDIDITHREADS\r\nSOCKETPORT\r\nSTARTUPRECT;1;2\r\n;\r\n\r\nNOXPPHOTO;whatever\r\n"
            "GENERATEANDPRINTLIST\r\n");
  GeneralSetup g;
  g.pause1Before = 9;  // kept: the file has no line for it
  g.startupRectLeft = 33;
  g.printChangeDelayAllowance = 5;
  ASSERT_EQ(g.LoadGeneralSetup(), 0);
  EXPECT_EQ(g.pause1After, 2);
  EXPECT_EQ(g.printChangeDelayAllowance, 0);
  EXPECT_EQ(g.tempFolder, "Temp");
  EXPECT_EQ(g.closeOfficePasswordBox, 20);
  EXPECT_EQ(g.rovadididiThreads, 8);  // the default, not 0
  EXPECT_EQ(g.socketPort, 2000);
  EXPECT_EQ(g.pause1Before, 9);
  EXPECT_EQ(g.startupRectTop, 1);
  EXPECT_EQ(g.startupRectBottom, 2);
  EXPECT_EQ(g.startupRectLeft, 33);
  EXPECT_EQ(g.useXpPhoto, 0);
  EXPECT_EQ(g.generateAndPrintList, 1);
  EXPECT_EQ(g.quietMode, 0);
}

TEST_F(GeneralSetupFile, HostileFilesLoadWithoutHarm) {
  struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"300-character line", "QUIETMODE" + std::string(291, 'x') + "\r\nNOSPLASH\r\n"},
      {"huge thread count", "ROVADIDIDITHREADS;1000\r\nROVADIDIDITHREADSMON;99999999999999\r\n"},
      {"negative counts", "ROVADIDIDITHREADS;-5\r\nROVADIDIDITHREADSMON;0\r\n"},
      {"lower-case key", "quietmode\r\nrovadididithreads;1000\r\n"},
      {"only separators", ";;;;\r\n;\r\n\n\r\r\n"},
  };
  for (const auto& f : files) {
    WriteFile(File(), f.bytes);
    GeneralSetup g;
    EXPECT_EQ(g.LoadGeneralSetup(), 0) << f.what;
    EXPECT_GE(g.rovadididiThreads, 1) << f.what;
    EXPECT_LE(g.rovadididiThreads, 64) << f.what;
    EXPECT_GE(g.rovadididiThreadsMon, 1) << f.what;
    EXPECT_LE(g.rovadididiThreadsMon, 32) << f.what;
    EXPECT_EQ(g.quietMode, 0) << f.what;
  }
  GeneralSetup split;
  WriteFile(File(), files[0].bytes);
  split.LoadGeneralSetup();
  EXPECT_EQ(split.noSplash, 1);

  std::mt19937 rng(12345);
  for (int round = 0; round < 50; ++round) {
    std::string bytes(static_cast<std::size_t>(rng() % 4000), '\0');
    for (char& c : bytes) c = static_cast<char>(rng() % 7 == 0 ? ';' : rng() % 5 == 0 ? '\n' : rng());
    if (round % 2) bytes = "ROVADIDIDITHREADS;" + bytes;
    WriteFile(File(), bytes);
    GeneralSetup g;
    g.LoadGeneralSetup();
    EXPECT_GE(g.rovadididiThreads, 1);
    EXPECT_LE(g.rovadididiThreads, 64);
    EXPECT_GE(g.hangTimer, 2);
  }
}

TEST_F(GeneralSetupFile, AFolderInPlaceOfTheFileIsNotOverwritten) {
  std::filesystem::create_directories(File());
  GeneralSetup g;
  EXPECT_EQ(g.LoadGeneralSetup(), -2);
  EXPECT_FALSE(g.Loaded());
  EXPECT_EQ(g.SaveGeneralSetup(), -1);
  EXPECT_EQ(messages_, (std::vector<std::string>{"Can't save to general_setup.ini file."}));
  EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(GeneralSetupFile, ServiceModeTurnsTheErrorLogOn) {
  WriteFile(File(), "QUIETMODE\r\n");
  g_ServiceMode = 1;
  GeneralSetup g;
  g.LoadGeneralSetup();
  EXPECT_EQ(g.errorLog, 1);
}

TEST_F(GeneralSetupFile, OpenPasswordIsNeverStoredInTheClear) {
  GeneralSetup g;
  g.LoadGeneralSetup();
  g.useOpenPassword = "Geheim-42|second";
  ASSERT_EQ(g.SaveGeneralSetup(), 0);
  std::string bytes = ReadFile(File());
  EXPECT_EQ(bytes.find("Geheim-42"), std::string::npos);
  EXPECT_NE(bytes.find("USEOPENPASSWORD;ENC1:"), std::string::npos);
  GeneralSetup back;
  ASSERT_EQ(back.LoadGeneralSetup(), 0);
  EXPECT_EQ(back.useOpenPassword, "Geheim-42|second");
  // Each password is tried alone, so each is hidden alone.
  EXPECT_EQ(secrets::MaskSecrets("wrong password: second"), "wrong password: ********");

  // A plain value from an older file is taken as it is and protected on save.
  WriteFile(File(), "USEOPENPASSWORD;oldpw\r\n");
  GeneralSetup old;
  ASSERT_EQ(old.LoadGeneralSetup(), 0);
  EXPECT_EQ(old.useOpenPassword, "oldpw");
  ASSERT_EQ(old.SaveGeneralSetup(), 0);
  EXPECT_EQ(ReadFile(File()).find("oldpw"), std::string::npos);
  EXPECT_EQ(secrets::MaskSecrets("tried oldpw"), "tried ********");
}

// A stored password that this run cannot decrypt is reported, kept, and
// written back unchanged, so it reads again once the key is back.
TEST_F(GeneralSetupFile, PasswordSurvivesLoadAndSaveWhenTheKeyCannotBeRead) {
  GeneralSetup g;
  g.LoadGeneralSetup();
  g.useOpenPassword = "Geheim-42|second";
  ASSERT_EQ(g.SaveGeneralSetup(), 0);
  std::string stored;
  for (const std::string& line : Lines())
    if (line.rfind("USEOPENPASSWORD;ENC1:", 0) == 0) stored = line;
  ASSERT_FALSE(stored.empty());

  for (const auto& trouble : test::KeyTroubles(env())) {
    SCOPED_TRACE(trouble.name);
    messages_.clear();
    trouble.cause();
    GeneralSetup lost;
    EXPECT_EQ(lost.LoadGeneralSetup(), 0);
    EXPECT_EQ(lost.useOpenPassword, "");
    EXPECT_NE(lost.LastError().find("USEOPENPASSWORD"), std::string::npos);
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("general_setup.ini"), std::string::npos) << messages_[0];
    bool hadKey = std::filesystem::exists(secrets::KeyFilePath());
    lost.noSplash = 1;
    ASSERT_EQ(lost.SaveGeneralSetup(), 0) << lost.LastError();
    EXPECT_TRUE(HasLine(stored));
    EXPECT_TRUE(HasLine("NOSPLASH"));
    EXPECT_EQ(std::filesystem::exists(secrets::KeyFilePath()), hadKey);  // no new key made
    trouble.mend();
    GeneralSetup back;
    ASSERT_EQ(back.LoadGeneralSetup(), 0);
    EXPECT_EQ(back.useOpenPassword, "Geheim-42|second");
    EXPECT_EQ(back.LastError(), "");
  }
}

TEST_F(GeneralSetupFile, WritesOffKeepsTheFileButClampsInMemory) {
  WriteFile(File(), "QUIETMODE\r\n");
  g_NoConfigs = 1;  // what the process entry sets for a "noconfigs" file or a worker
  GeneralSetup g;
  g.LoadGeneralSetup();
  g.rovadididiThreads = 500;
  EXPECT_EQ(g.SaveGeneralSetup(), 0);
  EXPECT_EQ(g.rovadididiThreads, 64);
  EXPECT_EQ(ReadFile(File()), "QUIETMODE\r\n");
}

TEST_F(GeneralSetupFile, ReadOnlyFolderFailsKeepsTheFileAndShowsNoBoxInServiceMode) {
  const std::string old = "QUIETMODE\r\nSOCKETPORT;2100\r\n";
  WriteFile(File(), old);
  chmod(File().c_str(), 0644);
  chmod(env().Settings().c_str(), 0555);
  chmod(env().Root().c_str(), 0755);
  for (int service : {1, 0}) {
    int rc = test::RunAsOtherUser([&] {
      int shown = 0;
      ui::SetResponder([&](const ui::MessageRequest& r) {
        if (r.text == "Can't save to general_setup.ini file.") ++shown;
        return ui::Answer::Ok;
      });
      g_ServiceMode = static_cast<unsigned char>(service);
      GeneralSetup g;
      if (g.LoadGeneralSetup() != 0 || g.quietMode != 1) return 10;
      g.noSplash = 1;
      if (g.SaveGeneralSetup() != -1) return 11;
      return shown;
    });
    EXPECT_EQ(rc, service ? 0 : 1) << "service " << service;
    EXPECT_EQ(ReadFile(File()), old);
  }
}

TEST_F(GeneralSetupFile, UnreadableFileIsNeverOverwrittenWithDefaults) {
  const std::string old = "QUIETMODE\r\nNOSPLASH\r\n";
  WriteFile(File(), old);
  chmod(File().c_str(), 0200);  // write-only: the load cannot read it
  chmod(env().Root().c_str(), 0755);
  test::ChownTree(env().Settings());
  g_ServiceMode = 1;
  int rc = test::RunAsOtherUser([&] {
    GeneralSetup g;
    if (g.LoadGeneralSetup() != -2 || g.Loaded()) return 1;
    return g.SaveGeneralSetup() == -1 ? 0 : 2;
  });
  EXPECT_EQ(rc, 0);
  chmod(File().c_str(), 0600);
  EXPECT_EQ(ReadFile(File()), old);
}

}  // namespace
}  // namespace tkr
