// The PDF print library on a private CUPS scheduler's raw queue: what
// arrives at the printer, and the errors of documents and printers that
// cannot be printed.
#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <sstream>
#include <string>

#include "documents/pdf/pdf_print_threaded.h"
#include "platform/core/paths.h"
#include "tests/support/isolated_env.h"
#include "tests/support/private_cups.h"

namespace tkr {
namespace {

using test::IsolatedTest;
using test::PrivateCups;

// A PDF of `pages` portrait pages, each page's number in its content.
void WritePdf(const std::string& path, int pages, const std::string& userPassword = "") {
  QPDF pdf;
  pdf.emptyPDF();
  QPDFPageDocumentHelper doc(pdf);
  for (int i = 1; i <= pages; ++i) {
    QPDFObjectHandle content = QPDFObjectHandle::newStream(&pdf, "% page " + std::to_string(i) + "\n");
    QPDFObjectHandle page = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 595 842] /Resources << >> >>"));
    // The page number goes into a content-stream comment, so pages carry different bytes but draw
    // nothing. Passing false to addPage appends each page, which keeps file order equal to number
    // order.
    page.replaceKey("/Contents", content);
    doc.addPage(QPDFPageObjectHelper(page), false);
  }
  QPDFWriter w(pdf, path.c_str());
  // A static ID replaces the varying /ID in the trailer, so two unencrypted files with equal page
  // counts come out byte for byte the same. The tests rely on this to compare jobs from
  // differently named files with one reference file.
  w.setStaticID(true);
  // An empty password leaves the file unencrypted. Otherwise it becomes the user password, which a
  // reader needs to open the file, while "owner" is the owner password.
  if (!userPassword.empty())
    w.setR6EncryptionParameters(userPassword.c_str(), "owner", true, true, true, true, true, true, qpdf_r3p_full,
                                true);
  w.write();
}

// A file that cannot be opened reads as an empty string. AllCommandLines relies on that for
// processes that end between the directory listing and the read.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

struct Received {
  int pages = 0;
  std::vector<int> rotations;
  bool encrypted = false;
};

// Opens the job without a password, so a job that still needed one would throw here and fail the
// test. QPDF does not copy the buffer, so `bytes` has to outlive `pdf`.
Received Parse(const std::string& bytes) {
  QPDF pdf;
  pdf.processMemoryFile("job", bytes.data(), bytes.size());
  Received r;
  r.encrypted = pdf.isEncrypted();
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    ++r.pages;
    // /Rotate can be inherited from a parent page node, which getAttribute follows. A page with no
    // rotation gives a null object and is recorded as 0.
    QPDFObjectHandle rot = page.getAttribute("/Rotate", false);
    r.rotations.push_back(rot.isInteger() ? static_cast<int>(rot.getIntValue()) : 0);
  }
  return r;
}

class PdfPrintCupsTest : public IsolatedTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Start());
    ASSERT_TRUE(cups_.AddRawQueue());
    ASSERT_TRUE(worker_.Library().Loaded()) << worker_.Library().LoadError();
  }
  // Takes the request by value, so filling in the default queue and the fit option leaves the
  // caller's request as it was. Tests change a field or two and print the same request again.
  PdfPrintOutcome Print(PdfPrintRequest r) {
    if (r.printer.empty()) r.printer = "rawq";
    r.fitToPaper = true;
    return worker_.PrintFile(r);
  }
  // Waits until index + 1 jobs have arrived, because a successful print does not mean the listener
  // already has the data. A job that never comes is recorded as a failure and returned as an empty
  // string, which avoids indexing past the end.
  std::string Job(size_t index) {
    EXPECT_TRUE(cups_.Listener().WaitForJobs(index + 1));
    auto jobs = cups_.Listener().Jobs();
    return index < jobs.size() ? jobs[index] : std::string();
  }

  PrivateCups cups_{env()};
  CPrintPDFThreaded worker_;
};

TEST_F(PdfPrintCupsTest, PlainPdfArrivesByteForByteWhateverItsName) {
  // The names hold spaces, quotes, a command substitution, a backslash, a leading dash and a
  // newline. Any step that passed the path through a shell or split it on lines would break on one
  // of them.
  for (std::string name : {"plain.pdf", "a \"$(x)\" \\ b.pdf", "-lead\nline.pdf"}) {
    std::string path = env().Work() + "/" + name;
    WritePdf(path, 3);
    PdfPrintRequest r;
    r.file = path;
    PdfPrintOutcome outcome = Print(r);
    ASSERT_TRUE(outcome.ok()) << name << " " << outcome.code << " " << outcome.text;
  }
  // All three documents have the same three pages and static ID, so plain.pdf gives the expected
  // size for every job.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Job(i).size(), Read(env().Work() + "/plain.pdf").size());
  EXPECT_EQ(Job(0), Read(env().Work() + "/plain.pdf"));
}

TEST_F(PdfPrintCupsTest, PageRangeAndRotationGoIntoAPrivateCopy) {
  std::string path = env().Work() + "/five.pdf";
  WritePdf(path, 5);
  PdfPrintRequest r;
  r.file = path;
  // Both ends of the range are included: pages 2 and 3 of five give a job of two pages.
  r.firstPage = 2;
  r.lastPage = 3;
  ASSERT_TRUE(Print(r).ok());
  EXPECT_EQ(Parse(Job(0)).pages, 2);

  // Zero for both ends selects the whole document again. Page numbers start at 1, so pages 1, 3
  // and 5 turn by 90 and pages 2 and 4 by 180.
  r.firstPage = r.lastPage = 0;
  r.enableRotation = r.rotateOddPages = r.rotateEvenPages = true;
  r.oddPagesAngle = "90";
  r.evenPagesAngle = "180";
  ASSERT_TRUE(Print(r).ok());
  Received got = Parse(Job(1));
  EXPECT_EQ(got.rotations, (std::vector<int>{90, 180, 90, 180, 90}));
  EXPECT_EQ(Read(path).size() > 0, true);
  EXPECT_EQ(Parse(Read(path)).rotations, (std::vector<int>{0, 0, 0, 0, 0})) << "the source is never changed";
}

TEST_F(PdfPrintCupsTest, EncryptedPdfPrintsDecryptedOnlyWithItsPassword) {
  std::string path = env().Work() + "/secret.pdf";
  WritePdf(path, 2, "open sesame");
  PdfPrintRequest r;
  r.file = path;
  r.openPassword = "wrong";
  PdfPrintOutcome outcome = Print(r);
  EXPECT_EQ(outcome.kind, PdfPrintOutcome::Failed);
  EXPECT_EQ(outcome.code, -407);
  r.openPassword = "open sesame";
  ASSERT_TRUE(Print(r).ok());
  Received got = Parse(Job(0));
  EXPECT_FALSE(got.encrypted);
  EXPECT_EQ(got.pages, 2);
  EXPECT_EQ(cups_.Listener().JobCount(), 1u) << "the refused print sent nothing";
}

TEST_F(PdfPrintCupsTest, DocumentsAndPrintersThatCannotPrintGiveTheirErrors) {
  std::string good = env().Work() + "/good.pdf";
  WritePdf(good, 5);
  std::string whole = Read(good);
  Write(env().Work() + "/empty.pdf", "");
  // Forty bytes keep the PDF header but lose the cross-reference table and trailer at the end of
  // the file.
  Write(env().Work() + "/truncated.pdf", whole.substr(0, 40));
  // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
  // the E of ELF is one.
  static const char kBinary[] = "\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe";
  // The explicit length keeps the embedded zero bytes and drops only the terminator. Built from
  // the pointer alone, the string would end after 7 of its 12 bytes.
  Write(env().Work() + "/binary.pdf", std::string(kBinary, sizeof kBinary - 1));
  // An empty printer becomes "rawq" in Print, so only the last case names a queue that was not
  // added. Pages 7 to 9 lie beyond the five of good.pdf.
  struct Case {
    std::string file, printer;
    int first, last, code;
  } cases[] = {
      {"empty.pdf", "", 0, 0, -412},     {"truncated.pdf", "", 0, 0, -412}, {"binary.pdf", "", 0, 0, -412},
      {"good.pdf", "", 7, 9, -415},      {"missing.pdf", "", 0, 0, -414},   {"good.pdf", "noq", 0, 0, -4},
  };
  for (const Case& c : cases) {
    PdfPrintRequest r;
    r.file = env().Work() + "/" + c.file;
    r.printer = c.printer;
    r.firstPage = c.first;
    r.lastPage = c.last;
    PdfPrintOutcome outcome = Print(r);
    EXPECT_EQ(outcome.kind, PdfPrintOutcome::Failed) << c.file;
    EXPECT_EQ(outcome.code, c.code) << c.file << " " << c.printer;
  }
  EXPECT_EQ(cups_.Listener().JobCount(), 0u);
}

// Every process's command line, as one text.
std::string AllCommandLines() {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::string name = entry.path().filename();
    // Only the entries of /proc named entirely in digits are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // Arguments in cmdline are separated by zero bytes. The password searched for has a space, but
    // it would sit inside one argument and so still match.
    all += Read(entry.path().string() + "/cmdline") + "\n";
  }
  return all;
}

TEST_F(PdfPrintCupsTest, CleanedCopyPrintsAndGoesWithoutThePasswordOnAnyCommandLine) {
  std::string path = env().Work() + "/secret.pdf";
  WritePdf(path, 2, "clean sesame");
  PdfPrintRequest r;
  r.file = path;
  r.openPassword = "clean sesame";
  r.cleanFirst = true;
  std::atomic<bool> done{false};
  std::atomic<bool> seen{false};
  std::atomic<int> scans{0};
  // Scans without pause while the print runs, to catch even a short-lived helper process. The scan
  // count later shows that the watcher really looked at least once.
  std::thread watcher([&] {
    while (!done) {
      if (AllCommandLines().find("clean sesame") != std::string::npos) seen = true;
      ++scans;
    }
  });
  PdfPrintOutcome outcome = Print(r);
  // The thread is stopped and joined before the first ASSERT. An early return with the thread
  // still joinable would terminate the whole test program.
  done = true;
  watcher.join();
  ASSERT_TRUE(outcome.ok()) << outcome.code << " " << outcome.text;
  EXPECT_FALSE(seen);
  EXPECT_GT(scans, 0);
  Received got = Parse(Job(0));
  EXPECT_EQ(got.pages, 2);
  EXPECT_FALSE(got.encrypted);
  EXPECT_NE(Job(0).find("Ghostscript"), std::string::npos) << "the printed file is the cleaned copy";
  // The private work folder must be empty after the print, so each remaining entry is reported as
  // its own failure.
  for (const auto& entry : std::filesystem::directory_iterator(paths::PrivateWorkFolder()))
    ADD_FAILURE() << "left behind: " << entry.path();
}

}  // namespace
}  // namespace tkr
