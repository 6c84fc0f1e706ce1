/*
 * Gives the converter programs their common steps: staging the source in a scratch folder, running
 * LibreOffice on the copy, rescaling the resulting pages and moving the finished PDF to its
 * destination. A converter calls PrepareToolGroup first, because RunTool signals the process group
 * at a timeout when this process leads it. Intermediate files live in the ScratchFolder, which
 * must therefore stay in scope until PlaceOutput has renamed the result out of it. Failures come
 * back as a reason text, which the program prints through Fail.
 */
#include "converters/common/converter_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include "platform/core/percent_encoding.h"
#include "platform/process/process.h"
#include "quirebind/pdfcore/pdf_files.h"

namespace fs = std::filesystem;

namespace tkr::converters {

namespace {

constexpr const char* kOffice = "/usr/bin/soffice";

// Fixed notation, because PDF numbers have no exponent form: 0.5 becomes "0.5000", where a general
// format could print a tiny scale as "1e-05".
std::string FormatNumber(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  return buf;
}

}  // namespace

ToolResult RunTool(const std::vector<std::string>& argv, std::chrono::seconds limit,
                   const std::vector<std::string>& environment) {
  ToolResult result;
  process::Child child;
  process::SpawnRequest request;
  request.executable = argv.empty() ? std::string() : argv.front();
  request.argv = argv;
  request.extraEnvironment = environment;
  // On a failed start the result keeps started false and exitCode -1, with the reason in error.
  if (!child.Start(request, &result.error)) return result;
  result.started = true;
  // The steady clock keeps the limit unaffected by changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    process::Status status = child.Poll();
    if (status.state == process::State::Exited) {
      result.exitCode = status.exitCode;
      if (status.exitCode != 0) result.error = argv.front() + " ended with exit code " + std::to_string(status.exitCode);
      return result;
    }
    if (status.state == process::State::Crashed) {
      result.error = argv.front() + " " + status.detail;
      return result;
    }
    // Tested after the two end states, so a tool that has already ended when the limit passes
    // still reports its real outcome.
    if (std::chrono::steady_clock::now() >= deadline) {
      // The tool's own children (LibreOffice's soffice.bin) share our group.
      if (::getpgrp() == ::getpid()) ::kill(0, SIGTERM);
      // The pause lies between the group signal and ending the direct child. A process that does
      // not lead its group sent no signal, so there child.End is the one step taken.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      child.End(1);
      result.timedOut = true;
      result.error = argv.front() + " did not finish within " + std::to_string(limit.count()) + " seconds";
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ScratchFolder::ScratchFolder(const std::string& besideFile) {
  fs::path folder = fs::path(AbsolutePath(besideFile)).parent_path();
  // mkdtemp replaces the six X characters in place, so the pattern has to be a writable string.
  // Lying beside the output, the folder is normally on the same file system, which the rename in
  // PlaceOutput needs.
  std::string pattern = (folder / ".convert-XXXXXX").string();
  if (char* made = ::mkdtemp(pattern.data())) {
    path_ = made;
  } else {
    error_ = "cannot make a work folder in " + folder.string() + ": " + std::strerror(errno);
  }
}

ScratchFolder::~ScratchFolder() {
  // An empty path means the constructor made no folder, so there is nothing to remove.
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);  // remove_all never follows symbolic links
}

std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  // Normalising works on the text alone: "/a/b/../c" becomes "/a/c" without consulting the disk.
  // If the current folder cannot be determined, the path comes back as given.
  return ec ? path : p.lexically_normal().string();
}

std::string LowerExtension(const std::string& path) {
  std::string name = fs::path(path).filename().string();
  std::size_t dot = name.rfind('.');
  // A leading dot marks a hidden file, not an extension: ".txt" gives "", while "a.tar.GZ" gives
  // "gz".
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::string StageInput(const std::string& source, const std::string& folder, const std::string& ext,
                       std::string& why) {
  // Only letters and digits of the extension reach the staged name.
  std::string safeExt;
  for (char c : ext)
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) safeExt += c;
  const std::string target = folder + "/input" + (safeExt.empty() ? "" : "." + safeExt);
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    why = "cannot open " + source + ": " + std::strerror(errno);
    return {};
  }
  struct stat st {};
  // The check is made on the open descriptor, so the file examined is the very one that is read,
  // even if the name is replaced meanwhile.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    why = source + " is not a regular file";
    return {};
  }
  // O_EXCL makes an existing target an error instead of overwriting it, and mode 0600 keeps the
  // copy private to the user.
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    why = "cannot write " + target + ": " + std::strerror(errno);
    return {};
  }
  char buf[65536];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      why = "cannot read " + source + ": " + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    // write may accept fewer bytes than offered, so the loop continues from the first byte not yet
    // written.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        why = "cannot write " + target + ": " + std::strerror(errno);
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // Some file systems report a write error no earlier than close. Testing ok afterwards still
  // closes the descriptor but keeps an earlier reason.
  if (::close(out) != 0 && ok) {
    ok = false;
    why = "cannot write " + target + ": " + std::strerror(errno);
  }
  if (!ok) {
    ::unlink(target.c_str());
    return {};
  }
  return target;
}

int PdfPageCount(const std::string& file) {
  std::shared_ptr<QPDF> pdf;
  if (!tkr::pdf::Load(file, "", pdf)) return 0;
  try {
    return tkr::pdf::PageCount(*pdf);
  } catch (std::exception&) {
    return 0;
  }
}

bool FitPagesInto(const std::string& file, int width, int height, std::string& why) {
  std::shared_ptr<QPDF> pdf;
  tkr::pdf::Result opened = tkr::pdf::Load(file, "", pdf);
  if (!opened) {
    why = opened.text;
    return false;
  }
  try {
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
      QPDFObjectHandle object = page.getObjectHandle();
      // The page's own rotation is applied first, so that the picture is
      // scaled as it is seen.
      page.flattenRotation();
      tkr::pdf::Box box = tkr::pdf::MediaBox(object);
      // A page with an empty box is left as it is; scaling it would divide by zero.
      if (box.Width() <= 0 || box.Height() <= 0) continue;
      // The smaller ratio lets both sides fit, and the offsets centre the page and cancel the
      // box's origin. A 612 x 792 page with its origin at 0,0, fitted into 306 x 500, gets scale
      // min(0.5, 0.63) = 0.5, dx = 0 and dy = (500 - 396) / 2 = 52.
      const double scale = std::min(width / box.Width(), height / box.Height());
      const double dx = (width - box.Width() * scale) / 2 - box.x0 * scale;
      const double dy = (height - box.Height() * scale) / 2 - box.y0 * scale;
      std::string before = "q " + FormatNumber(scale) + " 0 0 " + FormatNumber(scale) + " " + FormatNumber(dx) + " " +
                           FormatNumber(dy) + " cm\n";
      // The flag true puts this stream ahead of the page's content and false puts the next one
      // after it, so "q" and "Q" enclose the content. The newline before "Q" keeps it apart from
      // the content's last token.
      page.addPageContents(QPDFObjectHandle::newStream(pdf.get(), before), true);
      page.addPageContents(QPDFObjectHandle::newStream(pdf.get(), "\nQ\n"), false);
      QPDFObjectHandle media = QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, width, height));
      // The content now lies within 0,0 to width,height. The page's other boxes still use the old
      // coordinates and would crop it wrongly, so they are removed.
      object.replaceKey("/MediaBox", media);
      for (const char* key : {"/CropBox", "/BleedBox", "/TrimBox", "/ArtBox"})
        if (object.hasKey(key)) object.removeKey(key);
    }
  } catch (std::exception& e) {
    why = std::string("cannot scale the pages: ") + e.what();
    return false;
  }
  // Reached after the whole loop has succeeded; an error while scaling returns earlier and leaves
  // the file unchanged.
  tkr::pdf::Result written = tkr::pdf::WriteAtomic(*pdf, file);
  if (!written) {
    why = written.text;
    return false;
  }
  return true;
}

bool PlaceOutput(const std::string& produced, const std::string& output, std::string& why) {
  struct stat st {};
  if (::stat(produced.c_str(), &st) != 0 || st.st_size == 0) {
    why = "no PDF was made";
    ::unlink(produced.c_str());
    return false;
  }
  // PdfPageCount gives 0 for an unreadable file too, so a damaged PDF is also refused here, before
  // an existing output is replaced.
  if (PdfPageCount(produced) < 1) {
    why = "the PDF made has no pages";
    ::unlink(produced.c_str());
    return false;
  }
  if (::rename(produced.c_str(), output.c_str()) != 0) {
    why = "cannot write " + output + ": " + std::strerror(errno);
    ::unlink(produced.c_str());
    return false;
  }
  return true;
}

std::string OfficeToPdf(const std::string& input, const std::string& scratch, const std::string& importFilter,
                        const std::string& exportFilter, std::string& why) {
  const std::string profile = scratch + "/profile";
  const std::string outFolder = scratch + "/out";
  // A profile of its own keeps this run from being handed to a LibreOffice instance already
  // running on the user's profile.
  std::vector<std::string> argv{kOffice, "-env:UserInstallation=file://" + PercentEncode(profile, "/"),
                                "--headless", "--norestore", "--nolockcheck"};
  if (!importFilter.empty()) argv.push_back("--infilter=" + importFilter);
  argv.insert(argv.end(), {"--convert-to", "pdf:" + exportFilter, "--outdir", outFolder, input});
  // LibreOffice's own temporary files stay in the scratch folder too.
  ToolResult run = RunTool(argv, std::chrono::duration_cast<std::chrono::seconds>(kToolLimit),
                           {"TMPDIR=" + scratch, "SAL_USE_VCLPLUGIN=svp"});
  // LibreOffice names its result after the input's stem: "input.docx" becomes "out/input.pdf".
  const std::string made = outFolder + "/" + fs::path(input).stem().string() + ".pdf";
  // LibreOffice ends with 0 even when it could not load the document: the
  // file it made is what counts.
  std::error_code ec;
  // A nonzero exit code does not reject a file that was made; it supplies the reason when there is
  // none.
  if (!run.started || run.timedOut || !fs::is_regular_file(made, ec)) {
    why = run.error.empty() ? "LibreOffice could not convert the document" : run.error;
    return {};
  }
  return made;
}

int Fail(const char* program, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", program, text.c_str());
  return 1;
}

void PrepareToolGroup() {
  // A process that already leads its group skips setpgid, which would fail for a session leader.
  if (::getpgrp() != ::getpid()) ::setpgid(0, 0);
  // The group is ended with SIGTERM at a tool's time limit; the converter
  // itself lives on to report it.
  ::signal(SIGTERM, SIG_IGN);
}

}  // namespace tkr::converters
