// Which rows a print worker takes when they print through their shell verb.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "printengine/methods/worker_handled_type.h"

using namespace tkr;

namespace {

struct Case {
  const char* file;
  const char* processing;
  bool shellPdf;  // internal PDF printing switched off
  bool handled;
};

TEST(WorkerHandledType, TypesInAnyLetterCase) {
  const Case cases[] = {
      {"/docs/report.PDF", "", false, true},
      {"/docs/report.pdf", "", false, true},
      {"/docs/scan.TIFF", "", false, true},
      {"/docs/scan.tif", "", false, true},
      {"/docs/letter.ps", "", false, true},
      {"/docs/LETTER.PS", "", false, true},
      {"/docs/photo.jpeg", "", false, true},
      {"/docs/x.jpe", "", false, true},
      {"/docs/dot.png", "", false, true},
      {"/docs/raw.Cr2", "", false, true},
      {"/docs/job.spl", "", false, true},
      {"/docs/notes.txt", "", false, false},
      {"/docs/letter.doc", "", false, false},
      {"/docs/report.pdf.txt", "", false, false},
      {"/docs/archive.eps", "", false, false},
      {"/docs/no-extension", "", false, false},
      // Names shorter than the four-character endings.
      {".ps", "", false, true},
      {"ps", "", false, false},
      {"jpg", "", false, false},
      {"", "", false, false},
      {"tiff", "", false, true},
      // Non-ASCII names keep their bytes; only the ending counts.
      {"/docs/\xc3\x9c" "bersicht.PNG", "", false, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsWorkerHandledType(c.file, c.processing, c.shellPdf), c.handled) << "\"" << c.file << "\"";
}

// A PDF printed through the shell stays in this process unless the row's
// processing parameters make a worker's job of it; other types do not care.
TEST(WorkerHandledType, APdfPrintedThroughTheShellNeedsProcessingParameters) {
  const Case cases[] = {
      {"/docs/report.pdf", "", true, false},
      {"/docs/REPORT.PDF", "", true, false},
      {"/docs/report.pdf", "-h form.ini", true, true},
      {"/docs/report.pdf", "-h form.ini", false, true},
      {"/docs/scan.tif", "", true, true},
      {"/docs/notes.txt", "-r2", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsWorkerHandledType(c.file, c.processing, c.shellPdf), c.handled)
        << "\"" << c.file << "\" with \"" << c.processing << "\"";
}

// A row that only sends its file to the spooler prints here unless the file
// is too large for that to beat a worker start; a file that cannot be looked
// at, or is no regular file, takes the usual path and is reported there.
TEST(WorkerHandledType, ADirectSpoolPrintsHereUpToItsSizeLimit) {
  char pattern[] = "/tmp/direct-spool-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  // Files of the given size, with holes: no disk is written for them.
  auto file = [&](const std::string& name, long long size) {
    const std::string path = folder + "/" + name;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
  };
  ASSERT_EQ(::mkfifo((folder + "/pipe.ps").c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool here;
  } cases[] = {
      {file("small.pdf", 900), true},
      {file("empty.ps", 0), true},  // the send itself says it is empty
      {file("at the limit.ps", kDirectSpoolHereLimit), true},
      {file("over the limit.ps", kDirectSpoolHereLimit + 1), false},
      {folder + "/missing.pdf", false},
      {folder, false},
      {folder + "/pipe.ps", false},
  };
  for (const Case& c : cases) EXPECT_EQ(DirectSpoolPrintsHere(c.path), c.here) << c.path;
  std::filesystem::remove_all(folder);
}

}  // namespace
