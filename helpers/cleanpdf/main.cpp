// pstopdf SOURCE TARGET: writes a cleaned copy of SOURCE to TARGET. The open
// password comes on standard input, never on the command line. The document
// is opened and written out decrypted with qpdf, then rewritten through
// ghostscript's pdfwrite, which rebuilds every page's content.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <qpdf/QPDFWriter.hh>

#include "platform/process/process.h"
#include "quirebind/pdfcore/pdf_files.h"

namespace {

constexpr const char* kGhostscript = "/usr/bin/gs";
constexpr auto kLimit = std::chrono::minutes(10);

int Fail(const std::string& text) {
  std::cerr << "pstopdf: " << text << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Fail("usage: pstopdf SOURCE TARGET (password on standard input)");
  const std::string source = argv[1];
  const std::string target = argv[2];
  std::string password((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) password.pop_back();

  std::shared_ptr<QPDF> pdf;
  tkr::pdf::Result opened = tkr::pdf::Load(source, password, pdf);
  if (!opened) return Fail(opened.text);
  // The decrypted copy lies beside the target, in the caller's private folder.
  const std::string plain = target + ".plain.pdf";
  const int pages = tkr::pdf::PageCount(*pdf);
  try {
    QPDFWriter writer(*pdf, plain.c_str());
    writer.setPreserveEncryption(false);
    writer.write();
  } catch (std::exception& e) {
    ::unlink(plain.c_str());
    return Fail("cannot write the decrypted copy: " + std::string(e.what()));
  }
  pdf.reset();

  tkr::process::Child gs;
  tkr::process::SpawnRequest request;
  request.executable = kGhostscript;
  request.argv = {"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-o", target, plain};
  std::string why;
  int code = 1;
  if (gs.Start(request, &why)) {
    auto deadline = std::chrono::steady_clock::now() + kLimit;
    for (;;) {
      tkr::process::Status status = gs.Poll();
      if (status.state != tkr::process::State::Running) {
        code = status.state == tkr::process::State::Exited ? status.exitCode : 1;
        break;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        gs.End(1);
        gs.Wait();
        why = "ghostscript did not finish in time";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ::unlink(plain.c_str());
  // Ghostscript may end with 0 after a file it could not read: the cleaned
  // copy must open and keep every page.
  if (code == 0) {
    std::shared_ptr<QPDF> check;
    if (!tkr::pdf::Load(target, "", check) || tkr::pdf::PageCount(*check) != pages) {
      code = 1;
      why = "ghostscript did not rewrite every page of " + source;
    }
  }
  if (code != 0) {
    ::unlink(target.c_str());
    return Fail(why.empty() ? "ghostscript could not rewrite " + source : why);
  }
  return 0;
}
