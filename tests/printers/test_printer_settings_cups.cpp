// The printer settings against a private CUPS scheduler: destinations, the
// user's default destination as the CUPS tools see it, each setting reaching a
// job's IPP attributes, paper bins from a PPD, and the job list.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>

#include "platform/spooler/spooler.h"
#include "printers/printer_settings_object.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"
#include "tests/support/run_program.h"

namespace tkr::test {
namespace {

using printers::PrinterSettingsObject;

// One attribute of a job as text ("" when the job does not have it).
std::string JobAttribute(int jobId, const char* name) {
  char uri[256];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/jobs/%d", jobId);
  ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  std::string out;
  if (ipp_attribute_t* a = response ? ippFindAttribute(response, name, IPP_TAG_ZERO) : nullptr) {
    char text[1024];
    ippAttributeString(a, text, sizeof text);
    out = text;
  }
  ippDelete(response);
  return out;
}

// Drops every option the settings object may write from the user's options.
const spooler::Options kNoUserOptions = {{"copies", ""}, {"sides", ""},   {"orientation-requested", ""},
                                         {"print-color-mode", ""}, {"media", ""}, {"scaling", ""}};

class PrinterSettingsCupsTest : public IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Start());
    ASSERT_TRUE(cups_.AddRawQueue());
    ASSERT_TRUE(cups_.AddStoppedQueue());
  }
  std::unique_ptr<PrinterSettingsObject> Object(printers::ApplicationPrinter& app) {
    auto p = std::make_unique<PrinterSettingsObject>(app);
    p->pause = [](std::chrono::milliseconds) {};
    p->pumpOne = [] {};
    return p;
  }
  // A job on the stopped queue with the destination's defaults; its id.
  int Job() {
    std::string error;
    int id = spooler::CupsSpooler().SubmitBytes("stopq", "job bytes", "settings check", {}, error);
    EXPECT_GT(id, 0) << error;
    return id;
  }

  // The user's lpoptions line of one destination ("" when it has none).
  std::string UserOptionsOf(const std::string& name) {
    const std::string text = ReadFile(env().Home() + "/.cups/lpoptions");
    for (std::size_t at = 0; at < text.size();) {
      std::size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(at, end - at);
      for (const char* kind : {"Dest ", "Default "})
        if (line.rfind(std::string(kind) + name + " ", 0) == 0 || line == std::string(kind) + name) return line;
      at = end + 1;
    }
    return "";
  }

  PrivateCups cups_{env()};
};

TEST_F(PrinterSettingsCupsTest, DestinationsAndTheDefaultTheCupsToolsSee) {
  spooler::Spooler& sp = spooler::CupsSpooler();
  auto dests = sp.ListDestinations();
  ASSERT_EQ(dests.size(), 2u);
  std::map<std::string, spooler::Destination> byName;
  for (const auto& d : dests) byName[d.name] = d;
  ASSERT_EQ(byName.count("rawq"), 1u);
  ASSERT_EQ(byName.count("stopq"), 1u);
  EXPECT_EQ(byName["rawq"].deviceUri, cups_.Listener().DeviceUri());
  EXPECT_EQ(byName["stopq"].state, 5);
  EXPECT_NE(byName["rawq"].state, 5);
  EXPECT_TRUE(sp.PrinterExists("rawq"));
  EXPECT_FALSE(sp.PrinterExists("nosuch"));

  printers::ApplicationPrinter app(sp);
  auto ps = Object(app);
  EXPECT_EQ(ps->GetPrinterPort("stopq"), cups_.Listener().DeviceUri());
  EXPECT_EQ(ps->GetPrinterPort("nosuch"), "");
  ASSERT_EQ(ps->SetDefaultPrinter("stopq.printer"), 0);
  EXPECT_EQ(ps->GetPrinterName(), "stopq");
  EXPECT_EQ(ps->GetDefaultPrinterName(), "stopq");
  ToolResult lpstat = cups_.RunTool({"lpstat", "-d"});
  EXPECT_NE(lpstat.output.find("stopq"), std::string::npos) << lpstat.output;
  EXPECT_NE(ReadFile(env().Home() + "/.cups/lpoptions").find("Default stopq"), std::string::npos);

  ASSERT_EQ(ps->SetDefaultPrinter("rawq"), 0);
  lpstat = cups_.RunTool({"lpstat", "-d"});
  EXPECT_NE(lpstat.output.find("rawq"), std::string::npos) << lpstat.output;
  EXPECT_EQ(ps->SetDefaultPrinter("nosuch"), 1);
  EXPECT_EQ(ps->Status(), -1);
  EXPECT_EQ(ps->GetDefaultPrinterName(), "rawq");

  ps->CopyDefaultMfcPrinter2();
  EXPECT_EQ(ps->GetPrinterName(), "rawq");
}

TEST_F(PrinterSettingsCupsTest, EachSetterReachesTheJobsOptions) {
  struct Case {
    const char* what;
    std::function<void(PrinterSettingsObject&)> change;
    const char* attribute;
    const char* value;
  };
  const Case cases[] = {
      {"copies", [](auto& p) { p.SetCopies(3); }, "copies", "3"},
      {"duplex long edge", [](auto& p) { p.SetDuplex(2); }, "sides", "two-sided-long-edge"},
      {"duplex short edge", [](auto& p) { p.SetDuplex(3); }, "sides", "two-sided-short-edge"},
      {"paper A5", [](auto& p) { p.SetPaperSize(11); }, "media", "iso_a5_148x210mm"},
      {"paper letter", [](auto& p) { p.SetPaperSize(1); }, "media", "na_letter_8.5x11in"},
      {"landscape", [](auto& p) { p.SetPaperOrientation(2); }, "orientation-requested", "landscape"},
      {"monochrome", [](auto& p) { p.SetPaperColor(1); }, "print-color-mode", "monochrome"},
      {"colour", [](auto& p) { p.SetPaperColor(2); }, "print-color-mode", "color"},
      {"scale", [](auto& p) { p.SetPaperScale(80); }, "scaling", "80"},
      // Remember portrait, turn to landscape, go back: portrait again.
      {"orientation 8, 2, 9",
       [](auto& p) {
         p.SetPaperOrientation(8);
         p.SetPaperOrientation(2);
         p.SetPaperOrientation(9);
       },
       "orientation-requested", ""},  // portrait: the printer's own, no option needed
      // Each setter starts from what the one before wrote: the copies of
      // the first call survive the second.
      {"copies then duplex keeps the copies",
       [](auto& p) {
         p.SetCopies(4);
         p.SetDuplex(2);
       },
       "copies", "4"},
      {"landscape then copies keeps landscape",
       [](auto& p) {
         p.SetPaperOrientation(2);
         p.SetCopies(2);
       },
       "orientation-requested", "landscape"},
      {"copies then duplex sets duplex",
       [](auto& p) {
         p.SetCopies(4);
         p.SetDuplex(2);
       },
       "sides", "two-sided-long-edge"},
  };
  spooler::Spooler& sp = spooler::CupsSpooler();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(sp.WriteDestinationDefaults("stopq", kNoUserOptions));
    printers::ApplicationPrinter app(sp);
    auto ps = Object(app);
    ASSERT_EQ(ps->SetDefaultPrinter("stopq"), 0);
    c.change(*ps);
    EXPECT_EQ(ps->GetPrinterName(), "stopq");
    int id = Job();
    EXPECT_EQ(JobAttribute(id, c.attribute), c.value);
  }
  // And the CUPS tools see the user's defaults too.
  ToolResult lpoptions = cups_.RunTool({"lpoptions", "-p", "stopq"});
  EXPECT_NE(lpoptions.output.find("sides=two-sided-long-edge"), std::string::npos) << lpoptions.output;
}

TEST_F(PrinterSettingsCupsTest, PpdBinsSelectTheInputSlot) {
  const std::string ppd = env().Path("trays.ppd");
  WriteFile(ppd,
            "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
            "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TRAYS.PPD\"\n*Manufacturer: \"Test\"\n"
            "*Product: \"(Trays)\"\n*ModelName: \"Trays\"\n*ShortNickName: \"Trays\"\n*NickName: \"Trays\"\n"
            "*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n*DefaultColorSpace: Gray\n"
            "*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
            "*cupsFilter: \"application/vnd.cups-postscript 0 -\"\n"
            "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4/A4: \"\"\n*CloseUI: *PageSize\n"
            "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n*PageRegion A4/A4: \"\"\n*CloseUI: *PageRegion\n"
            "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"0 0 595 842\"\n"
            "*DefaultPaperDimension: A4\n*PaperDimension A4/A4: \"595 842\"\n"
            "*OpenUI *InputSlot/Paper Source: PickOne\n*DefaultInputSlot: Tray1\n"
            "*InputSlot Tray1/Tray 1: \"\"\n*InputSlot Tray2/Tray 2: \"\"\n*InputSlot Manual/Manual Feed: \"\"\n"
            "*CloseUI: *InputSlot\n*DefaultFont: Courier\n*Font Courier: Standard \"(001.000)\" Standard ROM\n");
  ToolResult added = cups_.RunTool({"lpadmin", "-p", "trayq", "-E", "-v", cups_.Listener().DeviceUri(), "-P", ppd});
  ASSERT_EQ(added.exitCode, 0) << added.output;
  ASSERT_TRUE(cups_.DisableQueue("trayq"));

  spooler::Spooler& sp = spooler::CupsSpooler();
  auto bins = sp.Bins("trayq");
  ASSERT_EQ(bins.size(), 3u);
  EXPECT_EQ(bins[1].name, "Tray 2");
  EXPECT_EQ(bins[1].option, "InputSlot");
  EXPECT_EQ(bins[1].value, "Tray2");

  printers::ApplicationPrinter app(sp);
  auto ps = Object(app);
  ASSERT_EQ(ps->SetDefaultPrinter("trayq"), 0);
  EXPECT_EQ(ps->LoadTrayFile(env().Path("Tray 2.tra")), 1);  // no such file: its name is the bin
  EXPECT_EQ(ps->GetTrayName("trayq"), "Tray 2");
  EXPECT_EQ(ps->LoadTrayFile(env().Path("Tray 9.tra")), 0);   // no such bin: Tray 2 stays
  std::string error;
  int id = sp.SubmitBytes("trayq", "job", "tray check", {}, error);
  ASSERT_GT(id, 0) << error;
  EXPECT_EQ(JobAttribute(id, "InputSlot"), "Tray2");
}

TEST_F(PrinterSettingsCupsTest, JobsAreListedAndTheirPriorityChanged) {
  spooler::Spooler& sp = spooler::CupsSpooler();
  std::string error;
  int first = sp.SubmitBytes("stopq", "first", "first job", {{"job-priority", "20"}}, error);
  int second = sp.SubmitBytes("stopq", "second", "second job", {}, error);
  ASSERT_GT(first, 0) << error;
  ASSERT_GT(second, 0) << error;
  auto jobs = sp.ListJobs("stopq", false);
  ASSERT_EQ(jobs.size(), 2u);
  std::map<int, spooler::JobInfo> byId;
  for (const auto& j : jobs) byId[j.id] = j;
  EXPECT_EQ(byId[first].name, "first job");
  EXPECT_EQ(byId[first].priority, 20);
  EXPECT_EQ(byId[first].state, 3);
  EXPECT_GT(byId[first].created, 0);
  ASSERT_TRUE(sp.SetJobPriority("stopq", second, 90));
  for (const auto& j : sp.ListJobs("stopq", false))
    if (j.id == second) EXPECT_EQ(j.priority, 90);
  EXPECT_TRUE(sp.ListJobs("rawq", false).empty());

  // Bytes sent to the raw queue arrive unchanged.
  ASSERT_GT(sp.SubmitBytes("rawq", std::string("raw\0bytes", 9), "raw", {}, error), 0) << error;
  ASSERT_TRUE(cups_.Listener().WaitForJobs(1)) << cups_.ErrorLog();
  EXPECT_EQ(cups_.Listener().Jobs()[0], std::string("raw\0bytes", 9));
  const std::string file = env().Path("page.txt");
  WriteFile(file, "a file job\n");
  ASSERT_GT(sp.SubmitFile("rawq", file, "page.txt", {}, error), 0) << error;
  ASSERT_TRUE(cups_.Listener().WaitForJobs(2)) << cups_.ErrorLog();
  EXPECT_EQ(cups_.Listener().Jobs()[1], "a file job\n");
  EXPECT_EQ(sp.SubmitBytes("nosuch", "x", "x", {}, error), 0);
  EXPECT_FALSE(error.empty());
}

// A queue whose paper has no code here (B5) keeps it through a copies change
// and through the restore of the settings saved before it, and an ordinary
// run pins nothing the program did not change into the user's options.
TEST_F(PrinterSettingsCupsTest, APaperWithoutACodeSurvivesAndNothingIsPinned) {
  struct Case {
    const char* what;
    std::vector<std::string> setUp;  // a CUPS tool run that makes B5 the queue's paper
    bool userOption;                 // B5 is in the user's own options
  };
  const Case cases[] = {
      {"the queue's own default", {"lpadmin", "-p", "b5q", "-o", "media-default=iso_b5_176x250mm"}, false},
      {"the user's lpoptions", {"lpoptions", "-p", "b5q", "-o", "media=iso_b5_176x250mm"}, true},
  };
  spooler::Spooler& sp = spooler::CupsSpooler();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(cups_.AddStoppedQueue("b5q"));
    ToolResult made = cups_.RunTool(c.setUp);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    printers::ApplicationPrinter app(sp);
    auto ps = Object(app);
    ASSERT_EQ(ps->SetDefaultPrinter("b5q"), 0);
    ps->CopyDefaultMfcPrinter2();
    const std::string saved = env().Path("DefaultPrinter.prs");
    ASSERT_EQ(ps->SavePrinterSettings(saved), 0);
    const std::string before = UserOptionsOf("b5q");

    ps->SetCopies(2);
    std::string error;
    int id = sp.SubmitBytes("b5q", "job", "b5 check", {}, error);
    ASSERT_GT(id, 0) << error;
    EXPECT_EQ(JobAttribute(id, "copies"), "2");
    const std::string media = JobAttribute(id, "media");
    if (c.userOption) {
      EXPECT_EQ(media, "iso_b5_176x250mm");
    } else {
      EXPECT_TRUE(media.empty() || media == "iso_b5_176x250mm") << media;
    }
    const std::string line = UserOptionsOf("b5q");
    EXPECT_NE(line.find("copies=2"), std::string::npos) << line;
    for (const char* pinned : {"orientation-requested", "scaling", "sides", "print-color-mode", "iso_a4"})
      EXPECT_EQ(line.find(pinned), std::string::npos) << pinned << " in " << line;

    // The end of a run gives the saved settings back: the user's options are
    // as they were before it.
    ASSERT_EQ(ps->LoadPrinterSettings(saved), 0);
    EXPECT_EQ(UserOptionsOf("b5q"), before);
    ToolResult removed = cups_.RunTool({"lpadmin", "-x", "b5q"});
    ASSERT_EQ(removed.exitCode, 0) << removed.output;
    std::filesystem::remove(env().Home() + "/.cups/lpoptions");
  }
}

// LPDEST and PRINTER come before lpoptions: where one is set, the switch
// changes it (in this process), the settings follow the new default, and the
// user's lpoptions default is left alone.
TEST_F(PrinterSettingsCupsTest, AnEnvironmentDefaultFollowsTheSwitchAndIsReportedTruthfully) {
  struct Case {
    const char* variable;
    const char* value;  // before the switch
    bool governs;       // libcups takes the default from it
  };
  const Case cases[] = {{"PRINTER", "rawq", true}, {"LPDEST", "rawq", true}, {"PRINTER", "lp", false}};
  spooler::Spooler& sp = spooler::CupsSpooler();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    std::filesystem::remove(env().Home() + "/.cups/lpoptions");
    ASSERT_TRUE(sp.WriteDestinationDefaults("stopq", kNoUserOptions));
    ::setenv(c.variable, c.value, 1);
    {
      printers::ApplicationPrinter app(sp);
      auto ps = Object(app);
      EXPECT_EQ(ps->SetDefaultPrinter("stopq"), 0);
      EXPECT_EQ(ps->Status(), 1);
      EXPECT_EQ(ps->GetDefaultPrinterName(), "stopq");
      // A program started now (with this environment) has it as its default.
      ProgramRun lpstat = RunProgram({"lpstat", "-d"});
      EXPECT_NE(lpstat.out.find("stopq"), std::string::npos) << lpstat.out << lpstat.err;
      // The settings go to the printer that is now the default.
      ps->SetCopies(3);
      EXPECT_EQ(JobAttribute(Job(), "copies"), "3");
      if (c.governs) {
        EXPECT_STREQ(std::getenv(c.variable), "stopq");
        EXPECT_EQ(UserOptionsOf("stopq").rfind("Default", 0), std::string::npos) << UserOptionsOf("stopq");
        // And back: the variable holds the first printer again.
        EXPECT_EQ(ps->SetDefaultPrinter("rawq"), 0);
        EXPECT_STREQ(std::getenv(c.variable), "rawq");
      } else {
        EXPECT_STREQ(std::getenv(c.variable), c.value);
      }
      EXPECT_EQ(ps->SetDefaultPrinter("nosuch"), 1);
      EXPECT_EQ(ps->Status(), -1);
    }
    ::unsetenv(c.variable);
  }
}

// A worker pins its default at start; where the user has none it pins
// "none". Its switches then stay in the process (the user's lpoptions, which
// other workers read, never get a default), and "none" can be put back.
TEST_F(PrinterSettingsCupsTest, AWorkerWithNoDefaultSwitchesForItselfAlone) {
  spooler::Spooler& sp = spooler::CupsSpooler();
  std::filesystem::remove(env().Home() + "/.cups/lpoptions");
  ::unsetenv("LPDEST");
  ::unsetenv("PRINTER");
  ASSERT_EQ(sp.GetDefaultDestination(), "");
  spooler::KeepDefaultDestinationInProcess();
  ASSERT_NE(std::getenv("LPDEST"), nullptr);
  EXPECT_STREQ(std::getenv("LPDEST"), "");
  EXPECT_EQ(sp.GetDefaultDestination(), "");

  ASSERT_TRUE(sp.SetDefaultDestination("stopq"));
  EXPECT_EQ(sp.GetDefaultDestination(), "stopq");
  EXPECT_STREQ(std::getenv("LPDEST"), "stopq");
  EXPECT_FALSE(std::filesystem::exists(env().Home() + "/.cups/lpoptions"));
  // What the programs the worker starts see.
  ProgramRun lpstat = RunProgram({"lpstat", "-d"});
  EXPECT_NE(lpstat.out.find("stopq"), std::string::npos) << lpstat.out << lpstat.err;

  ASSERT_TRUE(sp.SetDefaultDestination(""));
  EXPECT_EQ(sp.GetDefaultDestination(), "");
  lpstat = RunProgram({"lpstat", "-d"});
  EXPECT_EQ(lpstat.out.find("stopq"), std::string::npos) << lpstat.out << lpstat.err;
  EXPECT_FALSE(std::filesystem::exists(env().Home() + "/.cups/lpoptions"));
  ::unsetenv("LPDEST");
}

}  // namespace
}  // namespace tkr::test
