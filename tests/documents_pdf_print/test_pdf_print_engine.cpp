// PDF rows printed by the window's print pass through the internal PDF
// printing, to a private CUPS scheduler's raw queue: in this process and
// through print workers, with names a shell would take apart.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "app/shell/filelist_wiring.h"
#include "app/shell/main_dialog.h"
#include "app/shell/print_engine_wiring.h"
#include "app/shell/printer_wiring.h"
#include "app/shell/services.h"
#include "core/support_trace.h"
#include "core/message_box.h"
#include "core/mode_flags.h"
#include "core/settings_folder.h"
#include "filelist/file_rows.h"
#include "filelist/filelist_services.h"
#include "platform/spooler/spooler.h"
#include "tests/app/recording_services.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

using namespace tkr;
using namespace std::chrono_literals;

namespace {

// Writes blank portrait pages whose content streams differ only by page number. The static ID
// makes unencrypted files of equal page count identical, which the test uses to recognise
// unchanged documents among the jobs.
void WritePdf(const std::string& path, int pages, const std::string& userPassword = "") {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper doc(pdf);
  for (int i = 1; i <= pages; ++i) {
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 595 842] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, "% page " + std::to_string(i) + "\n"));
    doc.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter w(pdf, path.c_str());
  w.setStaticID(true);
  if (!userPassword.empty())
    w.setR6EncryptionParameters(userPassword.c_str(), "owner", true, true, true, true, true, true, qpdf_r3p_full,
                                true);
  w.write();
}

int Pages(const std::string& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("job", bytes.data(), bytes.size());
  return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The parameter chooses the mode: true prints through worker processes, false prints in this
// process. Both modes must give the same jobs, statuses and log entries.
class PdfPrintEngine : public test::IsolatedTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    g_PrintWorkerMode = 0;
    g_MonitorWorkerMode = 0;
    // Every message box is answered with Ok at once, since nobody is there to close one and an
    // open box would stall the run.
    ui::SetResponder([](const ui::MessageRequest&) { return ui::Answer::Ok; });
    ASSERT_TRUE(cups.Start());
    ASSERT_TRUE(cups.AddRawQueue("rawq"));
    ASSERT_TRUE(spooler::SystemSpooler().SetDefaultDestination("rawq"));
    // Services left from an earlier test are removed before the real ones are installed, and the
    // dialog is created only after that. TearDown goes the opposite way, dropping the dialog while
    // its services still exist.
    test::UninstallServices();
    InstallPrinterServices();
    InstallFileListServices();
    InstallPrintEngineServices();
    dlg = std::make_unique<MainDialog>();
    const bool workers = GetParam();
    // The switch is held both in the dialog's setup and in a global. The two are set together so
    // that they agree on the mode.
    dlg->m_GeneralSetup.multiThreadingDisabled = workers ? 0 : 1;
    g_multiThreadingDisable = workers ? 0 : 1;
    dlg->m_GeneralSetup.rovadididiThreads = 2;
    // Workers read the PDF print settings from the settings folder.
    dlg->m_PdfPrintSettings.openPassword = "open sesame";
    dlg->m_PdfPrintSettings.fitToPaper = 1;
    dlg->m_PdfPrintSettings.SavePdfPrintSettings("");
    // A worker chooses its settings folder itself: the user's default one.
    std::filesystem::create_directories(env().Path("config/TarnwickRovadididi"));
    // The same record is saved to both places, so a print finds the password "open sesame"
    // whichever process does it.
    dlg->m_PdfPrintSettings.SavePdfPrintSettings(env().Path("config/TarnwickRovadididi/pdfprintsettings.ini"));
    docs = env().Work() + "/docs/";
    std::filesystem::create_directories(docs);
  }
  // The stop flag, the threading switch and the message responder are global and would otherwise
  // carry over into the next test.
  void TearDown() override {
    dlg.reset();
    ui::SetResponder({});
    test::UninstallServices();
    g_bStop = false;
    g_multiThreadingDisable = 0;
  }
  // Adds one file as a row, with optional add-on parameters; a negative result means it was not
  // added. ASSERT leaves only this helper, so the test goes on and later checks report the missing
  // row.
  void AddRow(const std::string& name, const std::string& addon = "") {
    InsertColumns c;
    c.addonParameters = addon;
    ASSERT_GE(dlg->m_pFileListServices->InsertItemsIntoList(docs + name, 1, c), 0) << name;
  }
  // Finds the row by its full path in the file name column. The text for a missing row differs
  // from any expected status, so a lost row shows up plainly in the failure message.
  std::string Status(const std::string& name) {
    ColorListCtrl& list = *dlg->m_pFileList;
    for (int row = 0; row < list.GetItemCount(); ++row)
      if (list.GetItemText(row, col::kFilename) == docs + name) return list.GetItemText(row, col::kStatus);
    return "(no row)";
  }

  test::PrivateCups cups{env()};
  std::unique_ptr<MainDialog> dlg;
  std::string docs;
};

TEST_P(PdfPrintEngine, PdfRowsPrintInternallyAndFailuresNeverCountAsPrinted) {
  // These names hold a quote, a command substitution, a backslash, a leading dash and a newline,
  // each of which a shell or a line-based protocol would misread.
  const std::vector<std::string> good = {"plain.pdf", "q\"uote $(x) \\.pdf", "-dash.pdf", "new\nline.pdf"};
  for (const std::string& name : good) WritePdf(docs + name, 3);
  WritePdf(docs + "five.pdf", 5);
  WritePdf(docs + "secret.pdf", 2, "open sesame");
  // The settings hold "open sesame", so secret.pdf can be opened and this file cannot.
  WritePdf(docs + "locked.pdf", 2, "another");
  // A header and an object that breaks off, with no cross-reference table or trailer, make a
  // damaged file.
  test::WriteFile(docs + "broken.pdf", "%PDF-1.7\n1 0 obj\n<<");
  for (const std::string& name : good) AddRow(name);
  // The add-on parameter limits this row to pages 2 to 3, so the five-page file arrives as a
  // two-page job.
  AddRow("five.pdf", "INT;2-3");
  AddRow("secret.pdf");
  AddRow("locked.pdf");
  AddRow("broken.pdf");

  std::string trace;
  SetSupportTrace([&trace](const std::string& line) { trace += line + "\n"; });
  dlg->m_pPrintEngineServices->ManualPrint();
  // The trace callback holds a reference to the local `trace`, so it is removed before that string
  // goes out of scope.
  SetSupportTrace({});

  // Four oddly named files plus five.pdf and secret.pdf make six jobs; locked.pdf and broken.pdf
  // must add none.
  const size_t printed = good.size() + 2;
  std::string statuses;
  for (int row = 0; row < dlg->m_pFileList->GetItemCount(); ++row)
    statuses += dlg->m_pFileList->GetItemText(row, col::kFilename) + ": " +
                dlg->m_pFileList->GetItemText(row, col::kStatus) + "\n";
  ASSERT_TRUE(cups.Listener().WaitForJobs(printed, 60s)) << cups.Listener().JobCount() << " jobs\n" << statuses << trace;
  std::this_thread::sleep_for(500ms);  // a job too many would show here
  std::vector<std::string> jobs = cups.Listener().Jobs();
  ASSERT_EQ(jobs.size(), printed);
  // A multiset compares page counts without regard to arrival order, which can vary with several
  // workers. The four good files give 3 each, the page range gives 2 and the decrypted file gives
  // 2.
  std::multiset<int> pages;
  for (const std::string& job : jobs) pages.insert(Pages(job));
  EXPECT_EQ(pages, (std::multiset<int>{3, 3, 3, 3, 2, 2}));
  // All four good files have the same bytes as plain.pdf, so four exact copies show that none was
  // rewritten on the way.
  EXPECT_EQ(std::count(jobs.begin(), jobs.end(), test::ReadFile(docs + "plain.pdf")), 4)
      << "unchanged documents arrive as they are";

  for (const std::string& name : good) EXPECT_EQ(Status(name), "Done") << name;
  EXPECT_EQ(Status("five.pdf"), "Done");
  EXPECT_EQ(Status("secret.pdf"), "Done");
  EXPECT_EQ(Status("locked.pdf"), "Error - PDF - Invalid password");
  EXPECT_EQ(Status("broken.pdf"), "Error - PDF - Invalid file structure, file is damaged");
  // Only printed rows may appear in the log. The counts search for the full path, so plain.pdf
  // must be there exactly once and the two failed files not at all.
  const std::string printLog = test::ReadFile(g_SettingsPath + "print.log");
  EXPECT_EQ(Occurrences(printLog, docs + "locked.pdf"), 0) << printLog;
  EXPECT_EQ(Occurrences(printLog, docs + "broken.pdf"), 0) << printLog;
  EXPECT_EQ(Occurrences(printLog, docs + "plain.pdf"), 1) << printLog;
}

// The generator turns the parameter into a readable suffix, so a failure shows which mode it came
// from.
INSTANTIATE_TEST_SUITE_P(Modes, PdfPrintEngine, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Workers" : "OneProcess"; });

}  // namespace
