// The run report on paper: drawn into a PDF and sent to a private CUPS
// scheduler's raw queue as "print_report".
#include <gtest/gtest.h>

#include <filesystem>

#include "core/settings_folder.h"
#include "logs/viewers/print_report_printer.h"
#include "platform/spooler/spooler.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

namespace tkr {
namespace {

using test::ReadFile;
using test::WriteFile;

RunReport Rows(int count) {
  RunReport r;
  r.started = "2026-12-16 07:00:00";
  r.ended = "2026-12-16 07:05:00";
  r.printer = "rawq";
  for (int i = 0; i < count; ++i) r.rows.push_back({"/docs/file " + std::to_string(i) + ".pdf", "1", "12"});
  return r;
}

int PdfPages(const std::string& bytes) {
  int pages = 0;
  for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
    if (bytes.compare(at, 12, "/Type /Pages") != 0) ++pages;
  return pages;
}

class PrintReport : public test::IsolatedTest {
 protected:
  void SetUp() override { g_SettingsPath = env().Settings(); }
  void TearDown() override { g_SettingsPath.clear(); }
};

TEST_F(PrintReport, TwoHundredRowsTakeThreeA4Pages) {
  const std::string pdf = env().Path("report.pdf");
  EXPECT_EQ(RenderRunReportPdf(Rows(200), {28, 17}, pdf), 3);
  EXPECT_EQ(PdfPages(ReadFile(pdf)), 3);
  EXPECT_EQ(RenderRunReportPdf(Rows(10), {28, 17}, pdf), 1);
  EXPECT_EQ(RenderRunReportPdf(Rows(0), {28, 17}, env().Path("none.pdf")), 0);
}

TEST_F(PrintReport, SentToTheRawQueueAsPrintReportAndAFontOfZeroRepaired) {
  test::PrivateCups cups(env());
  ASSERT_TRUE(cups.Start());
  ASSERT_TRUE(cups.AddRawQueue());
  WriteFile(env().Settings() + "misc.ini", "BULKLOADDIR;/x\r\nREPORTFONTHEIGHT;0\r\nREPORTFONTWIDTH;17\r\n");
  std::string error = PrintRunReportTo(spooler::CupsSpooler(), "rawq", Rows(200), env().Runtime());
  EXPECT_EQ(error, "");
  ASSERT_TRUE(cups.Listener().WaitForJobs(1));
  EXPECT_EQ(PdfPages(cups.Listener().Jobs()[0]), 3);
  // Written by misc.ini's own writer: its lines in its order, the (empty)
  // column layout lines included.
  EXPECT_EQ(ReadFile(env().Settings() + "misc.ini"),
            "BULKLOADDIR;/x\r\nREPORTFONTHEIGHT;28\r\nREPORTFONTWIDTH;17\r\n\r\n\r\n");
  // A printer that does not exist: said so, never reported as printed.
  error = PrintRunReportTo(spooler::CupsSpooler(), "nosuchq", Rows(3), env().Runtime());
  EXPECT_NE(error.find("was not printed on nosuchq"), std::string::npos) << error;
}

}  // namespace
}  // namespace tkr
